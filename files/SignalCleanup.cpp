#include "files/SignalCleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Enough for every worker of a batch; beyond that, files go unguarded
// rather than the writer waiting.
constexpr int SlotCount = 256;
constexpr std::size_t NameSize = 32;

enum : int { Free, Filling, Armed };

// Read by the signal handler: plain data, the state published last.
struct TSlot {
  std::atomic<int> State{Free};
  int FolderFd = -1;
  char Name[NameSize] = {};
};
TSlot Slots[SlotCount];

extern "C" void RemoveTemporaries(int Signal) {
  for (TSlot& Slot : Slots)
    if (Slot.State.load(std::memory_order_acquire) == Armed) ::unlinkat(Slot.FolderFd, Slot.Name, 0);
  // End as the signal would have without us, so the parent sees the same status.
  std::signal(Signal, SIG_DFL);
  std::raise(Signal);
}

void InstallHandlers() {
  for (const int Signal : {SIGINT, SIGTERM}) {
    struct sigaction Old {};
    if (::sigaction(Signal, nullptr, &Old) != 0 || Old.sa_handler != SIG_DFL) continue;
    struct sigaction Action {};
    Action.sa_handler = RemoveTemporaries;
    sigemptyset(&Action.sa_mask);
    sigaddset(&Action.sa_mask, SIGINT);
    sigaddset(&Action.sa_mask, SIGTERM);
    ::sigaction(Signal, &Action, nullptr);
  }
}

} // namespace

int RememberTemporary(int FolderFd, const char* Name) {
  static std::once_flag Installed;
  std::call_once(Installed, InstallHandlers);
  if (std::strlen(Name) >= NameSize) return -1;
  for (int I = 0; I < SlotCount; ++I) {
    int Expected = Free;
    if (!Slots[I].State.compare_exchange_strong(Expected, Filling, std::memory_order_acquire)) continue;
    Slots[I].FolderFd = FolderFd;
    std::strcpy(Slots[I].Name, Name);
    Slots[I].State.store(Armed, std::memory_order_release);
    return I;
  }
  return -1;
}

void ForgetTemporary(int Ticket) {
  if (Ticket >= 0 && Ticket < SlotCount) Slots[Ticket].State.store(Free, std::memory_order_release);
}
