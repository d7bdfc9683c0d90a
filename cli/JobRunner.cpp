#include "cli/JobRunner.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/WorkUnits.h"
#include "export/ControlChars.h"
#include "files/FileError.h"
#include "files/ThreadGroup.h"
#include "files/WriteAll.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ProgramName = "tintwell-export";
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

// "N of M files, X MB/s", redrawn in place on a terminal.
class TProgressLine {
public:
  TProgressLine(bool Enabled, std::size_t Total)
      : FEnabled(Enabled), FTotal(Total), FStart(std::chrono::steady_clock::now()) {}

  // Skips the redraw when the last one is less than ProgressInterval old, unless Force is set.
  void Draw(std::size_t Done, std::uint64_t Bytes, bool Force) {
    if (!FEnabled) return;
    const auto Now = std::chrono::steady_clock::now();
    if (!Force && Now - FLastDraw < ProgressInterval) return;
    FLastDraw = Now;
    const double Seconds = std::chrono::duration<double>(Now - FStart).count();
    // An average since the start, in units of a million bytes: 50,000,000 bytes in 2 seconds give
    // 25.0.
    const double MBps = Seconds > 0 ? static_cast<double>(Bytes) / 1e6 / Seconds : 0.0;
    char Line[128];
    // The \r goes back to the start of the line, and the escape at the end clears what a longer
    // line before it left over.
    std::snprintf(Line, sizeof Line, "\r%zu of %zu files, %.1f MB/s\x1b[K", Done, FTotal, MBps);
    WriteStderr(Line);
    FShown = true;
  }
  // Clears the line so that a message can take its place.
  void Erase() {
    // FShown is set only by a real draw, so with progress off no escape codes reach standard
    // error.
    if (FShown) WriteStderr("\r\x1b[K");
    FShown = false;
  }
  // Leaves the last figures on the screen.
  void Finish(std::size_t Done, std::uint64_t Bytes) {
    if (!FEnabled) return;
    Draw(Done, Bytes, true);
    WriteStderr("\n");
    FShown = false;
  }

private:
  bool FEnabled;
  std::size_t FTotal;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLastDraw{};
  bool FShown = false;
};

} // namespace

// A failure here has nowhere left to be reported.
void WriteStderr(std::string_view Text) { (void)WriteAll(STDERR_FILENO, Text); }

// Every message passes here, most of them with a file name or a value from
// the command line in them: one made up to drive the terminal is shown, not run.
void ReportLine(std::string_view Message) {
  const std::string Shown = VisibleText(Message);
  std::string Line;
  Line.reserve(ProgramName.size() + Shown.size() + 3);
  Line.append(ProgramName).append(": ").append(Shown).push_back('\n');
  WriteStderr(Line);
}

bool RunJobs(std::size_t Count, unsigned ThreadCount, bool ShowProgress,
             const std::function<TJobResult(std::size_t)>& Job) {
  return RunJobs(SingleJobs(Count), ThreadCount, ShowProgress, Job);
}

bool RunJobs(const TWorkUnits& Units, unsigned ThreadCount, bool ShowProgress,
             const std::function<TJobResult(std::size_t)>& Job) {
  const std::size_t Count = Units.Starts.empty() ? 0 : Units.Starts.back();
  const std::size_t UnitCount = Units.Count();
  std::vector<TJobResult> Results(Count);
  std::vector<char> Finished(Count, 0);
  std::atomic<std::size_t> Next{0};
  std::mutex Mutex;
  std::condition_variable Changed;
  std::size_t DoneCount = 0;
  std::uint64_t DoneBytes = 0;

  // Jobs that ran out of memory beside others, run again by the calling
  // thread once every worker has ended: alone, and without the other
  // threads' stacks, which a limit on address space (ulimit -v) counts.
  std::vector<std::size_t> Deferred;
  std::size_t Running = 0; // workers that have not ended
  bool Alone = false;      // one thread only: running a job again gains nothing
  const auto Attempt = [&](std::size_t Index) {
    try {
      return Job(Index);
    } catch (const std::bad_alloc&) {
      TJobResult Failed;
      Failed.Message = "out of memory";
      Failed.OutOfMemory = true;
      return Failed;
    }
  };
  const auto RunOne = [&](std::size_t Index) {
    TJobResult Result = Attempt(Index);
    if (Result.OutOfMemory && !Alone) {
      const std::lock_guard Lock(Mutex);
      Deferred.push_back(Index);
      return;
    }
    // The reporter wakes on its own every ProgressInterval; waking it for
    // every file would cost a context switch per file.
    bool Wake = !Result.Message.empty() || !Result.Warnings.empty();
    {
      std::lock_guard Lock(Mutex);
      DoneBytes += Result.InputBytes;
      Results[Index] = std::move(Result);
      Finished[Index] = 1;
      Wake = Wake || ++DoneCount == Count;
    }
    if (Wake) Changed.notify_one();
  };
  auto Worker = [&] {
    for (;;) {
      const std::size_t Taken = Next.fetch_add(1);
      if (Taken >= UnitCount) return;
      const std::size_t Unit = Units.Order[Taken];
      for (std::size_t Index = Units.Starts[Unit]; Index < Units.Starts[Unit + 1]; ++Index) RunOne(Index);
    }
  };
  // No more threads than units, and none whose stack would not fit: then
  // this thread does the work alone.
  const std::size_t ThreadsWanted =
      ThreadsThatFit(static_cast<unsigned>(std::clamp<std::size_t>(ThreadCount, 1, std::max<std::size_t>(UnitCount, 1))));
  Alone = ThreadsWanted <= 1;
  const auto Started = [&] {
    Worker();
    {
      const std::lock_guard Lock(Mutex);
      --Running;
    }
    Changed.notify_one();
  };
  std::optional<TThreadGroup> Threads(std::in_place);
  Running = ThreadsWanted;
  for (std::size_t i = 0; i < ThreadsWanted && Threads->TryStart(Started); ++i) {
  }
  {
    const std::lock_guard Lock(Mutex);
    Running -= ThreadsWanted - Threads->Size();
  }
  // Not one thread to be had: this one does the work, then reports it.
  if (Threads->Size() == 0) {
    Alone = true;
    Worker();
  }

  TProgressLine Progress(ShowProgress, Count);
  bool AnyFailed = false;
  std::size_t Reported = 0;
  std::unique_lock Lock(Mutex);
  while (Reported < Count) {
    Changed.wait_for(Lock, ProgressInterval, [&] { return Finished[Reported] != 0 || Running == 0; });
    if (Running == 0 && !Deferred.empty()) {
      Lock.unlock();
      Threads.reset(); // joins them, all ended
      Alone = true;
      std::sort(Deferred.begin(), Deferred.end());
      for (const std::size_t Index : Deferred) RunOne(Index);
      Lock.lock();
      Deferred.clear();
    }
    std::vector<std::string> Messages;
    bool Failed = false;
    while (Reported < Count && Finished[Reported]) {
      TJobResult& Result = Results[Reported];
      Failed = Failed || !Result.Message.empty();
      for (std::string& Warning : Result.Warnings) Messages.push_back(std::move(Warning));
      if (!Result.Message.empty()) Messages.push_back(std::move(Result.Message));
      ++Reported;
    }
    const std::size_t Done = DoneCount;
    const std::uint64_t Bytes = DoneBytes;
    Lock.unlock();
    if (!Messages.empty()) {
      AnyFailed = AnyFailed || Failed;
      Progress.Erase();
      for (const std::string& Message : Messages) ReportLine(Message);
      Progress.Draw(Done, Bytes, true);
    } else {
      Progress.Draw(Done, Bytes, false);
    }
    Lock.lock();
  }
  const std::size_t Done = DoneCount;
  const std::uint64_t Bytes = DoneBytes;
  Lock.unlock();
  Threads.reset(); // joins them
  Progress.Finish(Done, Bytes);
  return !AnyFailed;
}

// Counts the cores this process may run on, so a run confined to 2 cores of 16 gets 2. The
// fallback may report 0 when it does not know, hence the lower bound of 1.
unsigned UsableCores() {
  cpu_set_t Set;
  if (::sched_getaffinity(0, sizeof Set, &Set) == 0 && CPU_COUNT(&Set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&Set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Batches come in folder order, so a worker mostly writes into the folder
// it made sure of last time.
void EnsureFolderOf(const std::string& Output) {
  // Each thread has its own, so it needs no lock.
  thread_local std::string LastFolder;
  const fs::path Parent = fs::path(Output).parent_path();
  if (Parent.empty() || Parent.native() == LastFolder) return;
  std::error_code Ec;
  // create_directories also returns false when the folder was there already, so Ec has to tell
  // that from a failure. The last test accepts a folder that exists in spite of the error.
  if (!fs::create_directories(Parent, Ec) && Ec && !fs::is_directory(Parent))
    throw EFCreateError(Output, Ec.value());
  // Remembered only after success, so a folder that failed is tried again for the next file.
  LastFolder = Parent.native();
}

