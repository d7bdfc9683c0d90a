/*
 * Makes a uniquely named folder under the system's temporary directory, lets tests fill and list
 * it, and deletes the tree in the destructor.
 */
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <stdexcept>
#include <stdlib.h>
#include <vector>

#include "tests/support/file_bytes.h"

TTempFolder::TTempFolder() {
  // mkdtemp replaces the six X's in place, so Pattern holds the real path afterwards.
  std::string Pattern = (std::filesystem::temp_directory_path() / "tw-test-XXXXXX").string();
  if (!::mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
  FPath = Pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code Ignored;
  // A test may have taken away the rights to a folder inside.
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(
           FPath, std::filesystem::directory_options::skip_permission_denied, Ignored))
    if (Entry.is_directory(Ignored) && !Entry.is_symlink(Ignored))
      std::filesystem::permissions(Entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, Ignored);
  // Comes after the loop because deleting a folder's entries needs write and search rights on it;
  // a failure ends in Ignored.
  std::filesystem::remove_all(FPath, Ignored);
}

std::filesystem::path TTempFolder::Write(const std::string& Rel, const std::string& Bytes) const {
  const std::filesystem::path Full = FPath / Rel;
  std::filesystem::create_directories(Full.parent_path());
  WriteFileBytes(Full.string(), Bytes);
  return Full;
}

std::vector<std::string> TTempFolder::Names(const std::string& Rel) const {
  std::vector<std::string> Result;
  for (const auto& Entry : std::filesystem::directory_iterator(FPath / Rel))
    Result.push_back(Entry.path().filename().string());
  // directory_iterator gives entries in no set order, so sorting lets tests compare against a
  // fixed list.
  std::sort(Result.begin(), Result.end());
  return Result;
}
