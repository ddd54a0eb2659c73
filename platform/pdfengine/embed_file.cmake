# Writes the bytes of IN as a C++ array into OUT.
file(READ "${IN}" _hex HEX)
string(LENGTH "${_hex}" _len)
math(EXPR _size "${_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
file(WRITE "${OUT}" "#include <cstddef>\nnamespace kesto::pdfengine {\nextern const unsigned char kSrgbIcc[] = {${_bytes}};\nextern const size_t kSrgbIccSize = ${_size};\n}\n")
