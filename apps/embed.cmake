# Writes the file IN as a byte array into the C++ source OUT (an empty array when IN is
# not given). Run with: cmake -DIN=... -DOUT=... -P embed.cmake
set(bytes "")
set(size 0)
if(IN)
  file(READ "${IN}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
endif()
file(WRITE "${OUT}" "// Generated from data/sample.sql by apps/embed.cmake; do not edit.\n#include <cstddef>\nnamespace gp::cli {\nextern const unsigned char kSampleSql[] = {\n${bytes}0};\nextern const std::size_t kSampleSqlSize = ${size};\n}  // namespace gp::cli\n")
