#pragma once
// Turns the PATHs of the command line into a list of conversions: folders are
// searched for Pascal sources, every input gets its output name, and the
// conflicts that would lose data are found before anything is written.

#include <string>
#include <string_view>
#include <vector>

#include "cli/ExportOptions.h"

struct TExportJob {
  std::string Input;   // as named on the command line, or the folder joined with the found path
  std::string Output;  // empty: standard output
  std::string Title;   // HTML page title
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
// output, and an output that is one of the inputs.
TBatchPlan PlanBatch(const TExportOptions& Options);

