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

#include "export/PlacedOutput.h"
#include "files/HugePages.h"
#include "files/ThreadGroup.h"
#include "tokenizer/DelphiParse.h"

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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

// Blocks of a sink's size that pieces' outputs are gathered in. A block goes
// back to the pool once the sink has its bytes, so that after the first
// pieces no output costs a page fault: fresh memory for every piece took a
// third of a -j 8 conversion in page faults (bench/exporter_side_by_side.py
// --split).
//
// Kernel: the blocks are cut from huge-page slabs, measured the same way.
// The pieces ahead of the sink hold their whole output, five times a
// piece's text in a token listing; filled for the first time in 4 KiB
// pages, the blocks of a -j 8 listing of 200 MB to /dev/null cost 70,000
// page faults and twice the system time (200 against 90 ms; 113 against
// 83 ms of wall time).
class TBlockPool {
public:
  TBlockPool() = default;
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;
  ~TBlockPool() {
    for (char* const Slab : FSlabs) UnmapHugePages(Slab, SlabBytes);
  }

  char* Take() {
    const std::lock_guard Guard(FLock);
    if (!FFree.empty()) {
      char* const Block = FFree.back();
      FFree.pop_back();
      return Block;
    }
    if (FCut == FSlabEnd) {
      char* const Slab = SlabsWanted ? MapHugePages(SlabBytes) : nullptr;
      if (Slab == nullptr) {
        FFree.reserve(FMade + 1);
        FOwned.push_back(std::make_unique_for_overwrite<char[]>(TByteSink::BlockSize));
        ++FMade;
        return FOwned.back().get();
      }
      try {
        FFree.reserve(FMade + SlabBlocks);
        FSlabs.push_back(Slab);
      } catch (...) {
        UnmapHugePages(Slab, SlabBytes);
        throw;
      }
      FMade += SlabBlocks;
      FCut = Slab;
      FSlabEnd = Slab + SlabBytes;
    }
    char* const Block = FCut;
    FCut += TByteSink::BlockSize;
    return Block;
  }
  // Never fails, since room for every block made was reserved: a piece's
  // sink gives its block back in its destructor.
  void Give(char* Block) noexcept {
    if (Block == nullptr) return;
    const std::lock_guard Guard(FLock);
    FFree.push_back(Block);
  }

private:
  static constexpr std::size_t SlabBytes = 4 * HugePageBytes;
  // Under AddressSanitizer every block is an allocation of its own, so that
  // a writer running past its block's end is caught there.
  static constexpr bool SlabsWanted = !AddressSanitizer;
  static constexpr std::size_t SlabBlocks = SlabBytes / TByteSink::BlockSize;
  static_assert(SlabBytes % TByteSink::BlockSize == 0);

  std::mutex FLock;
  std::vector<char*> FFree;
  std::vector<char*> FSlabs;
  char* FCut = nullptr; // the slab's next block
  char* FSlabEnd = nullptr;
  std::vector<std::unique_ptr<char[]>> FOwned; // where no slab could be mapped
  std::size_t FMade = 0; // blocks, all of which FFree has room for
};

struct TBlock {
  char* Bytes; // the pool's
  std::size_t Size = 0;
};

// A piece's output as a chain of pool blocks. The writer fills them in
// place: copying each into a pool block cost a tenth of the threads' time
// in a -j 8 token listing (bench/exporter_side_by_side.py --split).
class TPieceSink final : public TByteSink {
public:
  TPieceSink(TBlockPool& Pool, std::vector<TBlock>& Blocks) : TByteSink(Pool.Take()), FPool(Pool), FBlocks(Blocks) {}
  ~TPieceSink() override { FPool.Give(TradeBlock(nullptr)); }

protected:
  void Deliver(std::string_view Bytes) override {
    if (Bytes.data() == Block()) {
      FBlocks.push_back({TradeBlock(FPool.Take()), Bytes.size()});
      return;
    }
    while (!Bytes.empty()) {
      if (FBlocks.empty() || FBlocks.back().Size == BlockSize) FBlocks.push_back({FPool.Take(), 0});
      TBlock& Last = FBlocks.back();
      const std::size_t Taken = std::min(Bytes.size(), BlockSize - Last.Size);
      std::memcpy(Last.Bytes + Last.Size, Bytes.data(), Taken);
      Last.Size += Taken;
      Bytes.remove_prefix(Taken);
    }
  }

private:
  TBlockPool& FPool;
  std::vector<TBlock>& FBlocks;
};

struct TPiece {
  std::vector<TBlock> Output; // of the last run
  TDelphiParser::TCarry Start; // the state that run began in
  TDelphiParser::TCarry End;   // and the one it ended in
  bool Written = false; // a run has finished
  bool Busy = false;    // a run is taken or under way, and owns Output
  // Whether the last run stands for a start in CheckedAgainst, once asked.
  bool Checked = false;
  bool Stands = false;
  TDelphiParser::TCarry CheckedAgainst;
};

struct TRedo {
  std::size_t Index;
  TDelphiParser::TCarry Carry;
};

// A piece whose output goes to Offset of a placed output.
struct TPlace {
  std::size_t Index;
  std::uint64_t Offset;
};

} // namespace

void WriteInPieces(const TDocumentWriter& Document, TByteSink& Sink, unsigned Threads, std::size_t PieceBytes) {
  const TSourceText& Source = Document.Source();
  Threads = std::max(Threads, 1u);
  const std::vector<TCut> Cuts = CutAtLines(Source, std::max<std::size_t>(PieceBytes, 1), Threads);
  const std::size_t Count = Cuts.size();
  // Read by the rules of the whole text, which decides its character set
  // once for every piece.
  const TDelphiParser Whole(Source);
  std::vector<TPiece> Pieces(Count);
  // Each piece is first written from a guess of the state its first line
  // starts in: how the text starts, in the dialect that the directives
  // before the piece leave (found without tokenizing, in parallel).
  std::vector<TDelphiParser::TCarry> Guesses(Count, Whole.Carry());
  if (Source.Syntax() == TSyntax::Modern && Count > 1) {
    std::vector<TDialectChanges> Changes(Count - 1);
    ForEachIndex(Changes.size(), Threads, [&](std::size_t I) {
      Changes[I] = TDialectChanges::Of(std::string_view(Source.Data() + Cuts[I].Begin, Cuts[I + 1].Begin - Cuts[I].Begin));
    });
    for (std::size_t I = 1; I < Count; ++I) Guesses[I].Dialect = Changes[I - 1].AppliedTo(Guesses[I - 1].Dialect);
  }
  // A piece written from another state than the true one stands when the
  // two readings agree by the end of its first few lines.
  constexpr std::int32_t SettleLines = 8;
  const auto Stands = [&](std::size_t Index, const TDelphiParser::TCarry& Truth) {
    TPiece& Piece = Pieces[Index];
    if (Piece.Start == Truth) return true;
    if (Piece.Checked && Piece.CheckedAgainst == Truth) return Piece.Stands;
    const std::size_t End = Index + 1 < Count ? Cuts[Index + 1].Begin : Source.Size();
    Piece.Checked = true;
    Piece.CheckedAgainst = Truth;
    Piece.Stands = Whole.SameFrom(Cuts[Index].Begin, End, Cuts[Index].FirstLine, Piece.Start, Truth, SettleLines);
    return Piece.Stands;
  };
  TBlockPool Pool;

  // Writes the piece at Index from Carry. The caller owns Piece.
  const auto WritePiece = [&](std::size_t Index, TDelphiParser::TCarry Carry, TPiece& Piece) {
    const std::size_t Begin = Cuts[Index].Begin;
    const std::size_t End = Index + 1 < Count ? Cuts[Index + 1].Begin : Source.Size();
    TDocumentPiece Stretch{TDelphiParser(Whole, Begin, End, Cuts[Index].FirstLine, Carry),
                           std::string_view(Source.Data() + Begin, End - Begin), Cuts[Index].FirstLine,
                           Index == 0, Index + 1 == Count};
    for (TBlock& Block : Piece.Output) Pool.Give(Block.Bytes);
    Piece.Output.clear();
    TPieceSink Out(Pool, Piece.Output);
    Document.Body(Out, Stretch);
    Out.Flush();
    Piece.Start = Carry;
    Piece.End = Stretch.Tokens.Carry();
    Piece.Checked = false;
  };

  std::mutex Lock;
  std::condition_variable Changed;
  std::size_t Next = 0;     // the first piece no worker has taken
  std::size_t Sent = 0;     // the pieces whose place in the output is settled
  std::size_t Released = 0; // the pieces whose output has gone
  std::vector<TRedo> Redos;
  std::vector<TPlace> Places;
  bool Stop = false;
  std::exception_ptr Failure;
  const std::size_t Ahead = 2 * std::size_t{Threads};

  TPlacedOutput* Placed = nullptr; // set before the first place is handed out

  // Copies a piece to its place and gives its blocks back. The caller owns Piece.
  const auto PlacePiece = [&](const TPlace& Place) {
    TPiece& Piece = Pieces[Place.Index];
    std::vector<std::string_view> Parts;
    Parts.reserve(Piece.Output.size());
    for (const TBlock& Block : Piece.Output) Parts.emplace_back(Block.Bytes, Block.Size);
    Placed->Place(Place.Offset, Parts);
    for (TBlock& Block : Piece.Output) Pool.Give(Block.Bytes);
    Piece.Output.clear();
  };

  // Pieces written again come first: the sink may be waiting for one; then
  // the copies, which free their blocks for new pieces.
  const auto Work = [&] {
    std::unique_lock Guard(Lock);
    for (;;) {
      Changed.wait(Guard, [&] {
        return Stop || !Redos.empty() || !Places.empty() || (Next < Count && Next < Released + Ahead);
      });
      if (Stop) return;
      try {
        if (Redos.empty() && !Places.empty()) {
          const TPlace Place = Places.front();
          Places.erase(Places.begin());
          Guard.unlock();
          PlacePiece(Place);
          Guard.lock();
          ++Released;
          Changed.notify_all();
          continue;
        }
        std::size_t Index;
        TDelphiParser::TCarry Carry;
        if (Redos.empty()) Carry = Guesses[Next];
        if (!Redos.empty()) {
          Index = Redos.front().Index;
          Carry = Redos.front().Carry;
          Redos.erase(Redos.begin());
        } else {
          Index = Next++;
          Pieces[Index].Busy = true;
        }
        TPiece& Piece = Pieces[Index];
        Guard.unlock();
        WritePiece(Index, Carry, Piece);
        Guard.lock();
        Piece.Written = true;
        Piece.Busy = false;
        Changed.notify_all();
      } catch (...) {
        if (!Guard.owns_lock()) Guard.lock();
        if (!Failure) Failure = std::current_exception();
        Stop = true;
        Changed.notify_all();
        return;
      }
    }
  };

  std::uint64_t PlacedBytes = 0;
  {
    TThreadGroup Workers;
    // Destroyed before the workers, whom it releases: on any way out of
    // this block they stop taking pieces and are joined.
    struct TRelease {
      std::mutex& Lock;
      std::condition_variable& Changed;
      bool& Stop;
      ~TRelease() {
        const std::lock_guard Guard(Lock);
        Stop = true;
        Changed.notify_all();
      }
    };
    // The workers are started before anything goes to the sink, so that
    // when not one can be had the document is written whole instead.
    const unsigned Wanted = static_cast<unsigned>(std::min<std::size_t>(Threads, Count));
    for (unsigned I = 0; I < Wanted && Workers.TryStart(Work); ++I) {
    }
    const TRelease Release{Lock, Changed, Stop};
    if (Workers.Size() == 0) {
      WriteWhole(Document, Sink);
      return;
    }
    Document.Head(Sink);
    Sink.Flush();
    Placed = Sink.Placement();

    // What the line before the first unsent piece really carries into it.
    TDelphiParser::TCarry Carry = Whole.Carry();
    std::unique_lock Guard(Lock);
    while (Sent < Count) {
      if (Failure) std::rethrow_exception(Failure);
      // Each finished piece after it is checked against what the piece
      // before ends in, as far as they are finished; one that began from
      // another state is written again from that one at once, before the
      // sink comes to it. The pieces before may change their minds when
      // written again themselves, and then it is written once more.
      TDelphiParser::TCarry Before = Carry;
      for (std::size_t Index = Sent; Index < Count; ++Index) {
        TPiece& Piece = Pieces[Index];
        if (!Piece.Written || Piece.Busy) break;
        if (!Stands(Index, Before)) {
          Piece.Busy = true;
          Redos.push_back({Index, Before});
          Changed.notify_all();
          break;
        }
        Before = Piece.End;
      }
      TPiece& First = Pieces[Sent];
      if (!First.Written || First.Busy || !Stands(Sent, Carry)) {
        Changed.wait(Guard);
        continue;
      }
      Carry = First.End;
      Guard.unlock();
      if (Placed) {
        std::uint64_t Size = 0;
        for (const TBlock& Block : First.Output) Size += Block.Size;
        Placed->Reserve(PlacedBytes, Size);
        Guard.lock();
        Places.push_back({Sent, PlacedBytes});
        PlacedBytes += Size;
      } else {
        for (TBlock& Block : First.Output) {
          Sink.AppendBlock(std::string_view(Block.Bytes, Block.Size));
          Pool.Give(Block.Bytes);
        }
        First.Output.clear();
        Guard.lock();
        ++Released;
      }
      ++Sent;
      Changed.notify_all();
    }
    Changed.wait(Guard, [&] { return Released == Count || Failure; });
    if (Failure) std::rethrow_exception(Failure);
  }
  if (Placed) Placed->Finish(PlacedBytes);
  Document.Tail(Sink);
  Sink.Flush();
}
