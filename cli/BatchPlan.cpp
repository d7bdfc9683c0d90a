#include "cli/BatchPlan.h"

#include "files/FolderWalk.h"
#include "files/Names.h"
#include "files/SameFile.h"
#include "files/ThreadGroup.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace fs = std::filesystem;

namespace {


// Calls Work(Index) for every Index below Count on up to Threads threads.
template <class TWork>
void ForEachIndex(std::size_t Count, unsigned Threads, TWork&& Work) {
  std::atomic<std::size_t> Next{0};
  const auto Run = [&] {
    for (std::size_t Index; (Index = Next.fetch_add(1)) < Count;) Work(Index);
  };
  TThreadGroup Helpers;
  for (unsigned I = 1; I < Threads && I < Count && Helpers.TryStart(Run); ++I) {
  }
  Run();
}

constexpr std::string_view StandardInputName = "stdin";

// Relative with its extension, as a path's extension is read (after the
// last dot of the last name unless that dot begins it), replaced by
// Extension, which begins with a dot.
std::string WithExtension(std::string_view Relative, std::string_view Extension) {
  const std::size_t NameAt = Relative.find_last_of('/') + 1; // 0 without a "/"
  const std::string_view Name = Relative.substr(NameAt);
  std::size_t Cut = Relative.size();
  if (const std::size_t Dot = Name.rfind('.'); Name != ".." && Dot != std::string_view::npos && Dot != 0)
    Cut = NameAt + Dot;
  std::string Named(Relative.substr(0, Cut));
  Named.append(Extension);
  return Named;
}

std::string OutputName(const std::string& Relative, const TOutputFormat& Format, bool KeepExtension) {
  const std::string_view Extension = Format.Extension;
  // A form has its unit's name (Unit1.dfm beside Unit1.pas), so it keeps
  // its extension rather than make every form unit a conflict.
  if (KeepExtension || IsFormName(Relative)) return std::string(Relative).append(Extension);
  return WithExtension(Relative, Extension);
}

struct TPlannedOutput {
  std::string Relative; // the input's name below the output folder
  std::string Output;   // the output's name below it
};

// All outputs of -d lie in one folder, and the relative names come from real
// folder entries or bare file names, so equal names are equal files. Two
// inputs whose names differ only in their extensions get different names
// with --keep-extension, which the message then says.
void CheckDistinctOutputs(const std::vector<TExportJob>& Jobs, const std::vector<TPlannedOutput>& Planned,
                          const TExportOptions& Options) {
  std::unordered_map<std::string_view, std::size_t> Seen;
  Seen.reserve(Jobs.size());
  for (std::size_t i = 0; i < Jobs.size(); ++i) {
    auto [It, Inserted] = Seen.emplace(Planned[i].Output, i);
    if (Inserted) continue;
    const std::size_t First = It->second;
    std::string Message = ShownPath(Jobs[First].Input) + " and " + ShownPath(Jobs[i].Input) +
                          " would both be written to " + Jobs[i].Output;
    if (!Options.KeepExtension && Planned[First].Relative != Planned[i].Relative) {
      Message += "; --keep-extension names them " + OutputName(Planned[First].Relative, *Options.Format, true) +
                 " and " + OutputName(Planned[i].Relative, *Options.Format, true);
    }
    throw EUsageError(Message);
  }
}

// The files are looked up by several threads: one after another, the two
// lookups per job took a sixth of a whole conversion of a large tree. The
// inputs are looked up for their sizes even where no output can exist yet,
// unless Known (empty, or one entry per job) has them already.
void LookUpFiles(std::vector<TExportJob>& Jobs, unsigned Threads, bool OutputsMayExist,
                 const std::vector<std::optional<TFileFacts>>& Known = {}) {
  std::vector<std::optional<TFileId>> InputIds(Jobs.size()), OutputIds(Jobs.size());
  ForEachIndex(Jobs.size(), Threads, [&](std::size_t I) {
    const std::optional<TFileFacts> Input =
        I < Known.size() && Known[I] ? Known[I] : LookUpFile(ReadablePath(Jobs[I].Input));
    if (Input) {
      InputIds[I] = Input->Id;
      Jobs[I].PlannedBytes = Input->Size;
    }
    if (OutputsMayExist && !Jobs[I].Output.empty()) OutputIds[I] = FileIdOf(Jobs[I].Output);
  });
  if (!OutputsMayExist) return;
  std::map<TFileId, const std::string*> Inputs;
  for (std::size_t I = 0; I < Jobs.size(); ++I)
    if (InputIds[I]) Inputs.emplace(*InputIds[I], &Jobs[I].Input);
  for (std::size_t I = 0; I < Jobs.size(); ++I) {
    const TExportJob& Job = Jobs[I];
    const std::optional<TFileId>& Id = OutputIds[I];
    if (!Id) continue;
    auto It = Inputs.find(*Id);
    if (It != Inputs.end())
      throw EUsageError("the output " + Job.Output + " is the input " + ShownPath(*It->second) +
                        "; refusing to overwrite it");
  }
}

} // namespace

bool IsStandardInput(std::string_view Path) { return Path == "-"; }

std::string ReadablePath(const std::string& Path) { return IsStandardInput(Path) ? "/dev/stdin" : Path; }

std::string ShownPath(const std::string& Path) { return IsStandardInput(Path) ? "standard input" : Path; }

std::vector<TFoundSource> FindSources(const std::string& Folder, std::vector<std::string>& Errors,
                                      unsigned Threads, bool Forms) {
  TWalkRules Rules;
  if (Forms) Rules.Wanted = [](std::string_view Name) { return IsSourceName(Name); };
  else Rules.Wanted = [](std::string_view Name) { return IsPascalSourceName(Name); };
  Rules.LookUp = true;
  return WalkFolder(Folder, Rules, Errors, Threads);
}
TBatchPlan PlanBatch(const TExportOptions& Options, unsigned Threads) {
  TBatchPlan Plan;
  auto Title = [&](const fs::path& Input) {
    if (Options.Title) return *Options.Title;
    return IsStandardInput(Input.native()) ? std::string(StandardInputName) : Input.filename().string();
  };

  if (!Options.OutputDir) {
    // One input, to a file or to standard output.
    const std::string& Input = Options.Paths.front();
    std::error_code Ec;
    if (!IsStandardInput(Input) && fs::is_directory(Input, Ec))
      throw EUsageError(Input + " is a folder; use -d DIR to convert the files in it");
    std::string Output;
    if (Options.OutputFile && *Options.OutputFile != "-") Output = *Options.OutputFile;
    Plan.Jobs.push_back({Input, Output, Title(Input), Options.Syntax, Options.Encoding, Options.Dialect});
    LookUpFiles(Plan.Jobs, 1, true);
    return Plan;
  }

  const std::string& OutputDir = *Options.OutputDir;
  std::vector<TPlannedOutput> Planned;
  std::vector<std::optional<TFileFacts>> Known;
  const auto Make = [&](std::string Input, std::string Title, std::string Relative) {
    std::string Output = OutputName(Relative, *Options.Format, Options.KeepExtension);
    Plan.Jobs.push_back({std::move(Input), JoinPath(OutputDir, Output), std::move(Title), Options.Syntax,
                         Options.Encoding, Options.Dialect});
    Planned.push_back({std::move(Relative), std::move(Output)});
    Known.emplace_back();
  };
  for (const std::string& PathText : Options.Paths) {
    const fs::path Path(PathText);
    std::error_code Ec;
    if (IsStandardInput(PathText)) {
      Make(PathText, Title(Path), std::string(StandardInputName));
    } else if (fs::is_directory(Path, Ec)) {
      for (TFoundSource& Found : FindSources(PathText, Plan.Errors, Threads, Options.Format->Structure == nullptr)) {
        std::string Title = Options.Title ? *Options.Title : Found.Relative.substr(Found.Relative.rfind('/') + 1);
        Make(std::move(Found.Input), std::move(Title), std::move(Found.Relative));
        Known.back() = Found.Facts;
      }
    } else {
      Make(PathText, Title(Path), Path.filename().string());
    }
  }
  CheckDistinctOutputs(Plan.Jobs, Planned, Options);
  // Into a folder that does not exist yet, or an empty one, nothing can be
  // overwritten: a tree's thousands of lookups are then left out.
  std::error_code Ec;
  const bool Empty = fs::is_directory(OutputDir, Ec) && fs::is_empty(OutputDir, Ec) && !Ec;
  LookUpFiles(Plan.Jobs, Threads, fs::exists(OutputDir, Ec) && !Empty, Known);
  return Plan;
}
