# Writes OUTPUT: a C++ source holding every PNG of INPUT_DIR named <id>.png as a
# byte array, plus the table findResource searches. Run at build time, so a
# redrawn bitmap reaches the library without reconfiguring.
file(GLOB pngs LIST_DIRECTORIES false "${INPUT_DIR}/*.png")
list(SORT pngs)

set(body "// Generated from resources/*.png by resources/embed.cmake; do not edit.\n")
string(APPEND body "#include \"resources.h\"\n\nnamespace k27 {\nnamespace {\n\n")
set(table "")
# CMake's regular expressions have no {n} repetition, so spell sixteen bytes out.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteen)
foreach(png IN LISTS pngs)
  get_filename_component(name "${png}" NAME_WE)
  if(NOT name MATCHES "^[0-9]+$")
    continue()
  endif()
  file(READ "${png}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  # Sixteen bytes a line keeps the generated file readable in a diff viewer.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${sixteen})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char png${name}[${size}] = {\n${bytes}\n};\n\n")
  string(APPEND table "    {${name}, png${name}, ${size}},\n")
endforeach()
string(APPEND body "const Resource kResources[] = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND body "const Resource* findResource(int id) {\n")
string(APPEND body "  for (const Resource& r : kResources) {\n    if (r.id == id) return &r;\n  }\n  return nullptr;\n}\n\n}  // namespace k27\n")

file(WRITE "${OUTPUT}" "${body}")
