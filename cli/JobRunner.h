#pragma once
// Running many conversions at once, and the one road of messages to
// standard error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TWorkUnits;

struct TJobResult {
  std::string Message;       // "PATH: REASON", empty when the conversion succeeded
  // "PATH: WHAT" or "PATH:LINE: WHAT", each reported like a message but no
  // failure, in this order, before the message.
  std::vector<std::string> Warnings;
  std::uint64_t InputBytes = 0;
  // The job failed for want of memory, which it may have alone.
  bool OutOfMemory = false;
};

// Runs Job(0) .. Job(Count - 1) on ThreadCount threads (at least one, at
// most Count; fewer when the system gives no more, down to the calling
// thread alone); Job never throws but std::bad_alloc. A job that runs out
// of memory (TJobResult::OutOfMemory, or std::bad_alloc) beside others is
// run again by the calling thread once every other job has ended and the
// threads are gone; what it says then stands (std::bad_alloc: "out of
// memory"). The calling thread reports each
// message with ReportLine strictly in job order, so the messages are the
// same whatever the number of threads, and draws a progress line on
// standard error when ShowProgress. A job's warning goes just before its
// message. Returns true when no job gave a message.
bool RunJobs(std::size_t Count, unsigned ThreadCount, bool ShowProgress,
             const std::function<TJobResult(std::size_t)>& Job);
// The same with the jobs handed out in Units, in the units' Order; the
// messages still come in job order.
bool RunJobs(const TWorkUnits& Units, unsigned ThreadCount, bool ShowProgress,
             const std::function<TJobResult(std::size_t)>& Job);

// The cores this process may run on (taskset, cgroup cpusets), which can be
// fewer than the machine has.
unsigned UsableCores();

// "tintwell-export: MESSAGE" and a line feed on standard error, the
// message's control characters made visible (VisibleText).
void ReportLine(std::string_view Message);
// Text on standard error as it stands; a failure there is ignored, as there
// is nowhere left to report it.
void WriteStderr(std::string_view Text);

// Creates the missing folders of Output's folder. Throws EFCreateError.
void EnsureFolderOf(const std::string& Output);
