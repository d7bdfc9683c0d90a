/*
 * Forks a child that makes a name and sends it through Pipe, then blocks reading Hold until the
 * parent's end closes. The parent keeps that end in FHold to decide when the child ends.
 */
#include "tests/support/other_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "files/TemporaryNames.h"

TOtherProcessName::TOtherProcessName(bool KeepRunning) {
  int Pipe[2];
  int Hold[2];
  if (::pipe(Pipe) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(Hold) != 0) throw std::runtime_error("pipe failed");
  FChild = ::fork();
  if (FChild < 0) throw std::runtime_error("fork failed");
  if (FChild == 0) {
    ::close(Pipe[0]);
    ::close(Hold[1]);
    const std::string Name = TemporaryName();
    (void)!::write(Pipe[1], Name.data(), Name.size());
    ::close(Pipe[1]);
    char Byte;
    (void)!::read(Hold[0], &Byte, 1); // until the parent closes its end
    ::_exit(0);
  }
  ::close(Pipe[1]);
  ::close(Hold[0]);
  FHold = Hold[1];
  char Buffer[128];
  const ssize_t Got = ::read(Pipe[0], Buffer, sizeof Buffer);
  ::close(Pipe[0]);
  if (Got > 0) FName.assign(Buffer, static_cast<std::size_t>(Got));
  if (!KeepRunning) {
    ::close(FHold);
    // The -1 values keep the destructor from closing or waiting a second time.
    FHold = -1;
    ::waitpid(FChild, nullptr, 0);
    FChild = -1;
  }
}

TOtherProcessName::~TOtherProcessName() {
  // Closing comes first: it gives the child's read end of file, and waitpid would otherwise block
  // forever.
  if (FHold >= 0) ::close(FHold);
  if (FChild > 0) ::waitpid(FChild, nullptr, 0);
}
