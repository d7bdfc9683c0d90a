#pragma once
// Hidden characters (tokenizer/HiddenChars.h) shown as marks in a writer's
// output, as one step in front of the writer rather than a test in its
// loops. A writer asks once per document whether marks apply to it at all
// (HiddenMarksApply: a UTF-8 document, marks not switched off) and, if they
// do, looks once over each piece it writes (HasHiddenChars, a scan for two
// byte values in the workers that write the pieces); a piece without one
// goes the writer's usual road, byte for byte and at its usual speed.
// In a piece with them, each batch of tokens that holds one is cut at its
// hidden characters (the others go to the writer as they are): the parts go to the writer as tokens of the
// token's kind, and each hidden character is left out and Mark(Code) called
// in its place, once the writer has put out everything before it, the
// token's own markup included (a token that begins with one first goes to
// the writer as an empty part). So a mark lies inside the token's span,
// group or format, and the writer needs to know nothing of it but, where it
// turns tabs into blanks, the mark's width (AdvanceColumns).

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "export/ByteSink.h"
#include "export/DocumentOptions.h"
#include "export/OutputCharset.h"
#include "export/TokenWriter.h"
#include "tokenizer/HiddenChars.h"
#include "tokenizer/SourceText.h"

// Whether the hidden characters of a document in Encoding are marked.
inline bool HiddenMarksApply(TTextEncoding Encoding, const TDocumentOptions& Options) {
  return Options.HiddenMarks && Encoding == TTextEncoding::Utf8;
}

namespace HiddenMarksDetail {

// Hands a run of tokens to Writer token by token. A writer's batch entry
// (its kernel) writes the same bytes, but is left to the writer's usual
// road alone: called from here as well, the compiler no longer puts it
// inline in that road (core_bench's WriteHtml, cachegrind on the exporter).
template <TokenWriter TWriter>
void Hand(TWriter& Writer, std::span<const TTokenView> Tokens, bool Last) {
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    if (Tokens[I].Kind == tkEndOfLine) Writer.EndLine(Tokens[I], Last && I + 1 == Tokens.size());
    else Writer.Token(Tokens[I]);
  }
}

// The tokens of one text cut at its hidden characters, batch after batch.
// The classic rules make a token of each byte of a character outside
// strings and comments, so a character may start in one token and end a
// token or two later: the tokens it runs on into lose those bytes, and one
// left with none goes nowhere.
template <TokenWriter TWriter, class TMark>
class TMarkedFeed {
public:
  // Text: the bytes every token lies in; TextStart: where the document
  // begins (its byte order mark is none of them).
  TMarkedFeed(TWriter& Writer, std::string_view Text, const char* TextStart, TMark& Mark)
      : FWriter(Writer), FTextStart(TextStart), FTextEnd(Text.data() + Text.size()), FMark(Mark) {
    FParts.reserve(128);
  }

  // Whether Tokens, the next batch, holds no hidden character and no byte
  // of one that began before it.
  bool CleanBatch(std::span<const TTokenView> Tokens) {
    if (Tokens.empty()) return true;
    const char* const From = Tokens.front().Text.data();
    return FSkip <= From && Clean(From, Tokens.back().Text.data() + Tokens.back().Text.size());
  }

  // Last as for FeedTokens. Cold: what it puts inline would otherwise be
  // taken from the writer's usual road, whose unit has only so much room
  // to grow (cachegrind on the exporter's RTF of pas20).
  [[gnu::cold, gnu::noinline]] void Feed(std::span<const TTokenView> Tokens, bool Last) {
    // Most batches of a document with marks hold none, and go to the
    // writer as they are.
    if (CleanBatch(Tokens)) {
      Hand(FWriter, Tokens, Last);
      return;
    }
    FParts.clear();
    for (const TTokenView& Token : Tokens) {
      const char* const Begin = Token.Text.data();
      const char* const End = Begin + Token.Text.size();
      if (Token.Kind == tkEndOfLine || (FSkip <= Begin && Clean(Begin, End))) {
        FParts.push_back(Token);
        continue;
      }
      const char* P = Begin;
      if (FSkip > P) P = FSkip < End ? FSkip : End; // the bytes a mark stood for
      if (P == End && P != Begin) continue;
      bool First = P == Begin;
      for (const char* Hidden = Find(P, End); Hidden != End; Hidden = Find(P, End)) {
        // The part before; an empty first one still puts out the token's markup.
        if (First || Hidden != P) Part(Token, P, Hidden);
        First = false;
        Hand(FWriter, FParts, false);
        FParts.clear();
        FMark(HiddenCharAt(Hidden, FTextEnd));
        // A writer that counts columns for its tab stops counts the mark's.
        if constexpr (requires { FWriter.AdvanceColumns(HiddenMarkLength); })
          FWriter.AdvanceColumns(HiddenMarkLength);
        FSkip = Hidden + HiddenCharBytes;
        P = FSkip < End ? FSkip : End;
      }
      if (P != End || First) Part(Token, P, End);
    }
    Hand(FWriter, FParts, Last);
  }

private:
  const char* Find(const char* P, const char* End) const { return FindHiddenChar(P, End, FTextStart, FTextEnd); }

  // Whether no hidden character starts in [From, To), asked in the order of
  // the text: one scan ahead over it all finds the next one, and every
  // stretch that ends before it is clean with one comparison.
  bool Clean(const char* From, const char* To) {
    if (FNext < From) FNext = Find(From, FTextEnd);
    return FNext >= To;
  }

  void Part(const TTokenView& Token, const char* From, const char* To) {
    FParts.push_back({Token.Kind, std::string_view(From, static_cast<std::size_t>(To - From)),
                      Token.Column + static_cast<std::int32_t>(From - Token.Text.data()), Token.Line});
  }

  TWriter& FWriter;
  const char* FTextStart;
  const char* FTextEnd;
  TMark& FMark;
  const char* FSkip = nullptr;
  const char* FNext = nullptr; // the first hidden character not yet passed, or FTextEnd
  std::vector<TTokenView> FParts; // what goes to the writer next
};

// A batch writer seen through the marks: a batch without a hidden
// character goes to the writer's kernel as it is, from this one place (from
// a second one the kernel would no longer be put inline in the writer's
// usual road); the others are cut token by token. Feed is null for a piece
// without marks.
template <class TWriter, class TMark>
class TMarkingBatches {
public:
  TMarkingBatches(TWriter& Writer, TMarkedFeed<TWriter, TMark>* Feed) : FWriter(Writer), FFeed(Feed) {}
  void Tokens(std::span<const TTokenView> Batch, bool Last) {
    if (!FFeed || FFeed->CleanBatch(Batch)) FWriter.Tokens(Batch, Last);
    else FFeed->Feed(Batch, Last);
  }
  void Finish() { FWriter.Finish(); }

private:
  TWriter& FWriter;
  TMarkedFeed<TWriter, TMark>* FFeed;
};

} // namespace HiddenMarksDetail

// FeedTokens(Piece, Writer) with the hidden characters marked by
// Mark(char32_t Code), which appends to the sink the writer writes to.
// TextStart: where the document begins. Cold: what it puts inline would
// otherwise be taken from the writer's usual road, whose unit has only so
// much room to grow (cachegrind on the exporter's RTF of pas20).
template <TokenWriter TWriter, class TMark>
[[gnu::cold, gnu::noinline]] void FeedMarkedTokens(TDocumentPiece& Piece, TWriter& Writer, const char* TextStart, TMark&& Mark) {
  constexpr std::size_t BatchSize = 128;
  TTokenView Batch[BatchSize];
  HiddenMarksDetail::TMarkedFeed<TWriter, std::remove_reference_t<TMark>> Feed(Writer, Piece.Bytes, TextStart, Mark);
  while (const std::size_t Count = Piece.Tokens.NextTokens(Batch, BatchSize))
    Feed.Feed(std::span<const TTokenView>(Batch, Count), Piece.Last && Piece.Tokens.Eof());
  if (Piece.Last) Writer.Finish();
}

// The same over a stream already read whole, whose tokens lie in Text.
template <TokenWriter TWriter, class TMark>
[[gnu::cold, gnu::noinline]] void FeedMarkedTokens(std::span<const TTokenView> Tokens, TWriter& Writer, std::string_view Text,
                      const char* TextStart, TMark&& Mark) {
  HiddenMarksDetail::TMarkedFeed<TWriter, std::remove_reference_t<TMark>> Feed(Writer, Text, TextStart, Mark);
  Feed.Feed(Tokens, true);
  Writer.Finish();
}

// The one call of a writer's body: FeedMarkedTokens where Marks (the
// document's HiddenMarksApply) holds and Piece holds a hidden character,
// else FeedTokens as always.
template <class TWriter, class TMark>
void FeedTokensMarking(TDocumentPiece& Piece, TWriter& Writer, bool Marks, const char* TextStart, TMark&& Mark) {
  const bool Hidden = Marks && HasHiddenChars(Piece.Bytes, TextStart);
  if constexpr (BatchTokenWriter<TWriter>) {
    using TFeed = HiddenMarksDetail::TMarkedFeed<TWriter, std::remove_reference_t<TMark>>;
    std::optional<TFeed> Feed;
    if (Hidden) Feed.emplace(Writer, Piece.Bytes, TextStart, Mark);
    HiddenMarksDetail::TMarkingBatches<TWriter, std::remove_reference_t<TMark>> Batches(Writer, Feed ? &*Feed : nullptr);
    FeedTokens(Piece, Batches);
  } else if (Hidden) {
    FeedMarkedTokens(Piece, Writer, TextStart, Mark);
  } else {
    FeedTokens(Piece, Writer);
  }
}

// The mark as plain text, for formats that show it as the source's own
// text in the look in force.
struct TTextMark {
  TByteSink& Sink;
  void operator()(char32_t Code) const {
    char Mark[HiddenMarkLength];
    Sink.Append(HiddenMark(Code, Mark));
  }
};
