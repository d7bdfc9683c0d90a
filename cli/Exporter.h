#pragma once
// The whole of tintwell-export: parse the command line, load the styles, plan
// the batch, convert in parallel, report. Returns the exit status: 0 when
// every file was converted, 1 when any failed, 2 for a usage error.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/BatchPlan.h"
#include "cli/ExportOptions.h"
#include "cli/JobRunner.h"
#include "styles/TokenStyles.h"

int RunExporter(int argc, char** argv);

// One input to one output. Never throws: failures come back as the message.
// MakeFolders: create the output's missing folders first (for -d). Threads:
// how many may write a large document's pieces.
TJobResult ConvertFile(const TExportJob& Job, const TOutputFormat& Format, const TDocumentOptions& Document,
                       const TStyleTable& Styles, bool MakeFolders, unsigned Threads = 1);
