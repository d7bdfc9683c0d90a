/*
 * Lists a folder through one open directory stream and sorts its entries into kinds. The
 * constructor opens the stream and the destructor closes it. Entries and LookUp resolve names
 * against its descriptor, so they stay with the opened folder even if its path is renamed. After a
 * failed open, Entries returns an empty list and clears its Ec, so only the constructor's Ec tells
 * of the failure.
 */
#include "files/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What a link leads to: a folder through a link is not walked into.
TEntryKind KindThroughLink(int FolderFd, const char* Name) {
  struct stat St {};
  if (::fstatat(FolderFd, Name, &St, 0) != 0)
    return errno == ENOENT || errno == ENOTDIR ? TEntryKind::Missing : TEntryKind::Other;
  return S_ISREG(St.st_mode) ? TEntryKind::File : TEntryKind::Other;
}

// Takes the kind from the directory entry where it can, which saves a stat call per name.
TEntryKind KindOf(int FolderFd, const dirent& Entry) {
  switch (Entry.d_type) {
  case DT_DIR: return TEntryKind::Folder;
  case DT_REG: return TEntryKind::File;
  case DT_LNK: return KindThroughLink(FolderFd, Entry.d_name);
  case DT_UNKNOWN: break; // file systems that do not say
  default: return TEntryKind::Other;
  }
  struct stat St {};
  if (::fstatat(FolderFd, Entry.d_name, &St, AT_SYMLINK_NOFOLLOW) != 0) return TEntryKind::Missing;
  if (S_ISLNK(St.st_mode)) return KindThroughLink(FolderFd, Entry.d_name);
  if (S_ISDIR(St.st_mode)) return TEntryKind::Folder;
  return S_ISREG(St.st_mode) ? TEntryKind::File : TEntryKind::Other;
}

bool IsLink(int FolderFd, const dirent& Entry) {
  if (Entry.d_type != DT_UNKNOWN) return Entry.d_type == DT_LNK;
  struct stat St {};
  return ::fstatat(FolderFd, Entry.d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(St.st_mode);
}

} // namespace

TFolderReader::TFolderReader(const std::string& Folder, std::error_code& Ec) {
  Ec.clear();
  FDir = ::opendir(Folder.c_str());
  if (!FDir) Ec.assign(errno, std::generic_category());
}

TFolderReader::~TFolderReader() {
  if (FDir) ::closedir(FDir);
}

// The stream is not rewound, so one reader lists its folder once.
std::vector<TFolderEntry> TFolderReader::Entries(std::error_code& Ec) {
  Ec.clear();
  std::vector<TFolderEntry> Found;
  if (!FDir) return Found;
  const int Fd = ::dirfd(FDir);
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. The
    // stat calls for the previous entry may have left it set.
    errno = 0;
    const dirent* const Entry = ::readdir(FDir);
    if (!Entry) {
      if (errno != 0) Ec.assign(errno, std::generic_category());
      break;
    }
    if (std::strcmp(Entry->d_name, ".") == 0 || std::strcmp(Entry->d_name, "..") == 0) continue;
    const TEntryKind Kind = KindOf(Fd, *Entry);
    Found.push_back({Entry->d_name, Kind, IsLink(Fd, *Entry)});
  }
  return Found;
}

std::optional<TFileFacts> TFolderReader::LookUp(const std::string& Name) const {
  struct stat St {};
  if (!FDir || ::fstatat(::dirfd(FDir), Name.c_str(), &St, 0) != 0) return std::nullopt;
  return FactsOf(St);
}
