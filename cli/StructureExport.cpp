/*
 * Turns the declarations of sources into a tags or outline document, written to standard output,
 * one file, or one file per source. A TStructureFormat splits the work in two: its Scan fills a
 * TScanned for one source, its Write joins a list of them into an output. WriteStructureExport
 * picks the route. EachToItsOwn scans and writes within each job, while AllToOne lets parallel
 * jobs fill separate slots and writes once after all have ended. Both return 0 when everything
 * succeeded and 1 otherwise.
 */
#include "cli/StructureExport.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "cli/BatchPlan.h"
#include "cli/JobRunner.h"
#include "cli/OutputFile.h"
#include "cli/WorkUnits.h"
#include "export/ByteSink.h"
#include "export/OutlineExport.h"
#include "export/TagsExport.h"
#include "files/FileError.h"
#include "tokenizer/SourceEncoding.h"
#include "tokenizer/LoadSource.h"
#include "tokenizer/Utf8.h"

#ifndef TW_VERSION
#define TW_VERSION "unknown"
#endif

namespace fs = std::filesystem;

// One source's part of an output.
struct TScanned {
  // Filled by TagsStructure only; OutlineStructure uses Outline and leaves this empty.
  std::vector<TTagEntry> Tags;
  std::string Outline;  // its entry of the outline document
};

// Scan can run on several threads at once, each call with its own Into, so an implementation must
// not keep shared state.
struct TStructureFormat {
  // Adds one source's declarations, Name being how the output names it.
  void (*Scan)(const TUnitStructure& Structure, const std::string& Name, const TSourceText& Source, TScanned& Into);
  // The parts in the order of the inputs, as one output.
  void (*Write)(std::vector<TScanned>& Parts, TByteSink& Sink);
};

const TStructureFormat TagsStructure = {
    [](const TUnitStructure& Structure, const std::string& Name, const TSourceText&, TScanned& Into) {
      AddTagEntries(Structure, Name, Into.Tags);
    },
    [](std::vector<TScanned>& Parts, TByteSink& Sink) {
      std::vector<TTagEntry> All;
      // The entries are moved out, so Parts cannot be written a second time.
      for (TScanned& Part : Parts)
        for (TTagEntry& Entry : Part.Tags) All.push_back(std::move(Entry));
      WriteTagsFile(All, TW_VERSION, Sink);
    }};

const TStructureFormat OutlineStructure = {
    [](const TUnitStructure& Structure, const std::string& Name, const TSourceText& Source, TScanned& Into) {
      TMemorySink Sink;
      const bool Utf8 = IsValidUtf8(std::string_view(Source.Data(), Source.Size()));
      // The true marks the entry as the first, since a job cannot know which entries will come
      // before it.
      AppendOutlineFile(Structure, Name, Utf8, true, Sink);
      Into.Outline = Sink.Bytes();
    },
    [](std::vector<TScanned>& Parts, TByteSink& Sink) {
      StartOutline(Sink);
      bool First = true;
      for (const TScanned& Part : Parts) {
        // A source that failed to load has an empty outline. It is skipped before the comma test,
        // so parts "", A, B come out as A,B with no leading comma.
        if (Part.Outline.empty()) continue;
        // Each part was written as a first entry; the rest need their comma.
        if (!First) Sink.Append(",");
        Sink.Append(Part.Outline);
        First = false;
      }
      FinishOutline(Sink);
    }};

namespace {

fs::path Absolute(const fs::path& Path) {
  std::error_code Ec;
  fs::path Result = fs::absolute(Path, Ec);
  // Normalising is purely textual: the path need not exist and links are not resolved. If no
  // absolute path can be had, the path is normalised as given.
  return (Ec ? Path : Result).lexically_normal();
}

// How a tags file in Folder names Input: relative to it, "/" between names.
std::string NameFrom(const fs::path& Folder, const std::string& Input) {
  if (IsStandardInput(Input)) return "stdin";
  // With Folder /work/out, the input /work/src/a.pas becomes ../src/a.pas. The result is empty
  // when no relative path exists, as between two Windows drives, and the input is then named as it
  // was given.
  const fs::path Relative = Absolute(Input).lexically_relative(Folder);
  return (Relative.empty() ? fs::path(Input) : Relative).generic_string();
}

// Reads and scans one source into Into. Never throws.
TJobResult Scan(const std::string& Input, const TSourceEncoding* Encoding, TSyntax Syntax, TDialectChoice Dialect,
                const std::string& Name, const TStructureFormat& Format, TScanned& Into) {
  // An empty Message means success, and both callers test for that. Warnings do not make the
  // source count as failed.
  TJobResult Result;
  try {
    const TLoadedSource Loaded = LoadSourceAs(ReadablePath(Input), Encoding, TFileKinds::AnyReadable, TLineTable::Skipped);
    // Standard input has no path to judge by, so the dialect is looked up with an empty one.
    const TSourceText Source =
        Loaded.Text.WithSyntax(Syntax).WithDialect(DialectForPath(IsStandardInput(Input) ? "" : Input, Dialect));
    if (const std::string Warning = DecodeWarning(Loaded.Decoding); !Warning.empty())
      Result.Warnings.push_back(ShownPath(Input) + ": " + Warning);
    Result.InputBytes = Source.Size();
    Format.Scan(ScanStructure(Source), Name, Source, Into);
  } catch (const EFileError& E) {
    Result.Message = ShownPath(Input) + ": " + E.Reason();
  } catch (const std::bad_alloc&) {
    Result.Message = ShownPath(Input) + ": not enough memory to read its declarations";
  } catch (const std::exception& E) {
    Result.Message = ShownPath(Input) + ": " + E.what();
  }
  return Result;
}

// Writes one output, reporting a failure; false when it failed.
bool Write(const std::string& Output, std::vector<TScanned>& Parts, const TStructureFormat& Format, bool MakeFolders) {
  try {
    if (MakeFolders && !Output.empty()) EnsureFolderOf(Output);
    WriteOutput(Output, [&](TByteSink& Sink) { Format.Write(Parts, Sink); });
    return true;
  } catch (const EFileError& E) {
    ReportLine((Output.empty() ? std::string("standard output") : Output) + ": " + E.Reason());
  } catch (const std::exception& E) {
    ReportLine((Output.empty() ? std::string("standard output") : Output) + ": " + E.what());
  }
  return false;
}

int EachToItsOwn(const TExportOptions& Options, const TStructureFormat& Format, unsigned Threads, bool ShowProgress) {
  TBatchPlan Plan = PlanBatch(Options, Threads);
  for (const std::string& Error : Plan.Errors) ReportLine(Error);
  bool Ok = Plan.Errors.empty();
  std::vector<bool> Written(Plan.Jobs.size(), true);
  // No more threads than jobs, but at least one: 8 threads for 3 jobs gives 3, and no jobs gives
  // 1.
  const auto ThreadCount = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(Threads, Plan.Jobs.size())));
  // RunJobs stands left of the && so that planning errors cannot keep the jobs from running; they
  // only turn the exit status to 1.
  Ok = RunJobs(Plan.Jobs.size(), ThreadCount, ShowProgress,
               [&](std::size_t Index) {
                 const TExportJob& Job = Plan.Jobs[Index];
                 std::vector<TScanned> Parts(1);
                 const fs::path Folder = Absolute(Job.Output).parent_path();
                 TJobResult Result =
                     Scan(Job.Input, Job.Encoding, Job.Syntax, Job.Dialect, NameFrom(Folder, Job.Input), Format, Parts[0]);
                 // Returning here leaves an earlier output untouched and creates no folder for a
                 // source that could not be read.
                 if (!Result.Message.empty()) return Result;
                 try {
                   EnsureFolderOf(Job.Output);
                   WriteOutput(Job.Output, [&](TByteSink& Sink) { Format.Write(Parts, Sink); });
                 } catch (const EFileError& E) {
                   Result.Message = Job.Output + ": " + E.Reason();
                 } catch (const std::exception& E) {
                   Result.Message = Job.Output + ": " + E.what();
                 }
                 return Result;
               }) &&
       Ok;
  return Ok ? 0 : 1;
}

struct TSourceToScan {
  std::string Input;
};

int AllToOne(const TExportOptions& Options, const TStructureFormat& Format, unsigned Threads, bool ShowProgress) {
  // From here on an empty Output means standard output, whether no file was named or "-" was.
  // Names are then relative to the current folder.
  const std::string Output = Options.OutputFile && *Options.OutputFile != "-" ? *Options.OutputFile : "";
  const fs::path Folder = Output.empty() ? Absolute(fs::current_path()) : Absolute(Output).parent_path();

  std::vector<std::string> Inputs;
  std::vector<std::string> Errors;
  for (const std::string& Path : Options.Paths) {
    std::error_code Ec;
    if (!IsStandardInput(Path) && fs::is_directory(Path, Ec)) {
      for (TFoundSource& Found : FindSources(Path, Errors, Threads, false)) Inputs.push_back(std::move(Found.Input));
    } else {
      Inputs.push_back(Path);
    }
  }
  if (!Output.empty()) {
    std::error_code Ec;
    // Compares the files themselves, so another spelling of the same path is caught too. An output
    // that does not exist yet matches nothing. The check comes before any source is read or the
    // output is opened.
    for (const std::string& Input : Inputs)
      if (!IsStandardInput(Input) && fs::equivalent(Input, Output, Ec))
        throw EUsageError("the output " + Output + " is one of the inputs");
  }
  for (const std::string& Error : Errors) ReportLine(Error);

  // One slot per input, sized before the jobs start: each job writes only its own, so no lock is
  // needed, and the output follows input order whichever job ends first.
  std::vector<TScanned> Parts(Inputs.size());
  // Kept as char because neighbouring elements of a vector<bool> share a byte, and jobs setting
  // them at the same time would race.
  std::vector<char> Read(Inputs.size(), 0);
  const auto ThreadCount = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(Threads, Inputs.size())));
  bool Ok = RunJobs(Inputs.size(), ThreadCount, ShowProgress, [&](std::size_t Index) {
    TJobResult Result = Scan(Inputs[Index], Options.Encoding, Options.Syntax, Options.Dialect, NameFrom(Folder, Inputs[Index]),
                             Format, Parts[Index]);
    Read[Index] = Result.Message.empty();
    return Result;
  });
  Ok = Errors.empty() && Ok;
  // A source that could not be read is left out and the others written;
  // when none could be, an earlier output is kept rather than emptied.
  if (!Inputs.empty() && std::find(Read.begin(), Read.end(), 1) == Read.end()) return 1;
  // Also reached when the folders held no sources, which writes an output without entries. Write
  // comes first in the && so that an earlier failure does not suppress it.
  Ok = Write(Output, Parts, Format, false) && Ok;
  return Ok ? 0 : 1;
}

} // namespace

int WriteStructureExport(const TExportOptions& Options, unsigned Threads, bool ShowProgress) {
  // Options.Format and its Structure must both be set; neither is checked here.
  const TStructureFormat& Format = *Options.Format->Structure;
  return Options.OutputDir ? EachToItsOwn(Options, Format, Threads, ShowProgress)
                           : AllToOne(Options, Format, Threads, ShowProgress);
}
