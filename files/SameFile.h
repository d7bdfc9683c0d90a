#pragma once
// Whether two names reach one file: the same device and inode, however the
// names are spelled (links, "..", relative or absolute).

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

struct stat;

struct TFileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  auto operator<=>(const TFileId&) const = default;
};

// What one lookup of a name tells: the file it reaches and that file's size.
struct TFileFacts {
  TFileId Id;
  std::uint64_t Size = 0;
};

// What a stat of the file says of it.
TFileFacts FactsOf(const struct stat& St);

// The file Path names, through symbolic links; nullopt when it does not exist
// or cannot be reached.
std::optional<TFileFacts> LookUpFile(const std::string& Path);
std::optional<TFileId> FileIdOf(const std::string& Path);

// Both exist and are one file.
bool SameFile(const std::string& A, const std::string& B);
