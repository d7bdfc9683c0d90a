#include "cli/Exporter.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "cli/ExportStyles.h"
#include "cli/OutputFile.h"
#include "cli/TokenDump.h"
#include "export/HtmlExport.h"
#include "export/RtfExport.h"
#include "export/StreamError.h"
#include "tokenizer/SourceLines.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ProgramName = "tintwell-export";
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

void WriteStderr(std::string_view Text) {
  while (!Text.empty()) {
    const ssize_t Written = ::write(STDERR_FILENO, Text.data(), Text.size());
    if (Written <= 0) {
      if (Written < 0 && errno == EINTR) continue;
      return; // nowhere left to complain to
    }
    Text.remove_prefix(static_cast<std::size_t>(Written));
  }
}

void ReportLine(std::string_view Message) {
  std::string Line;
  Line.reserve(ProgramName.size() + Message.size() + 3);
  Line.append(ProgramName).append(": ").append(Message).push_back('\n');
  WriteStderr(Line);
}

int UsageError(std::string_view Message) {
  ReportLine(Message);
  WriteStderr("Try 'tintwell-export --help' for more information.\n");
  return 2;
}

// Help and version go to standard output; a failure there is still a failure.
int PrintToStdout(const std::string& Text) {
  TOutputFile Out;
  Out.Stream() << Text;
  try {
    Out.Commit();
  } catch (const EOutputError& E) {
    ReportLine(std::string("standard output: ") + E.what());
    return 1;
  }
  return 0;
}

void WriteDocument(TOutputFormat Format, const TSourceText& Source, std::ostream& Stream,
                   const std::string& Title, const TStyleTable& Styles) {
  switch (Format) {
  case TOutputFormat::Html: WriteHtml(Source, Stream, Title, Styles); break;
  case TOutputFormat::Rtf: WriteRtf(Source, Stream, Styles); break;
  case TOutputFormat::Tokens: WriteTokens(Source, Stream); break;
  }
}

std::uint64_t TextBytes(const TSourceText& Source) {
  return Source.TextBytes() + Source.LineCount(); // one byte per line break at least
}

// "N of M files, X MB/s", redrawn in place on a terminal.
class TProgressLine {
public:
  TProgressLine(bool Enabled, std::size_t Total)
      : FEnabled(Enabled), FTotal(Total), FStart(std::chrono::steady_clock::now()) {}

  void Draw(std::size_t Done, std::uint64_t Bytes, bool Force) {
    if (!FEnabled) return;
    const auto Now = std::chrono::steady_clock::now();
    if (!Force && Now - FLastDraw < ProgressInterval) return;
    FLastDraw = Now;
    const double Seconds = std::chrono::duration<double>(Now - FStart).count();
    const double MBps = Seconds > 0 ? static_cast<double>(Bytes) / 1e6 / Seconds : 0.0;
    char Line[128];
    std::snprintf(Line, sizeof Line, "\r%zu of %zu files, %.1f MB/s\x1b[K", Done, FTotal, MBps);
    WriteStderr(Line);
    FShown = true;
  }
  // Clears the line so that a message can take its place.
  void Erase() {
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

// Workers take the next job from a shared counter; the calling thread prints
// the results strictly in job order as they become available, so messages
// come out in the same order whatever -j is.
bool RunBatch(const std::vector<TExportJob>& Jobs, const TExportOptions& Options,
              const TStyleTable& Styles, unsigned ThreadCount, bool ShowProgress) {
  const bool MakeFolders = Options.OutputDir.has_value();
  std::vector<TJobResult> Results(Jobs.size());
  std::vector<char> Finished(Jobs.size(), 0);
  std::atomic<std::size_t> Next{0};
  std::mutex Mutex;
  std::condition_variable Changed;
  std::size_t DoneCount = 0;
  std::uint64_t DoneBytes = 0;

  auto Worker = [&] {
    for (;;) {
      const std::size_t Index = Next.fetch_add(1);
      if (Index >= Jobs.size()) return;
      TJobResult Result = ConvertFile(Jobs[Index], Options.Format, Styles, MakeFolders);
      // The reporter wakes on its own every ProgressInterval; waking it for
      // every file would cost a context switch per file.
      bool Wake = !Result.Message.empty();
      {
        std::lock_guard Lock(Mutex);
        DoneBytes += Result.InputBytes;
        Results[Index] = std::move(Result);
        Finished[Index] = 1;
        Wake = Wake || ++DoneCount == Jobs.size();
      }
      if (Wake) Changed.notify_one();
    }
  };
  std::vector<std::thread> Threads;
  Threads.reserve(ThreadCount);
  for (unsigned i = 0; i < ThreadCount; ++i) Threads.emplace_back(Worker);

  TProgressLine Progress(ShowProgress, Jobs.size());
  bool AnyFailed = false;
  std::size_t Reported = 0;
  std::unique_lock Lock(Mutex);
  while (Reported < Jobs.size()) {
    Changed.wait_for(Lock, ProgressInterval, [&] { return Finished[Reported] != 0; });
    std::vector<std::string> Messages;
    while (Reported < Jobs.size() && Finished[Reported]) {
      if (!Results[Reported].Message.empty()) Messages.push_back(std::move(Results[Reported].Message));
      ++Reported;
    }
    const std::size_t Done = DoneCount;
    const std::uint64_t Bytes = DoneBytes;
    Lock.unlock();
    if (!Messages.empty()) {
      AnyFailed = true;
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
  for (std::thread& Thread : Threads) Thread.join();
  Progress.Finish(Done, Bytes);
  return !AnyFailed;
}

// The cores this process may run on (taskset, cgroup cpusets), which can be
// fewer than the machine has.
unsigned UsableCores() {
  cpu_set_t Set;
  if (::sched_getaffinity(0, sizeof Set, &Set) == 0 && CPU_COUNT(&Set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&Set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Batches come in folder order, so a worker mostly writes into the folder
// it made sure of last time.
void EnsureFolderOf(const std::string& Output) {
  thread_local std::string LastFolder;
  const fs::path Parent = fs::path(Output).parent_path();
  if (Parent.empty() || Parent.native() == LastFolder) return;
  std::error_code Ec;
  if (!fs::create_directories(Parent, Ec) && Ec && !fs::is_directory(Parent))
    throw EOutputError(Ec.message());
  LastFolder = Parent.native();
}

} // namespace

TJobResult ConvertFile(const TExportJob& Job, TOutputFormat Format, const TStyleTable& Styles,
                       bool MakeFolders) {
  TJobResult Result;
  TSourceText Source;
  try {
    Source = LoadSource(Job.Input);
  } catch (const EFileError& E) {
    Result.Message = Job.Input + ": " + E.Reason();
    return Result;
  } catch (const std::exception& E) {
    Result.Message = Job.Input + ": " + E.what();
    return Result;
  }
  Result.InputBytes = TextBytes(Source);

  const std::string OutputName = Job.Output.empty() ? "standard output" : Job.Output;
  try {
    if (MakeFolders && !Job.Output.empty()) EnsureFolderOf(Job.Output);
    std::optional<TOutputFile> Out;
    if (Job.Output.empty()) Out.emplace(); else Out.emplace(Job.Output);
    try {
      WriteDocument(Format, Source, Out->Stream(), Job.Title, Styles);
    } catch (const EStreamError& E) {
      if (Out->WriteErrorNumber() != 0) throw EOutputError::FromErrno(Out->WriteErrorNumber());
      throw EOutputError(E.what());
    }
    Out->Commit();
  } catch (const std::exception& E) {
    Result.Message = OutputName + ": " + E.what();
  }
  return Result;
}

int RunExporter(int argc, char** argv) {
  std::vector<std::string_view> Args(argv + 1, argv + argc);
  TExportOptions Options;
  try {
    Options = ParseCommandLine(Args);
  } catch (const EUsageError& E) {
    return UsageError(E.what());
  }
  if (Options.ShowHelp) return PrintToStdout(HelpText());
  if (Options.ShowVersion) return PrintToStdout(VersionText());

  CaptureCreationMode();
  TStyleTable Styles;
  TBatchPlan Plan;
  try {
    Styles = LoadExportStyles(Options.SettingsFile, Options.Scheme, argc > 0 ? argv[0] : ProgramName.data());
    Plan = PlanBatch(Options);
  } catch (const EUsageError& E) {
    return UsageError(E.what());
  }
  for (const std::string& Error : Plan.Errors) ReportLine(Error);
  bool Ok = Plan.Errors.empty();
  if (Plan.Jobs.empty()) return Ok ? 0 : 1;

  if (Plan.Jobs.size() == 1) {
    const TJobResult Result =
        ConvertFile(Plan.Jobs.front(), Options.Format, Styles, Options.OutputDir.has_value());
    if (!Result.Message.empty()) ReportLine(Result.Message);
    return Ok && Result.Message.empty() ? 0 : 1;
  }

  unsigned ThreadCount = Options.Jobs;
  if (ThreadCount == 0) ThreadCount = UsableCores();
  ThreadCount = static_cast<unsigned>(std::min<std::size_t>(ThreadCount, Plan.Jobs.size()));
  const bool ShowProgress = !Options.Quiet && ::isatty(STDERR_FILENO);
  Ok = RunBatch(Plan.Jobs, Options, Styles, ThreadCount, ShowProgress) && Ok;
  return Ok ? 0 : 1;
}
