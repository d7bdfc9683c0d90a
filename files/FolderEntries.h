#pragma once
// A folder's entries and what each one is, found from the open folder
// rather than by a lookup of every entry's whole path: reading a tree of a
// thousand folders spent most of its time on those lookups.

#include <dirent.h>

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "files/SameFile.h"

enum class TEntryKind : std::uint8_t {
  Folder,  // a folder itself; a link to one is Other, so that a walk never follows it
  File,    // a regular file, itself or through a link
  Missing, // a link to nothing
  Other,   // devices, pipes, sockets, links to folders, links that cannot be followed
};

struct TFolderEntry {
  std::string Name;
  TEntryKind Kind;
  bool Link = false; // a symbolic link, whatever it leads to
};

class TFolderReader {
public:
  // Opens Folder; on a failure Ec is set and the reader has no entries.
  TFolderReader(const std::string& Folder, std::error_code& Ec);
  ~TFolderReader();
  TFolderReader(const TFolderReader&) = delete;
  TFolderReader& operator=(const TFolderReader&) = delete;

  // The entries but "." and "..", in the file system's order; the listing
  // is read once. On a failure Ec is set, and the entries read before it
  // are returned.
  std::vector<TFolderEntry> Entries(std::error_code& Ec);
  // The file an entry's name reaches, through links; nullopt when it cannot
  // be reached.
  std::optional<TFileFacts> LookUp(const std::string& Name) const;

private:
  DIR* FDir = nullptr;
};
