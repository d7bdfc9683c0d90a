#pragma once
// Telling a binary file from text by its first bytes: the viewer asks
// before it shows one, and find in files passes them by.

#include <cstddef>
#include <string_view>

// Whether Bytes (a file's start, or all of it) look like a binary file
// rather than text: a NUL among the first BinaryProbeBytes.
inline constexpr std::size_t BinaryProbeBytes = 8192;
bool LooksBinary(std::string_view Bytes);
