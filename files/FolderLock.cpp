/*
 * Holds an exclusive flock on the opened folder until the descriptor is closed.
 */
#include "files/FolderLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TFolderLock::TFolderLock(const std::string& Folder)
    : FFd(::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  // An interrupted wait starts again; any other error ends it unlocked.
  while (FFd >= 0 && ::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

TFolderLock::~TFolderLock() {
  if (FFd >= 0) ::close(FFd);
}
