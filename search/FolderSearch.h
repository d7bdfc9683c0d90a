#pragma once
// Find in files: a query over every file of a folder tree (or a list of
// files), on many threads, with the results handed over in the files'
// order while the search runs. Plain C++, no Qt.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "files/BinaryFile.h"
#include "files/FolderWalk.h"
#include "search/LineFinder.h"

struct TFileMatches {
  std::string Path;     // as the walk named it: the folder joined with Relative
  std::string Relative; // below the folder searched
  std::vector<TLineMatch> Lines;
  // Why the file could not be searched, or what of it was not ("PATH: REASON"
  // for a file, a folder's walk error as it stands); empty when all went well.
  std::string Error;
};

struct TSearchTotals {
  std::size_t Files = 0;        // searched through (binary ones not counted)
  std::size_t FilesMatched = 0;
  std::size_t Lines = 0;        // lines with a match
  std::size_t Binary = 0;       // passed by as binary
  std::size_t Failed = 0;       // could not be read, and folders that could not be walked
  std::size_t Bytes = 0;        // read
  bool Stopped = false;         // Stop was set before the end
  bool Limited = false;         // ended early, the line limit reached
};

struct TSearchOptions {
  unsigned Threads = 1;     // at least one
  bool PascalOnly = false;  // only names with a Pascal source or form extension
  // Once this many matching lines are handed over (the file that reaches
  // it whole), the search ends as if stopped, with Limited set; 0: no limit.
  std::size_t LineLimit = 0;
};

// Takes each file that matched or failed, in the order of the files; never
// called by two threads at once, but not always by the same one, and not
// on the caller's thread only. It must not throw.
using TMatchSink = std::function<void(TFileMatches&&)>;

// The stack of each search thread: room for a regular expression over a
// line of RegexLineLimit bytes.
inline constexpr std::size_t SearchStackBytes = std::size_t{64} << 20;

// Searches Files; a file that LooksBinary is passed by. Stop is read
// between files: once it is set, each thread ends with the file it is on,
// the files not begun are not searched, nothing more is handed over and
// Stopped is set. A file that cannot be read is reported to Sink with its
// Error and the search goes on.
TSearchTotals SearchFiles(const std::vector<TFoundSource>& Files, const TLineFinder& Finder,
                          const TSearchOptions& Options, const std::atomic<bool>& Stop, const TMatchSink& Sink);

// Walks Folder (hidden names passed by, links to folders not followed,
// files depth first in name order) and searches its files. A folder that
// cannot be walked is reported first, as a TFileMatches whose Error names
// it.
TSearchTotals SearchFolder(const std::string& Folder, const TLineFinder& Finder, const TSearchOptions& Options,
                           const std::atomic<bool>& Stop, const TMatchSink& Sink);
