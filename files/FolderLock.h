#pragma once
// Writers of files in one folder taking turns: an advisory lock on the folder
// itself, held while a writer reads, changes and replaces a file there, so
// that two programs updating the same file at once lose nothing of each other.

#include <string>

class TFolderLock {
public:
  // Waits for the lock on Folder ("" is the current folder). Best effort: a
  // folder that cannot be opened or locked is written unlocked.
  explicit TFolderLock(const std::string& Folder);
  ~TFolderLock(); // releases the lock
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

private:
  int FFd;
};
