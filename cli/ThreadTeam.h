#pragma once
// Threads kept for a whole run, so that each step of a batch (the walk of
// its folders, the names, the conversions) does not start threads of its
// own. Started while others already worked, fourteen threads had taken up
// to 20 ms to come up, the last of them well after the conversions began
// (bench/exporter_side_by_side.py --tree).

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TThreadTeam {
public:
  // Size threads in all (at least one): the caller's, and Size - 1 started
  // when a step first needs more than one.
  explicit TThreadTeam(unsigned Size);
  ~TThreadTeam();
  TThreadTeam(const TThreadTeam&) = delete;
  TThreadTeam& operator=(const TThreadTeam&) = delete;

  unsigned Size() const { return FSize; }

  // Calls Work(0) .. Work(Count - 1) at once, each on a thread of its own,
  // Work(0) on the caller's, and returns when every call has returned.
  // Count is cut to Size(). Work must not throw; one step at a time.
  void Run(unsigned Count, const std::function<void(unsigned)>& Work);

  // Calls Work(Index) for every Index below Count on up to Threads of the
  // team's threads, each taking the next index.
  void ForEachIndex(std::size_t Count, unsigned Threads, const std::function<void(std::size_t)>& Work);

private:
  void Start();
  void Serve(unsigned Index);

  unsigned FSize;
  std::vector<std::thread> FThreads;
  std::mutex FLock;
  std::condition_variable FStep;  // a new step, or the end
  std::condition_variable FDone;  // the last helper of a step has returned
  const std::function<void(unsigned)>* FWork = nullptr;
  unsigned FCount = 0;
  unsigned FPending = 0;
  std::size_t FGeneration = 0;
  bool FEnding = false;
};
