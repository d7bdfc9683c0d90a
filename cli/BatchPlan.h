#pragma once
// Turns the PATHs of the command line into a list of conversions: folders are
// searched for Pascal sources and forms, every input gets its output name,
// and the conflicts that would lose data are found before anything is
// written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ExportOptions.h"
#include "files/FolderWalk.h"
#include "files/SameFile.h"

struct TExportJob {
  std::string Input;   // as named on the command line ("-": standard input), or the folder joined with the found path
  std::string Output;  // empty: standard output
  std::string Title;   // HTML page title
  TSyntax Syntax = TSyntax::Classic; // the rules the input is read by
  const TSourceEncoding* Encoding = nullptr; // what it is in, when it has no byte order mark; null: not named
  TDialectChoice Dialect = TDialectChoice::Auto; // and the modern rules' dialect, by the input's name
  // The input's size when the batch was planned, 0 when not known; it only
  // decides the order in which threads take the work.
  std::uint64_t PlannedBytes = 0;
};

struct TBatchPlan {
  std::vector<TExportJob> Jobs;
  // "PATH: REASON" for folders that could not be searched; the rest of the
  // batch still runs, and the exit status reports the failure.
  std::vector<std::string> Errors;
};

// In the order of the command line; each folder's files sorted by name, so
// the order (and the order of messages) does not depend on the file system.
// Throws EUsageError for a folder given without -d, two inputs with the same
// output (suggesting --keep-extension where that would tell them apart), and
// an output that is one of the inputs. Standard input is titled "stdin" and,
// with -d, written as "stdin" with the format's extension. With -d, every
// job's PlannedBytes is looked up.
// Threads: how many may search folders and look files up at once.
TBatchPlan PlanBatch(const TExportOptions& Options, unsigned Threads = 1);

// A PATH of "-" names standard input.
bool IsStandardInput(std::string_view Path);
// Where an input's bytes are read from: the standard input's device for "-",
// else Path itself.
std::string ReadablePath(const std::string& Path);
// An input as messages name it: "standard input" for "-", else Path.
std::string ShownPath(const std::string& Path);

// The Pascal sources below Folder, with the forms unless Forms is false, as
// -d finds them (WalkFolder), each looked up. The declarations of tags and
// outline come from Pascal alone.
std::vector<TFoundSource> FindSources(const std::string& Folder, std::vector<std::string>& Errors,
                                      unsigned Threads = 1, bool Forms = true);
