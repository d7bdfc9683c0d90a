// The team of threads a run keeps: every call of a step made once, each on
// a thread of its own, the first on the caller's, step after step.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "cli/ThreadTeam.h"

namespace {

// Hands a team of threads callbacks that note their index or thread, and checks the notes once the
// call has returned. Run is tested for how many calls it makes and on which threads, and for
// holding the caller until the last has ended. ForEachIndex is tested for sharing out more indexes
// than there are threads. One team serves many steps, so a call left over from an earlier step
// would show.
TEST(ThreadTeam, RunsEachCallOnceOnAThreadOfItsOwnStepAfterStep) {
  struct TCase {
    unsigned Size, Count, Expected;
  };
  // Expected is the smaller of size and count: {3, 8, 3} makes three calls, not eight, and {5, 0,
  // 0} none.
  const TCase Cases[] = {{1, 1, 1}, {4, 1, 1}, {4, 3, 3}, {4, 4, 4}, {3, 8, 3}, {5, 0, 0}};
  for (const TCase& Case : Cases) {
    TThreadTeam Team(Case.Size);
    for (int Step = 0; Step < 50; ++Step) {
      std::mutex Lock;
      std::vector<unsigned> Indexes;
      std::set<std::thread::id> Threads;
      Team.Run(Case.Count, [&](unsigned Index) {
        // The calls run at the same time and share both containers.
        const std::lock_guard Guard(Lock);
        Indexes.push_back(Index);
        Threads.insert(std::this_thread::get_id());
      });
      std::sort(Indexes.begin(), Indexes.end());
      std::vector<unsigned> Want(Case.Expected);
      for (unsigned I = 0; I < Case.Expected; ++I) Want[I] = I;
      ASSERT_EQ(Indexes, Want) << "size " << Case.Size << ", count " << Case.Count << ", step " << Step;
      EXPECT_EQ(Threads.size(), Case.Expected) << "size " << Case.Size << ", count " << Case.Count;
    }
  }
}

TEST(ThreadTeam, TheFirstCallIsTheCallersAndRunWaitsForEveryCall) {
  TThreadTeam Team(6);
  const std::thread::id Caller = std::this_thread::get_id();
  std::atomic<int> Done{0};
  // Needs no lock: only call 0 writes it, and it is read after Run has returned.
  std::thread::id FirstOn;
  Team.Run(6, [&](unsigned Index) {
    if (Index == 0) FirstOn = std::this_thread::get_id();
    else std::this_thread::sleep_for(std::chrono::milliseconds(20)); // returns well after the caller's call
    ++Done;
  });
  EXPECT_EQ(Done.load(), 6);
  EXPECT_EQ(FirstOn, Caller);
}

TEST(ThreadTeam, ForEachIndexTakesEveryIndexOnce) {
  TThreadTeam Team(4);
  // Covers no work, fewer indexes than the four threads, and far more.
  for (const std::size_t Count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    std::vector<std::atomic<int>> Seen(Count);
    Team.ForEachIndex(Count, 4, [&](std::size_t Index) { ++Seen[Index]; });
    for (std::size_t I = 0; I < Count; ++I) EXPECT_EQ(Seen[I].load(), 1) << "index " << I << " of " << Count;
  }
}

} // namespace
