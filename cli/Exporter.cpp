#include "cli/Exporter.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/ExportStyles.h"
#include "cli/JobRunner.h"
#include "cli/OutputFile.h"
#include "cli/SiteExport.h"
#include "cli/StructureExport.h"
#include "cli/WorkUnits.h"
#include "export/Excerpt.h"
#include "export/FileSink.h"
#include "export/HtmlExport.h"
#include "export/PieceExport.h"
#include "export/StreamError.h"
#include "files/FileError.h"
#include "files/ReplaceFile.h"
#include "files/ThreadGroup.h"
#include "files/WriteAll.h"
#include "tokenizer/LoadSource.h"

namespace {

// Views a string literal, so data() ends in a null character; RunExporter relies on that when it
// passes it as the program's path.
constexpr std::string_view ProgramName = "tintwell-export";

// Returns the exit status, so that a caller can report and leave in one statement.
int UsageError(std::string_view Message) {
  ReportLine(Message);
  WriteStderr("Try 'tintwell-export --help' for more information.\n");
  return 2;
}

// Help and version go to standard output; a failure there is still a failure.
int PrintToStdout(const std::string& Text) {
  TFileSink Sink(STDOUT_FILENO, "standard output");
  try {
    Sink.Append(Text);
    // Flushed inside the try, so that a write that fails only now still gives the message and
    // status 1.
    Sink.Flush();
  } catch (const EStreamError& E) {
    ReportLine("standard output: " + E.Reason());
    return 1;
  }
  return 0;
}

// A document this large is written by several threads when it has them:
// four pieces at least, each of which takes a thread a few milliseconds on
// its own (bench/exporter_side_by_side.py --split), against well under one
// for starting the threads.
constexpr std::size_t PieceWorkBytes = 4 * DefaultPieceBytes;

// An excerpt, and a document with marked lines, are written by one thread:
// their lines are few next to the large documents the pieces are for, and a
// piece would not know that the piece before opened its first line's mark.
void WriteDocument(const TDocumentWriter& Document, TByteSink& Sink, unsigned Threads,
                   const TDocumentOptions& Options) {
  if (!Options.Lines.empty()) WriteExcerpt(Document, Sink, Options.Lines);
  else if (!Options.MarkLines.empty()) WriteWhole(Document, Sink);
  else if (Threads > 1 && Document.Source().Size() >= PieceWorkBytes) WriteInPieces(Document, Sink, Threads);
  else WriteWhole(Document, Sink);
}


} // namespace

namespace {

// "x.pas:12: WHAT" for a warning of line 12.
void AddWarnings(TJobResult& Result, const TExportJob& Job, const std::vector<TWriteWarning>& Warnings) {
  for (const TWriteWarning& Warning : Warnings)
    Result.Warnings.push_back(ShownPath(Job.Input) + (Warning.Line == 0 ? "" : ":" + std::to_string(Warning.Line)) +
                              ": " + Warning.Text);
}

// What a conversion that ran out of memory reports: the input it could not
// convert and the real cause, not the output it was writing.
TJobResult OutOfMemory(const TExportJob& Job) {
  TJobResult Result;
  Result.Message = ShownPath(Job.Input) + ": not enough memory to convert it";
  Result.OutOfMemory = true;
  return Result;
}

TJobResult ConvertOnce(const TExportJob& Job, const TOutputFormat& Format, const TDocumentOptions& Given,
                       const TStyleTable& Styles, bool MakeFolders, unsigned Threads, bool& Started) {
  TJobResult Result;
  TSourceText Source;
  // With line ranges, the options with them fitted to this file.
  const bool Ranges = !Given.Lines.empty() || !Given.MarkLines.empty();
  std::optional<TDocumentOptions> Fitted;
  try {
    // The writers go through the text once and need its line table only
    // for the width of the line numbers.
    // Pages are laid out by lines, and an excerpt and marks found by them.
    const TLineTable Table = Given.LineNumbers || Format.Pages || Ranges ? TLineTable::Built : TLineTable::Skipped;
    const TLoadedSource Loaded = LoadSourceAs(ReadablePath(Job.Input), Job.Encoding, TFileKinds::AnyReadable, Table, Threads);
    Source = Loaded.Text.WithSyntax(Job.Syntax)
                 .WithDialect(DialectForPath(Job.Input == "-" ? std::string() : Job.Input, Job.Dialect));
    if (Ranges) {
      Fitted.emplace(Given);
      FitLineRanges(Fitted->Lines, Source.LineCount(), "--lines");
      FitLineRanges(Fitted->MarkLines, Source.LineCount(), "--mark-lines");
    }
    if (const std::string Warning = DecodeWarning(Loaded.Decoding); !Warning.empty())
      Result.Warnings.push_back(ShownPath(Job.Input) + ": " + Warning);
  } catch (const EFileError& E) {
    Result.Message = ShownPath(Job.Input) + ": " + E.Reason();
    return Result;
  } catch (const std::bad_alloc&) {
    return OutOfMemory(Job);
  } catch (const std::exception& E) {
    Result.Message = ShownPath(Job.Input) + ": " + E.what();
    return Result;
  }
  Result.InputBytes = Source.Size();

  const TDocumentOptions& Document = Fitted ? *Fitted : Given;
  const std::string OutputName = Job.Output.empty() ? "standard output" : Job.Output;
  try {
    if (MakeFolders && !Job.Output.empty()) EnsureFolderOf(Job.Output);
    const TFormatRequest Request{Source, Job.Title, Styles, Document};
    if (Format.Pages) {
      WriteOutput(Job.Output, [&](TByteSink& Sink) {
        Started = Started || Job.Output.empty();
        AddWarnings(Result, Job, Format.Pages(Request, Sink));
      });
    } else {
      const std::unique_ptr<TDocumentWriter> Writer = Format.Document(Request);
      WriteOutput(Job.Output, [&](TByteSink& Sink) {
        Started = Started || Job.Output.empty();
        WriteDocument(*Writer, Sink, Threads, Document);
      });
      AddWarnings(Result, Job, Writer->Warnings());
    }
  } catch (const EFileError& E) {
    // A font that cannot be read is named, not the output.
    const bool Font = !E.FileName().empty() && E.FileName() != Job.Output && E.FileName() != OutputName &&
                      Format.Pages && E.FileName().find(".tt") != std::string::npos;
    Result.Message = (Font ? E.FileName() : OutputName) + ": " + E.Reason();
  } catch (const std::bad_alloc&) {
    const std::uint64_t Bytes = Result.InputBytes;
    Result = OutOfMemory(Job);
    Result.InputBytes = Bytes;
  } catch (const std::exception& E) {
    Result.Message = OutputName + ": " + E.what();
  }
  return Result;
}

} // namespace

TJobResult ConvertFile(const TExportJob& Job, const TOutputFormat& Format, const TDocumentOptions& Document,
                       const TStyleTable& Styles, bool MakeFolders, unsigned Threads) {
  // Threads that each need memory of their own for their pieces: fewer of
  // them may fit where all of them did not, down to one. A file output is
  // made anew each time; standard output cannot be taken back once written.
  bool Started = false;
  for (;;) {
    TJobResult Result = ConvertOnce(Job, Format, Document, Styles, MakeFolders, Threads, Started);
    if (!Result.OutOfMemory || Threads <= 1 || Started) return Result;
    Threads /= 2;
  }
}

int RunExporter(int argc, char** argv) {
  std::vector<std::string_view> Args(argv + 1, argv + argc);
  TExportOptions Options;
  try {
    Options = ParseCommandLine(Args, ::isatty(STDIN_FILENO) != 0);
  } catch (const EUsageError& E) {
    return UsageError(E.what());
  }
  if (Options.ShowHelp) return PrintToStdout(HelpText());
  if (Options.ShowVersion) return PrintToStdout(VersionText());

  // Threads for the whole run: a site, the planning of a batch, its jobs,
  // or the pieces of one large document. Fewer when their stacks would
  // not fit in the address space allowed.
  const unsigned Threads = std::max(1u, ThreadsThatFit(Options.Jobs != 0 ? Options.Jobs : UsableCores()));
  TStyleTable Styles;
  TBatchPlan Plan;
  try {
    Styles = LoadExportStyles(Options.SettingsFile, Options.Scheme, argc > 0 ? argv[0] : ProgramName.data());
    if (Options.PrintStyle) {
      TMemorySink Sheet;
      WriteHtmlStyleSheet(Sheet, Styles, Options.Document);
      return PrintToStdout(Sheet.Bytes());
    }
    if (Options.SiteDir) {
      const bool ShowProgress = !Options.Quiet && ::isatty(STDERR_FILENO);
      const TSiteReport Report = WriteSite(Options, Styles, Threads, ShowProgress);
      // What the progress line cannot show: the links it made.
      if (ShowProgress)
        WriteStderr(std::to_string(Report.Pages) + " pages, " + std::to_string(Report.Links) + " links, " +
                    std::to_string(Report.Bytes) + " bytes of source\n");
      return Report.Ok ? 0 : 1;
    }
    if (Options.Format->Structure)
      return WriteStructureExport(Options, Threads, !Options.Quiet && ::isatty(STDERR_FILENO));
    Plan = PlanBatch(Options, Threads);
  } catch (const EUsageError& E) {
    return UsageError(E.what());
  }
  for (const std::string& Error : Plan.Errors) ReportLine(Error);
  bool Ok = Plan.Errors.empty();
  if (Plan.Jobs.empty()) return Ok ? 0 : 1;

  if (Plan.Jobs.size() == 1) {
    const TJobResult Result = ConvertFile(Plan.Jobs.front(), *Options.Format, Options.Document, Styles,
                                          Options.OutputDir.has_value(), Threads);
    for (const std::string& Warning : Result.Warnings) ReportLine(Warning);
    if (!Result.Message.empty()) ReportLine(Result.Message);
    return Ok && Result.Message.empty() ? 0 : 1;
  }

  const auto ThreadCount = static_cast<unsigned>(std::min<std::size_t>(Threads, Plan.Jobs.size()));
  const bool ShowProgress = !Options.Quiet && ::isatty(STDERR_FILENO);
  const bool MakeFolders = Options.OutputDir.has_value();
  Ok = RunJobs(FolderSlices(Plan.Jobs, ThreadCount), ThreadCount, ShowProgress,
               [&](std::size_t Index) {
                 return ConvertFile(Plan.Jobs[Index], *Options.Format, Options.Document, Styles, MakeFolders);
               }) &&
       Ok;
  return Ok ? 0 : 1;
}
