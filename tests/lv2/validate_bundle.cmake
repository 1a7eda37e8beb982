# Runs sord_validate on the bundle's Turtle files together with the LV2 schemas (the .ttl files
# lv2-dev installs under /usr/lib/lv2) and fails unless it finds 0 errors.
file(GLOB_RECURSE schemas /usr/lib/lv2/*.ttl)
list(FILTER schemas INCLUDE REGEX "/usr/lib/lv2/(atom|buf-size|core|data-access|dynmanifest|event|instance-access|log|midi|morph|options|parameters|patch|port-groups|port-props|presets|resize-port|schemas|state|time|ui|units|uri-map|urid|worker)\\.lv2/")
file(GLOB bundle ${BUNDLE}/*.ttl)
list(LENGTH bundle count)
if(count LESS 3)
  message(FATAL_ERROR "expected the manifest, the description and the presets in ${BUNDLE}")
endif()
execute_process(COMMAND ${SORD_VALIDATE} ${schemas} ${bundle}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
message("${out}${err}")
if(NOT result EQUAL 0 OR NOT "${out}${err}" MATCHES "Found 0 errors")
  message(FATAL_ERROR "sord_validate found problems in the bundle")
endif()
