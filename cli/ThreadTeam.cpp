/*
 * Runs steps of work on the caller's thread and on helpers that sleep between steps. Run publishes
 * a step under FLock and raises FGeneration; a helper in Serve compares that with the last
 * generation it saw and works if its index is below FCount. The last helper to finish wakes Run.
 */
#include "cli/ThreadTeam.h"

#include <algorithm>
#include <atomic>

TThreadTeam::TThreadTeam(unsigned Size) : FSize(std::max(Size, 1u)) {}

TThreadTeam::~TThreadTeam() {
  {
    // Without the lock, a helper that had just tested FEnding could miss the notification and
    // sleep on, and join would never return.
    const std::lock_guard Guard(FLock);
    FEnding = true;
  }
  FStep.notify_all();
  for (std::thread& Thread : FThreads) Thread.join();
}

void TThreadTeam::Start() {
  FThreads.reserve(FSize - 1);
  for (unsigned Index = 1; Index < FSize; ++Index) FThreads.emplace_back([this, Index] { Serve(Index); });
}

void TThreadTeam::Serve(unsigned Index) {
  std::size_t Seen = 0;
  std::unique_lock Guard(FLock);
  for (;;) {
    FStep.wait(Guard, [&] { return FEnding || FGeneration != Seen; });
    if (FEnding) return;
    Seen = FGeneration;
    // After Run(3) on a team of five, FPending starts at 2, and helpers 3 and 4 go back to sleep
    // uncounted.
    if (Index >= FCount) continue;
    const std::function<void(unsigned)>& Work = *FWork;
    Guard.unlock();
    Work(Index);
    Guard.lock();
    if (--FPending == 0) FDone.notify_one();
  }
}

void TThreadTeam::Run(unsigned Count, const std::function<void(unsigned)>& Work) {
  Count = std::min(Count, FSize);
  if (Count == 0) return;
  if (Count > 1) {
    if (FThreads.empty()) Start();
    const std::lock_guard Guard(FLock);
    FWork = &Work;
    FCount = Count;
    FPending = Count - 1;
    ++FGeneration;
  }
  if (Count > 1) FStep.notify_all();
  Work(0);
  if (Count == 1) return;
  std::unique_lock Guard(FLock);
  FDone.wait(Guard, [&] { return FPending == 0; });
  FWork = nullptr;
}

void TThreadTeam::ForEachIndex(std::size_t Count, unsigned Threads, const std::function<void(std::size_t)>& Work) {
  std::atomic<std::size_t> Next{0};
  const auto Take = [&](unsigned) {
    for (std::size_t Index; (Index = Next.fetch_add(1)) < Count;) Work(Index);
  };
  // Next and Take can live on this stack because Run returns only after every call has.
  Run(static_cast<unsigned>(std::min<std::size_t>(Threads, Count)), Take);
}
