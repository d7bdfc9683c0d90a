#pragma once
// tintwell-export -f tags and -f outline: the declarations of the PATHs
// (tokenizer/UnitStructure.h) as a tags file (export/TagsExport.h) or an
// outline document (export/OutlineExport.h).
//
// Without -d, all the PATHs, folders walked as -d walks them, go into one
// output: -o FILE, or standard output. The files a tags file names are
// relative to the tags file's folder (to the current folder on standard
// output), as editors resolve them. With -d, each source gets its own
// output, named and placed as the other formats' are, naming the source
// relative to it.

#include "cli/ExportOptions.h"

// How a tags file and an outline gather the declarations, for their rows in
// cli/OutputFormats.cpp.
struct TStructureFormat;
extern const TStructureFormat TagsStructure;
extern const TStructureFormat OutlineStructure;

// Options.Format is one of them. Returns the exit status; reports every
// file that cannot be read and every folder that cannot be searched, and
// writes the rest all the same; when not one source could be read, the
// one output is not written at all, so that an earlier one stays. Throws EUsageError for a plan that cannot
// be carried out (as PlanBatch does, and for an output that is one of the
// inputs).
int WriteStructureExport(const TExportOptions& Options, unsigned Threads, bool ShowProgress);
