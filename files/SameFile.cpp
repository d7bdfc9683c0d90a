#include "files/SameFile.h"

#include <sys/stat.h>

std::optional<TFileId> FileIdOf(const std::string& Path) {
  struct stat St {};
  if (::stat(Path.c_str(), &St) != 0) return std::nullopt;
  return TFileId{St.st_dev, St.st_ino};
}

bool SameFile(const std::string& A, const std::string& B) {
  const std::optional<TFileId> First = FileIdOf(A);
  return First && First == FileIdOf(B);
}
