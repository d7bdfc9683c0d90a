#pragma once
// A temporary file's name as another process makes it (files/TemporaryNames.h):
// of a process that has ended and been waited for, or of one that runs
// until the object goes.

#include <string>

#include <sys/types.h>

class TOtherProcessName {
public:
  // Throws std::runtime_error when no process can be started.
  explicit TOtherProcessName(bool KeepRunning);
  ~TOtherProcessName(); // ends the process if it still runs
  TOtherProcessName(const TOtherProcessName&) = delete;
  TOtherProcessName& operator=(const TOtherProcessName&) = delete;

  const std::string& Name() const { return FName; }

private:
  std::string FName;
  pid_t FChild = -1;
  int FHold = -1; // the running process waits until this is closed
};
