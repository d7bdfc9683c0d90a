# Writes OUTPUT, a C++ file whose function SYMBOL returns the bytes of INPUT
# as a std::string_view; run by tintwell_embed_file (CMakeLists.txt) at
# build time. The bytes go in as numbers, so that no byte of the file can
# end a literal early.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Lines of 16 bytes, for a compiler's message that names a line.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Made from ${name} by cmake/EmbedFile.cmake; edit that file instead.\n"
  "#include <string_view>\n\n"
  "namespace {\n"
  "// One byte more than the file, so that an empty file makes an array too.\n"
  "const unsigned char Bytes[] = {\n${bytes}0};\n"
  "} // namespace\n\n"
  "std::string_view ${SYMBOL}() { return {reinterpret_cast<const char*>(Bytes), sizeof Bytes - 1}; }\n")
# Only a changed file is written again, so that only it is compiled again.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
