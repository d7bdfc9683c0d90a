#pragma once
// Helper threads taken as far as the system gives them. Under a memory
// limit (ulimit -v) a thread's stack may not fit, and a process may be
// allowed only so many threads; every user of helpers here has the calling
// thread to do the rest of the work, so a thread that cannot be had means
// slower, never failed.

#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Wanted, or fewer under a limit on the address space (ulimit -v): each
// thread's stack is reserved whole, 8 MiB by default, and counts against
// that limit while the thread lives and after, as the C library keeps the
// stacks of ended threads for new ones. The stacks are allowed a quarter
// of the limit; 0 means none fits, and the calling thread should do the
// work alone.
unsigned ThreadsThatFit(unsigned Wanted);

class TThreadGroup {
public:
  TThreadGroup() = default;
  TThreadGroup(const TThreadGroup&) = delete;
  TThreadGroup& operator=(const TThreadGroup&) = delete;
  // Joins every thread started.
  ~TThreadGroup() = default;

  // Starts Work on a thread of its own; false, with nothing started, when
  // no thread or no memory for one can be had.
  template <class TWork>
  bool TryStart(TWork&& Work) noexcept {
    try {
      FThreads.emplace_back(std::forward<TWork>(Work));
      return true;
    } catch (const std::system_error&) {
      return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  std::size_t Size() const { return FThreads.size(); }

private:
  std::vector<std::jthread> FThreads;
};
