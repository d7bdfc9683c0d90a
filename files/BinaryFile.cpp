/*
 * Stops at the first NUL or after BinaryProbeBytes bytes.
 */
#include "files/BinaryFile.h"

#include <algorithm>
#include <cstring>

bool LooksBinary(std::string_view Bytes) {
  return std::memchr(Bytes.data(), 0, std::min(Bytes.size(), BinaryProbeBytes)) != nullptr;
}
