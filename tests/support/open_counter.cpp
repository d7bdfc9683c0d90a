#include "tests/support/open_counter.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

TOpenCounter::TOpenCounter(const std::string& Path) : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  // Closes are watched too: the kernel merges an event into the one before
  // it when both are the same, so opens alone would count as one.
  if (FFd < 0 || ::inotify_add_watch(FFd, Path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    if (FFd >= 0) ::close(FFd);
    throw std::runtime_error("cannot watch " + Path + ": " + std::strerror(errno));
  }
}

TOpenCounter::~TOpenCounter() { ::close(FFd); }

int TOpenCounter::Opens() {
  alignas(inotify_event) char Buffer[4096];
  for (ssize_t Got; (Got = ::read(FFd, Buffer, sizeof Buffer)) > 0;) {
    for (ssize_t At = 0; At < Got;) {
      const auto* Event = reinterpret_cast<const inotify_event*>(Buffer + At);
      if (Event->mask & IN_OPEN) ++FOpens;
      At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
    }
  }
  return FOpens;
}
