#include "files/SignalCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Enough for every worker of the largest -j; beyond that a writer waits for
// a place rather than go unguarded.
constexpr int SlotCount = 2048;
constexpr std::size_t NameSize = 64;

// Free -> Filling (taken, being filled) -> Making (the file may appear at
// any moment) -> Made (it exists, or its making failed) -> Free.
enum : int { Free, Filling, Making, Made };

// Read by the signal handler: plain data, the state published last.
struct TSlot {
  std::atomic<int> State{Free};
  int FolderFd = -1;
  long Thread = 0; // the maker, while Making
  char Name[NameSize] = {};
};
TSlot Slots[SlotCount];

// Set once by the first signal handled; no name is made after it.
std::atomic<bool> Stopping{false};
std::atomic<bool> Removing{false};

long ThisThread() { return ::syscall(SYS_gettid); }

void Nap() {
  const timespec Moment{0, 200000}; // 0.2 ms
  ::nanosleep(&Moment, nullptr);
}

extern "C" void RemoveTemporaries(int Signal) {
  Stopping.store(true);
  // A making interrupted here never resumes: its file is there or not, and
  // removing its name is right either way.
  const long Self = ThisThread();
  for (TSlot& Slot : Slots)
    if (Slot.State.load() == Making && Slot.Thread == Self) Slot.State.store(Made);
  // A second signal on another thread: the first one's handler ends the program.
  if (Removing.exchange(true)) {
    for (;;) ::pause();
  }
  for (TSlot& Slot : Slots) {
    // Another thread is in the middle of the one call that makes the file.
    while (Slot.State.load() == Making) Nap();
    if (Slot.State.load() == Made) ::unlinkat(Slot.FolderFd, Slot.Name, 0);
  }
  // End as the signal would have without us, so the parent sees the same
  // status: it is delivered as this handler returns.
  std::signal(Signal, SIG_DFL);
  std::raise(Signal);
}

void InstallHandlers() {
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction Old {};
    if (::sigaction(Signal, nullptr, &Old) != 0 || Old.sa_handler != SIG_DFL) continue;
    struct sigaction Action {};
    Action.sa_handler = RemoveTemporaries;
    Action.sa_flags = SA_RESTART;
    sigemptyset(&Action.sa_mask);
    for (const int Other : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&Action.sa_mask, Other);
    ::sigaction(Signal, &Action, nullptr);
  }
}

// Waits for the end of the program, which the handler is bringing about.
[[noreturn]] void AwaitTheEnd() {
  for (;;) ::pause();
}

} // namespace

int RememberTemporary(int FolderFd, const char* Name) {
  static std::once_flag Installed;
  std::call_once(Installed, InstallHandlers);
  if (std::strlen(Name) >= NameSize) return -1;
  for (;;) {
    for (int I = 0; I < SlotCount; ++I) {
      int Expected = Free;
      if (!Slots[I].State.compare_exchange_strong(Expected, Filling, std::memory_order_acquire)) continue;
      TSlot& Slot = Slots[I];
      Slot.FolderFd = FolderFd;
      Slot.Thread = ThisThread();
      std::strcpy(Slot.Name, Name);
      // Published before Stopping is looked at, as the handler sets Stopping
      // before it looks at the slots: one of the two sees the other.
      Slot.State.store(Making);
      if (Stopping.load()) {
        Slot.State.store(Made);
        AwaitTheEnd();
      }
      return I;
    }
    if (Stopping.load()) AwaitTheEnd();
    std::this_thread::yield();
  }
}

void MadeTemporary(int Ticket) {
  if (Ticket >= 0 && Ticket < SlotCount) Slots[Ticket].State.store(Made);
}

void ForgetTemporary(int Ticket) {
  if (Ticket >= 0 && Ticket < SlotCount) Slots[Ticket].State.store(Free, std::memory_order_release);
}
