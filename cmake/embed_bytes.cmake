# cmake -DIN=<file> -DOUT=<file.cpp> -DNAME=<name> -P embed_bytes.cmake
# Writes the bytes of IN as kelvora::gui::<NAME>() (a std::span of them) into OUT.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line.
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include <span>\n\nnamespace kelvora::gui {\n\nnamespace {\nconst unsigned char bytes[${size}] = {\n${bytes}\n};\n}\n\nstd::span<const unsigned char> ${NAME}()\n{\n    return bytes;\n}\n\n} // namespace kelvora::gui\n")
