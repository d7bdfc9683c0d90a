#pragma once
// Reading and writing whole files in tests, independent of the program's own
// file code so that a fault there cannot hide itself.

#include <optional>
#include <string>

// The bytes of the file at Path; nullopt when it cannot be opened.
std::optional<std::string> ReadFileBytes(const std::string& Path);
// The bytes of the file at Path, or "" when it cannot be opened.
std::string ReadBytes(const std::string& Path);
// Replaces the file at Path with Bytes; throws std::runtime_error on failure.
void WriteFileBytes(const std::string& Path, const std::string& Bytes);
