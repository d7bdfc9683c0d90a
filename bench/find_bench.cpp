// One find-in-files run over a folder, as the window's search makes it,
// for bench/find_side_by_side.sh to time against ripgrep. Prints the files
// with a match and the matching lines, then per file "COUNT PATH" with
// --counts (as `rg -c` prints them, for comparing the two).
//
//   find_bench [-s] [-i] [-w] [-e] [--threads N] [--counts] QUERY FOLDER
//
// -s match case (the default folds it, -i says so again), -w whole words,
// -e QUERY is a regular expression. The threads default to the usable
// cores.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "search/FolderSearch.h"

int main(int Argc, char** Argv) {
  TFindQuery Query;
  TSearchOptions Options;
  Options.Threads = std::max(1u, std::thread::hardware_concurrency());
  bool Counts = false;
  std::vector<std::string> Positional;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    if (Arg == "-s") Query.MatchCase = true;
    else if (Arg == "-i") Query.MatchCase = false;
    else if (Arg == "-w") Query.WholeWords = true;
    else if (Arg == "-e") Query.Regex = true;
    else if (Arg == "--counts") Counts = true;
    else if (Arg == "--threads" && I + 1 < Argc) Options.Threads = static_cast<unsigned>(std::stoul(Argv[++I]));
    else Positional.push_back(Arg);
  }
  if (Positional.size() != 2) {
    std::fprintf(stderr, "usage: find_bench [-s] [-i] [-w] [-e] [--threads N] [--counts] QUERY FOLDER\n");
    return 2;
  }
  try {
    const TLineFinder Finder(TFindQuery{Positional[0], Query.MatchCase, Query.WholeWords, Query.Regex});
    std::atomic<bool> Stop{false};
    std::string Listing;
    const auto Start = std::chrono::steady_clock::now();
    const TSearchTotals Totals = SearchFolder(Positional[1], Finder, Options, Stop, [&](TFileMatches&& File) {
      if (!File.Error.empty()) std::fprintf(stderr, "find_bench: %s\n", File.Error.c_str());
      if (Counts && !File.Lines.empty()) Listing += File.Path + ":" + std::to_string(File.Lines.size()) + "\n";
    });
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::fputs(Listing.c_str(), stdout);
    std::fprintf(Counts ? stderr : stdout, "files %zu matched %zu lines %zu binary %zu failed %zu MB %.1f in %.1f ms\n",
                 Totals.Files, Totals.FilesMatched, Totals.Lines, Totals.Binary, Totals.Failed,
                 static_cast<double>(Totals.Bytes) / 1e6, Seconds * 1e3);
  } catch (const EQueryError& Error) {
    std::fprintf(stderr, "find_bench: %s\n", Error.what());
    return 2;
  }
  return 0;
}
