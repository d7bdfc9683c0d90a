#pragma once
// tintwell-export --site DIR PATH...: a browsable site of sources written
// into DIR (export/SiteMap.h, export/SitePages.h).
//
// The PATHs are walked as -d walks them: a folder's sources keep their
// place below it, a file named alone goes to the top. All the site's paths,
// and so every link's target, are known before the first page is written;
// the pages are then written in parallel, the folder indexes after them
// with every file's size and line count. The top crumb of every page is the
// name of DIR.

#include <cstdint>

#include "cli/ExportOptions.h"
#include "styles/TokenStyles.h"

struct TSiteReport {
  bool Ok = true;              // false when a file could not be read or a page not written
  std::uint64_t Pages = 0;     // source pages written, those of unreadable files included
  std::uint64_t Links = 0;     // links from uses clauses and include directives
  std::uint64_t Bytes = 0;     // source bytes read
};

// Options.SiteDir is set. Throws EUsageError, before anything is written,
// when DIR lies inside one of the folders given, two PATHs would give one
// page, or a tree has a folder where the site writes a file. A link in a
// tree to a file outside all the PATHs is left out and reported as skipped
// unless Options.FollowLinks; the exit status does not change for it. Files that cannot be read get a page and an index row saying so and
// are reported on standard error, as are folders that cannot be searched
// and pages that cannot be written; the rest of the site is written all
// the same.
TSiteReport WriteSite(const TExportOptions& Options, const TStyleTable& Styles, unsigned ThreadCount,
                      bool ShowProgress);
