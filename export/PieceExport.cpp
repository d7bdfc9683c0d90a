#include "export/PieceExport.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tokenizer/DelphiParse.h"

namespace {

struct TCut {
  std::size_t Begin = 0;
  std::int32_t FirstLine = 0;
};

// Calls Work(Index) for every Index below Count, on up to Threads threads.
template <class TWork>
void ForEachIndex(std::size_t Count, unsigned Threads, TWork&& Work) {
  std::vector<std::jthread> Workers;
  const std::size_t Each = (Count + Threads - 1) / Threads;
  for (std::size_t From = 0; From < Count; From += Each)
    Workers.emplace_back([&Work, From, To = std::min(Count, From + Each)] {
      for (std::size_t Index = From; Index < To; ++Index) Work(Index);
    });
}

// Where the pieces begin, the first at 0, each at the first line start at
// or after a multiple of PieceBytes, with the index of its first line.
std::vector<TCut> CutAtLines(const TSourceText& Source, std::size_t PieceBytes, unsigned Threads) {
  std::vector<TCut> Cuts{{0, 0}};
  if (Source.HasLineTable()) {
    const TLineSpan* const Spans = Source.Spans();
    const TLineSpan* const End = Spans + Source.LineCount();
    for (std::size_t Target = PieceBytes; Target < Source.Size(); Target += PieceBytes) {
      const TLineSpan* const Line =
          std::partition_point(Spans, End, [&](const TLineSpan& Span) { return Span.Start < Target; });
      if (Line == End) break;
      if (Line->Start > Cuts.back().Begin) Cuts.push_back({Line->Start, static_cast<std::int32_t>(Line - Spans)});
    }
    return Cuts;
  }
  const std::string_view Text(Source.Data(), Source.Size());
  for (std::size_t Target = PieceBytes; Target < Text.size(); Target += PieceBytes) {
    const std::size_t Begin = LineStartFrom(Text, Target);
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

// A piece's output, gathered in a string whose capacity goes back to a
// pool once the sink has the bytes, so that the next piece finds its
// pages already in place.
class TPieceSink final : public TByteSink {
public:
  explicit TPieceSink(std::string Bytes) : FBytes(std::move(Bytes)) { FBytes.clear(); }
  std::string& Bytes() { return FBytes; }

protected:
  void Deliver(std::string_view Bytes) override { FBytes.append(Bytes); }

private:
  std::string FBytes;
};

struct TPiece {
  std::string Output;
  TDelphiParser::TCarry Guess;
  TDelphiParser::TCarry End;
  bool Written = false; // by a worker, so Output, Guess and End hold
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

  const auto WritePiece = [&](std::size_t Index, TDelphiParser::TCarry Carry, TPiece& Piece) {
    const std::size_t Begin = Cuts[Index].Begin;
    const std::size_t End = Index + 1 < Count ? Cuts[Index + 1].Begin : Source.Size();
    TDocumentPiece Stretch{TDelphiParser(Whole, Begin, End, Cuts[Index].FirstLine, Carry),
                           std::string_view(Source.Data() + Begin, End - Begin), Cuts[Index].FirstLine,
                           Index == 0, Index + 1 == Count};
    TPieceSink Out(std::move(Piece.Output));
    Document.Body(Out, Stretch);
    Out.Flush();
    Piece.Output = std::move(Out.Bytes());
    Piece.Guess = Carry;
    Piece.End = Stretch.Tokens.Carry();
  };

  std::vector<TPiece> Pieces(Count);
  std::mutex Lock;
  std::condition_variable Changed;
  std::size_t Next = 0; // the first piece no worker has taken
  std::size_t Sent = 0; // the pieces the sink has
  bool Stop = false;
  std::exception_ptr Failure;
  std::vector<std::string> Spare; // emptied outputs, for their capacity
  const std::size_t Ahead = 2 * std::size_t{Threads};

  const auto Work = [&] {
    std::unique_lock Guard(Lock);
    for (;;) {
      Changed.wait(Guard, [&] { return Stop || Next == Count || Next < Sent + Ahead; });
      if (Stop || Next == Count) return;
      const std::size_t Index = Next++;
      TPiece& Piece = Pieces[Index];
      if (!Spare.empty()) {
        Piece.Output = std::move(Spare.back());
        Spare.pop_back();
      }
      Guard.unlock();
      try {
        WritePiece(Index, {}, Piece);
      } catch (...) {
        Guard.lock();
        if (!Failure) Failure = std::current_exception();
        Stop = true;
        Changed.notify_all();
        return;
      }
      Guard.lock();
      Piece.Written = true;
      Changed.notify_all();
    }
  };

  Document.Head(Sink);
  {
    std::vector<std::jthread> Workers;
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
    const unsigned Started = static_cast<unsigned>(std::min<std::size_t>(Threads, Count));
    for (unsigned I = 0; I < Started; ++I) Workers.emplace_back(Work);
    const TRelease Release{Lock, Changed, Stop};

    // What the line before each piece really carries into it.
    TDelphiParser::TCarry Carry;
    for (std::size_t Index = 0; Index < Count; ++Index) {
      TPiece& Piece = Pieces[Index];
      {
        std::unique_lock Guard(Lock);
        Changed.wait(Guard, [&] { return Piece.Written || Failure; });
        if (Failure) std::rethrow_exception(Failure);
      }
      if (Piece.Guess != Carry) WritePiece(Index, Carry, Piece);
      Carry = Piece.End;
      Sink.Append(Piece.Output);
      const std::lock_guard Guard(Lock);
      Piece.Output.clear();
      Spare.push_back(std::move(Piece.Output));
      ++Sent;
      Changed.notify_all();
    }
  }
  Document.Tail(Sink);
  Sink.Flush();
}
