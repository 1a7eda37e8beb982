# Writes OUTPUT: a C++ source holding every PNG of INPUT_DIR named <id>.png (or
# <id>@2x.png, the same bitmap drawn at twice the size) as a byte array, plus
# the table findResource searches. Run at build time, so a redrawn bitmap
# reaches the library without reconfiguring.
file(GLOB pngs LIST_DIRECTORIES false "${INPUT_DIR}/*.png")
list(SORT pngs)

set(body "// Generated from resources/*.png by resources/embed.cmake; do not edit.\n")
string(APPEND body "#include \"resources.h\"\n\nnamespace k27 {\nnamespace {\n\n")
set(table "")
# CMake's regular expressions have no {n} repetition, so spell sixteen bytes out.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 sixteen)
foreach(png IN LISTS pngs)
  get_filename_component(name "${png}" NAME_WE)
  if(name MATCHES "^([0-9]+)$")
    set(id "${CMAKE_MATCH_1}")
    set(scale 1)
    set(symbol "png${id}")
  elseif(name MATCHES "^([0-9]+)@2x$")
    set(id "${CMAKE_MATCH_1}")
    set(scale 2)
    set(symbol "png${id}_2x")
  else()
    continue()
  endif()
  file(READ "${png}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  # Sixteen bytes a line keeps the generated file readable in a diff viewer.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${sixteen})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const unsigned char ${symbol}[${size}] = {\n${bytes}\n};\n\n")
  string(APPEND table "    {${id}, ${scale}, ${symbol}, ${size}},\n")
endforeach()
string(APPEND body "const Resource kResources[] = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND body "const Resource* findResource(int id, int scale) {\n")
string(APPEND body "  for (const Resource& r : kResources) {\n    if (r.id == id && r.scale == scale) return &r;\n  }\n  return nullptr;\n}\n\n}  // namespace k27\n")

file(WRITE "${OUTPUT}" "${body}")
