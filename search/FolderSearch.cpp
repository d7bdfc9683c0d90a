#include "search/FolderSearch.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <pthread.h>

#include "files/FileError.h"
#include "files/Names.h"
#include "files/ReadFile.h"

namespace {

// One file's outcome, kept until every file before it is handed over.
struct TSlot {
  bool Done = false;
  bool Report = false;
  TFileMatches Matches;
};

// A worker's counts into the search's.
void AddCounts(TSearchTotals& Totals, const TSearchTotals& Counts) {
  Totals.Files += Counts.Files;
  Totals.FilesMatched += Counts.FilesMatched;
  Totals.Lines += Counts.Lines;
  Totals.Binary += Counts.Binary;
  Totals.Failed += Counts.Failed;
  Totals.Bytes += Counts.Bytes;
}

// Searches one file into Slot: read, passed by as binary, or its lines
// found. Large files go through Chunks a piece at a time.
void SearchOne(const TFoundSource& File, const TLineFinder& Finder, TLineChunks& Chunks, TSlot& Slot,
               TSearchTotals& Counts) {
  Slot.Matches.Path = File.Input;
  Slot.Matches.Relative = File.Relative;
  std::string Note;
  try {
    Chunks.Open(File.Input, TFileKinds::RegularOnly, SourceSizeLimit);
    std::size_t Line = 1;
    bool First = true;
    for (std::string_view Piece; !(Piece = Chunks.Next()).empty(); First = false) {
      Counts.Bytes += Piece.size();
      if (First && LooksBinary(Piece)) {
        ++Counts.Binary;
        Slot.Matches.Lines.clear();
        Chunks.Close();
        return;
      }
      Finder.FindLines(Piece, Slot.Matches.Lines, Note, Line);
      Line += CountLineBreaks(Piece.data(), Piece.size());
    }
    Chunks.Close();
  } catch (const EFileError& Error) {
    Chunks.Close();
    // What was found before a read failed is kept with the reason.
    Slot.Matches.Error = File.Input + ": " + Error.Reason();
    Slot.Report = true;
    ++Counts.Failed;
    return;
  }
  ++Counts.Files;
  if (!Note.empty()) Slot.Matches.Error = File.Input + ": " + Note;
  if (!Slot.Matches.Lines.empty()) {
    ++Counts.FilesMatched;
    Counts.Lines += Slot.Matches.Lines.size();
  }
  Slot.Report = !Slot.Matches.Lines.empty() || !Slot.Matches.Error.empty();
}

// Runs Work on Count threads of StackBytes of stack each and waits for
// them; on the caller's thread alone when threads cannot be made.
// std::regex matches by recursion, about a frame per character of a line,
// and overran the usual 8 MiB of a thread on lines of 16 KiB.
void RunThreads(unsigned Count, std::size_t StackBytes, const std::function<void()>& Work) {
  pthread_attr_t Attributes;
  pthread_attr_init(&Attributes);
  pthread_attr_setstacksize(&Attributes, StackBytes);
  std::vector<pthread_t> Threads;
  const auto Run = [](void* Argument) -> void* {
    (*static_cast<const std::function<void()>*>(Argument))();
    return nullptr;
  };
  for (unsigned I = 0; I < Count; ++I) {
    pthread_t Thread;
    if (pthread_create(&Thread, &Attributes, Run, const_cast<std::function<void()>*>(&Work)) != 0) break;
    Threads.push_back(Thread);
  }
  pthread_attr_destroy(&Attributes);
  if (Threads.empty()) Work();
  for (const pthread_t Thread : Threads) pthread_join(Thread, nullptr);
}

} // namespace

TSearchTotals SearchFiles(const std::vector<TFoundSource>& Files, const TLineFinder& Finder,
                          const TSearchOptions& Options, const std::atomic<bool>& Stop, const TMatchSink& Sink) {
  std::vector<TSlot> Slots(Files.size());
  std::mutex Lock; // over Slots' Done, Reported and the hand-over
  std::size_t Reported = 0;
  std::atomic<std::size_t> Next{0};
  std::size_t LinesHanded = 0; // under Lock
  std::atomic<bool> Enough{false}; // LineLimit lines handed over
  const auto Ended = [&] { return Stop.load(std::memory_order_relaxed) || Enough.load(std::memory_order_relaxed); };
  TSearchTotals Totals;
  const auto Work = [&] {
    TSearchTotals Counts;
    TLineChunks Chunks;
    for (std::size_t Index; !Ended() && (Index = Next.fetch_add(1)) < Files.size();) {
      SearchOne(Files[Index], Finder, Chunks, Slots[Index], Counts);
      const std::lock_guard Guard(Lock);
      Slots[Index].Done = true;
      // Whoever completes the next file in order hands over every file
      // ready after it; nothing more once stopped.
      for (; Reported < Slots.size() && Slots[Reported].Done && !Ended(); ++Reported) {
        TSlot& Ready = Slots[Reported];
        LinesHanded += Ready.Matches.Lines.size();
        if (Ready.Report) Sink(std::move(Ready.Matches));
        Ready.Matches = TFileMatches();
        if (Options.LineLimit != 0 && LinesHanded >= Options.LineLimit) Enough = true;
      }
    }
    const std::lock_guard Guard(Lock);
    AddCounts(Totals, Counts);
  };
  RunThreads(std::max(1u, std::min<unsigned>(Options.Threads, static_cast<unsigned>(Files.size()))),
             SearchStackBytes, Work);
  Totals.Stopped = Reported < Slots.size() && !Enough;
  Totals.Limited = Reported < Slots.size() && Enough;
  return Totals;
}

TSearchTotals SearchFolder(const std::string& Folder, const TLineFinder& Finder, const TSearchOptions& Options,
                           const std::atomic<bool>& Stop, const TMatchSink& Sink) {
  TWalkRules Rules;
  Rules.SkipHidden = true;
  if (Options.PascalOnly) Rules.Wanted = [](std::string_view Name) { return IsSourceName(Name); };
  std::vector<std::string> Errors;
  const std::vector<TFoundSource> Files = WalkFolder(Folder, Rules, Errors, std::max(1u, Options.Threads));
  for (std::string& Error : Errors) {
    TFileMatches Failed;
    Failed.Error = std::move(Error);
    Sink(std::move(Failed));
  }
  TSearchTotals Totals = SearchFiles(Files, Finder, Options, Stop, Sink);
  Totals.Failed += Errors.size();
  return Totals;
}
