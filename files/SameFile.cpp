/*
 * Tells files apart by the device and inode that stat reports.
 */
#include "files/SameFile.h"

#include <sys/stat.h>

TFileFacts FactsOf(const struct stat& St) {
  // A negative size would wrap to a huge unsigned one.
  return {{St.st_dev, St.st_ino}, St.st_size > 0 ? static_cast<std::uint64_t>(St.st_size) : 0};
}

std::optional<TFileFacts> LookUpFile(const std::string& Path) {
  struct stat St {};
  if (::stat(Path.c_str(), &St) != 0) return std::nullopt;
  return FactsOf(St);
}

std::optional<TFileId> FileIdOf(const std::string& Path) {
  const std::optional<TFileFacts> Facts = LookUpFile(Path);
  if (!Facts) return std::nullopt;
  return Facts->Id;
}

bool SameFile(const std::string& A, const std::string& B) {
  const std::optional<TFileId> First = FileIdOf(A);
  // Without testing First, two missing names would match, since nullopt equals nullopt.
  return First && First == FileIdOf(B);
}
