#include "export/PieceExport.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/PieceSink.h"
#include "export/PlacedOutput.h"
#include "files/ThreadGroup.h"
#include "tokenizer/Tokenizer.h"

namespace {

// The longest reserved word ("implementation") has 14 bytes.
constexpr std::size_t MaxReservedBytes = 14;

struct TCut {
  std::size_t Begin = 0;
  std::int32_t FirstLine = 0;
};

// Calls Work(Index) for every Index below Count, on up to Threads threads;
// a share no thread can be had for is done by the calling thread.
template <class TWork>
void ForEachIndex(std::size_t Count, unsigned Threads, TWork&& Work) {
  TThreadGroup Workers;
  const std::size_t Each = (Count + Threads - 1) / Threads;
  for (std::size_t From = 0; From < Count; From += Each) {
    const auto Share = [&Work, From, To = std::min(Count, From + Each)] {
      for (std::size_t Index = From; Index < To; ++Index) Work(Index);
    };
    if (!Workers.TryStart(Share)) Share();
  }
}

// Whether Line (a line start, with the text to its end) begins with a
// reserved word in its first column. Such a line ("procedure", "begin",
// "type") is seldom inside a comment or a string, so a piece that starts
// there seldom guesses its state wrong: a tenth of the pieces of the fpc
// sources cut at the first line start did, and were written twice
// (bench/exporter_side_by_side.py --split).
bool StartsWithReservedWord(std::string_view Line) {
  std::size_t Length = 0;
  while (Length < Line.size() && Length <= MaxReservedBytes &&
         IsIdentifierChar(static_cast<unsigned char>(Line[Length])))
    ++Length;
  return Length > 0 && IsReservedWord(Line.substr(0, Length));
}

// Where the pieces begin, the first at 0, each at a line start at or after
// a multiple of PieceBytes, with the index of its first line: the first
// such line that starts with a reserved word within an eighth of a piece,
// else the first line start.
std::vector<TCut> CutAtLines(const TSourceText& Source, std::size_t PieceBytes, unsigned Threads) {
  std::vector<TCut> Cuts{{0, 0}};
  const std::string_view Text(Source.Data(), Source.Size());
  const std::size_t Search = PieceBytes / 8;
  if (Source.HasLineTable()) {
    const TLineSpan* const Spans = Source.Spans();
    const TLineSpan* const End = Spans + Source.LineCount();
    for (std::size_t Target = PieceBytes; Target < Source.Size(); Target += PieceBytes) {
      const TLineSpan* Line =
          std::partition_point(Spans, End, [&](const TLineSpan& Span) { return Span.Start < Target; });
      for (const TLineSpan* Try = Line; Try != End && Try->Start - Target <= Search; ++Try) {
        if (StartsWithReservedWord(Text.substr(Try->Start, Try->Length))) {
          Line = Try;
          break;
        }
      }
      if (Line == End) break;
      if (Line->Start > Cuts.back().Begin) Cuts.push_back({Line->Start, static_cast<std::int32_t>(Line - Spans)});
    }
    return Cuts;
  }
  for (std::size_t Target = PieceBytes; Target < Text.size(); Target += PieceBytes) {
    std::size_t Begin = LineStartFrom(Text, Target);
    for (std::size_t Try = Begin; Try < Text.size() && Try - Target <= Search; Try = LineStartFrom(Text, Try + 1)) {
      if (StartsWithReservedWord(Text.substr(Try))) {
        Begin = Try;
        break;
      }
    }
    if (Begin >= Text.size()) break;
    if (Begin > Cuts.back().Begin) Cuts.push_back({Begin, 0});
  }
  // Each piece's line count, then their sums.
  std::vector<std::size_t> Breaks(Cuts.size() - 1);
  ForEachIndex(Breaks.size(), Threads, [&](std::size_t I) {
    Breaks[I] = CountBreaks(Text.substr(Cuts[I].Begin, Cuts[I + 1].Begin - Cuts[I].Begin));
  });
  for (std::size_t I = 1; I < Cuts.size(); ++I)
    Cuts[I].FirstLine = Cuts[I - 1].FirstLine + static_cast<std::int32_t>(Breaks[I - 1]);
  return Cuts;
}

struct TPiece {
  std::vector<TOutputBlock> Output; // of the last run
  TTokenizer::TCarry Start; // the state that run began in
  TTokenizer::TCarry End;   // and the one it ended in
  bool Written = false; // a run has finished
  bool Busy = false;    // a run is taken or under way, and owns Output
  // Whether the last run stands for a start in CheckedAgainst, once asked.
  bool Checked = false;
  bool Stands = false;
  TTokenizer::TCarry CheckedAgainst;
};

struct TRedo {
  std::size_t Index;
  TTokenizer::TCarry Carry;
};

// A piece whose output goes to Offset of a placed output.
struct TPlace {
  std::size_t Index;
  std::uint64_t Offset;
};

// The pieces of one document, the threads that write them and the order in
// which they go out. Workers take, in this order of need, a piece to write
// again (the sink may be waiting for it), a piece to copy to its place
// (which frees its blocks for new pieces), and the next piece, at most
// Ahead of those whose output has gone and while their output held is
// within PiecesAheadBytes. The caller's thread checks each
// finished piece's starting state against what the piece before ends in
// and sends the pieces in order.
class TPieceScheduler {
public:
  TPieceScheduler(const TDocumentWriter& Document, unsigned Threads, std::size_t PieceBytes)
      : FDocument(Document), FSource(Document.Source()), FThreads(std::max(Threads, 1u)),
        FCuts(CutAtLines(FSource, std::max<std::size_t>(PieceBytes, 1), FThreads)), FCount(FCuts.size()),
        FWhole(FSource), FGuesses(FCount, FWhole.Carry()), FPieces(FCount), FAhead(2 * std::size_t{FThreads}),
        FOutputAhead(PiecesAheadBytes(FThreads, PieceBytes)) {
    // Each piece is first written from a guess of the state its first line
    // starts in: how the text starts, in the dialect that the directives
    // before the piece leave (found without tokenizing, in parallel).
    if (FSource.Syntax() == TSyntax::Modern && FCount > 1) {
      std::vector<TDialectChanges> Changes(FCount - 1);
      ForEachIndex(Changes.size(), FThreads, [&](std::size_t I) {
        Changes[I] = TDialectChanges::Of(
            std::string_view(FSource.Data() + FCuts[I].Begin, FCuts[I + 1].Begin - FCuts[I].Begin));
      });
      for (std::size_t I = 1; I < FCount; ++I) FGuesses[I].Dialect = Changes[I - 1].AppliedTo(FGuesses[I - 1].Dialect);
    }
  }

  // The document to Sink: its head, its body in order, to the sink or,
  // where the sink is a TPlaceable that can, to its places in it, and its
  // tail. Throws what a worker or the sink threw; the threads are gone when
  // it returns or throws.
  void Run(TByteSink& Sink) {
    std::uint64_t PlacedBytes = 0;
    {
      TThreadGroup Workers;
      // Destroyed before the workers, whom it releases: on any way out of
      // this block they stop taking pieces and are joined.
      struct TRelease {
        TPieceScheduler& Scheduler;
        ~TRelease() {
          const std::lock_guard Guard(Scheduler.FLock);
          Scheduler.FStop = true;
          Scheduler.FChanged.notify_all();
        }
      };
      // The workers are started before anything goes to the sink, so that
      // when not one can be had the document is written whole instead.
      const unsigned Wanted = static_cast<unsigned>(std::min<std::size_t>(FThreads, FCount));
      for (unsigned I = 0; I < Wanted && Workers.TryStart([this] { Work(); }); ++I) {
      }
      const TRelease Release{*this};
      if (Workers.Size() == 0) {
        WriteWhole(FDocument, Sink);
        return;
      }
      FDocument.Head(Sink);
      Sink.Flush();
      // Asked with nothing pending, so that its offsets count from here;
      // set before the first place is handed out.
      auto* const Placeable = dynamic_cast<TPlaceable*>(&Sink);
      FPlaced = Placeable ? Placeable->Placement() : nullptr;

      // What the line before the first unsent piece really carries into it.
      TTokenizer::TCarry Carry = FWhole.Carry();
      std::unique_lock Guard(FLock);
      while (FSent < FCount) {
        if (FFailure) std::rethrow_exception(FFailure);
        RedoAhead(Carry);
        TPiece& First = FPieces[FSent];
        if (!First.Written || First.Busy || !Stands(FSent, Carry)) {
          FChanged.wait(Guard);
          continue;
        }
        Carry = First.End;
        Guard.unlock();
        if (FPlaced) {
          std::uint64_t Size = 0;
          for (const TOutputBlock& Block : First.Output) Size += Block.Size;
          FPlaced->Reserve(PlacedBytes, Size);
          Guard.lock();
          FPlaces.push_back({FSent, PlacedBytes});
          PlacedBytes += Size;
        } else {
          TPieceSink::Send(First.Output, FPool, Sink);
          Guard.lock();
          ++FReleased;
        }
        ++FSent;
        FChanged.notify_all();
      }
      FChanged.wait(Guard, [&] { return FReleased == FCount || FFailure; });
      if (FFailure) std::rethrow_exception(FFailure);
    }
    if (FPlaced) FPlaced->Finish(PlacedBytes);
    FDocument.Tail(Sink);
    Sink.Flush();
  }

private:
  // Each finished piece after the first unsent one is checked against what
  // the piece before ends in, as far as they are finished; one that began
  // from another state is written again from that one at once, before the
  // sink comes to it. The pieces before may change their minds when
  // written again themselves, and then it is written once more. Under the
  // lock.
  void RedoAhead(TTokenizer::TCarry Before) {
    for (std::size_t Index = FSent; Index < FCount; ++Index) {
      TPiece& Piece = FPieces[Index];
      if (!Piece.Written || Piece.Busy) break;
      if (!Stands(Index, Before)) {
        Piece.Busy = true;
        FRedos.push_back({Index, Before});
        FChanged.notify_all();
        break;
      }
      Before = Piece.End;
    }
  }

  void Work() {
    std::unique_lock Guard(FLock);
    for (;;) {
      FChanged.wait(Guard, [&] {
        return FStop || !FRedos.empty() || !FPlaces.empty() || (FNext < FCount && MayBeginAnother());
      });
      if (FStop) return;
      try {
        if (FRedos.empty() && !FPlaces.empty()) {
          const TPlace Place = FPlaces.front();
          FPlaces.erase(FPlaces.begin());
          Guard.unlock();
          PlacePiece(Place);
          Guard.lock();
          ++FReleased;
          FChanged.notify_all();
          continue;
        }
        std::size_t Index;
        TTokenizer::TCarry Carry;
        if (FRedos.empty()) Carry = FGuesses[FNext];
        if (!FRedos.empty()) {
          Index = FRedos.front().Index;
          Carry = FRedos.front().Carry;
          FRedos.erase(FRedos.begin());
        } else {
          Index = FNext++;
          FPieces[Index].Busy = true;
        }
        TPiece& Piece = FPieces[Index];
        Guard.unlock();
        WritePiece(Index, Carry, Piece);
        Guard.lock();
        Piece.Written = true;
        Piece.Busy = false;
        FChanged.notify_all();
      } catch (...) {
        if (!Guard.owns_lock()) Guard.lock();
        if (!FFailure) FFailure = std::current_exception();
        FStop = true;
        FChanged.notify_all();
        return;
      }
    }
  }

  // Whether a worker may begin the next piece: while no piece holds output
  // (so that the document always goes on), or the pieces ahead are few and
  // hold little enough. Under the lock.
  bool MayBeginAnother() {
    if (FNext == FReleased) return true;
    return FNext < FReleased + FAhead && FPool.BytesOut() < FOutputAhead;
  }

  // Writes the piece at Index from Carry. The caller owns Piece.
  void WritePiece(std::size_t Index, TTokenizer::TCarry Carry, TPiece& Piece) {
    const std::size_t Begin = FCuts[Index].Begin;
    const std::size_t End = Index + 1 < FCount ? FCuts[Index + 1].Begin : FSource.Size();
    TDocumentPiece Stretch{TTokenizer(FWhole, Begin, End, FCuts[Index].FirstLine, Carry),
                           std::string_view(FSource.Data() + Begin, End - Begin), FCuts[Index].FirstLine,
                           Index == 0, Index + 1 == FCount};
    for (TOutputBlock& Block : Piece.Output) FPool.Give(Block.Bytes);
    Piece.Output.clear();
    TPieceSink Out(FPool, Piece.Output);
    FDocument.Body(Out, Stretch);
    Out.Flush();
    Piece.Start = Carry;
    Piece.End = Stretch.Tokens.Carry();
    Piece.Checked = false;
  }

  // Whether the piece at Index, written from its Start, stands for one
  // written from Truth: the two readings agree by the end of its first few
  // lines. Under the lock.
  bool Stands(std::size_t Index, const TTokenizer::TCarry& Truth) {
    constexpr std::int32_t SettleLines = 8;
    TPiece& Piece = FPieces[Index];
    if (Piece.Start == Truth) return true;
    if (Piece.Checked && Piece.CheckedAgainst == Truth) return Piece.Stands;
    const std::size_t End = Index + 1 < FCount ? FCuts[Index + 1].Begin : FSource.Size();
    Piece.Checked = true;
    Piece.CheckedAgainst = Truth;
    Piece.Stands = FWhole.SameFrom(FCuts[Index].Begin, End, FCuts[Index].FirstLine, Piece.Start, Truth, SettleLines);
    return Piece.Stands;
  }

  // Copies a piece to its place and gives its blocks back. The caller owns
  // the piece.
  void PlacePiece(const TPlace& Place) {
    TPiece& Piece = FPieces[Place.Index];
    std::vector<std::string_view> Parts;
    Parts.reserve(Piece.Output.size());
    for (const TOutputBlock& Block : Piece.Output) Parts.emplace_back(Block.Bytes, Block.Size);
    FPlaced->Place(Place.Offset, Parts);
    for (TOutputBlock& Block : Piece.Output) FPool.Give(Block.Bytes);
    Piece.Output.clear();
  }

  const TDocumentWriter& FDocument;
  const TSourceText& FSource;
  const unsigned FThreads;
  const std::vector<TCut> FCuts;
  const std::size_t FCount;
  // Read by the rules of the whole text, which decides its character set
  // once for every piece.
  const TTokenizer FWhole;
  // The state each piece is first written from.
  std::vector<TTokenizer::TCarry> FGuesses;
  TBlockPool FPool;
  TPlacedOutput* FPlaced = nullptr;

  std::vector<TPiece> FPieces;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::size_t FNext = 0;     // the first piece no worker has taken
  std::size_t FSent = 0;     // the pieces whose place in the output is settled
  std::size_t FReleased = 0; // the pieces whose output has gone
  std::vector<TRedo> FRedos;
  std::vector<TPlace> FPlaces;
  bool FStop = false;
  std::exception_ptr FFailure;
  const std::size_t FAhead;
  const std::size_t FOutputAhead; // bytes
};

} // namespace

void WriteInPieces(const TDocumentWriter& Document, TByteSink& Sink, unsigned Threads, std::size_t PieceBytes) {
  TPieceScheduler(Document, Threads, PieceBytes).Run(Sink);
}
