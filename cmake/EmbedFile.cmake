# Writes the bytes of a file into a C++ source as an array, for a build that needs the file in
# the program itself:
#   embed_file(INPUT OUTPUT NAME)  defines gridrace::NAME[] and gridrace::NAME##Size.
function(embed_file input output name)
  file(READ ${input} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes a line.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  cmake_path(GET input FILENAME input_name)
  file(CONFIGURE OUTPUT ${output} CONTENT "// Made by the build from ${input_name}; do not edit.
#include <cstddef>

namespace gridrace {

extern const unsigned char ${name}[];
extern const std::size_t ${name}Size;
const unsigned char ${name}[] = {
    ${bytes}
};
const std::size_t ${name}Size = ${size};

}  // namespace gridrace
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()
