#pragma once
// Kernel: the body loop of every highlighting format (export/FormatEngine.h),
// measured by core_bench's Write* and Export* (and by
// bench/exporter_side_by_side.py on a large file). Every format puts some
// markup before each token that depends only on a small state (the HTML
// span left open, the RTF format in force, the terminal's look, the LaTeX
// group) and the token's kind; a format describes that once per document as
// a table, and this loop writes a batch of tokens straight into the sink's
// block:
// per token it copies the table entry and the token's text as whole 16-byte
// words and keeps what belongs, with no branch on the kind (the kinds of
// real code follow each other too irregularly for one to be predicted).
// Only a text longer than 32 bytes or one holding a byte to escape leaves
// that path. A format whose markup does not fit a table entry, or whose
// document needs more than markup and text, goes token by token instead.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "export/ByteSink.h"
#include "tokenizer/Tokenizer.h"

// The markup before one token, in an entry of EntryBytes (48 for markup
// of a few tags or control words, 128 for LaTeX's nested commands).
template <std::size_t EntryBytes>
struct TTransition {
  static constexpr std::size_t Capacity = EntryBytes - 1;
  static_assert(Capacity >= 32 && Capacity < 256);
  char Bytes[Capacity] = {};
  std::uint8_t Length = 0;

  // False, and nothing added, when Text does not fit.
  bool Append(std::string_view Text) {
    if (Text.size() > Capacity - Length) return false;
    if (!Text.empty()) std::memcpy(Bytes + Length, Text.data(), Text.size());
    Length = static_cast<std::uint8_t>(Length + Text.size());
    return true;
  }
};
static_assert(sizeof(TTransition<48>) == 48 && sizeof(TTransition<128>) == 128);

// Steps[State * TokenKindCount + Kind] is the markup before a token of Kind
// in State (a row of steps per state); SetAfter(Kind, State) names the
// state after it, or KeepState for the state before it. Fits is false when
// some markup was too long for its entry, and the table must not be used.
template <std::size_t States, std::size_t EntryBytes = 48>
struct TTransitionTable {
  using TEntry = TTransition<EntryBytes>;
  static constexpr std::uint8_t KeepState = 0xFF;
  // The state after each kind as the first step of its row, so that the
  // kernel finds a step with an addition rather than a multiplication by
  // the row's length; KeepRow for a kind that keeps the state.
  static constexpr std::size_t KeepRow = ~std::size_t{0};
  // On a cache line's start, so that no word the kernel copies from an
  // entry straddles two lines, wherever the writer holding the table lies
  // (core_bench's WriteHtml and WriteRtf swung with the writers' layout).
  alignas(64) std::array<TEntry, States * TokenKindCount> Steps{};
  std::array<std::size_t, TokenKindCount> AfterRow{};
  bool Fits = true;

  void Set(std::size_t State, std::size_t Kind, std::string_view Markup) {
    Fits = Steps[State * TokenKindCount + Kind].Append(Markup) && Fits;
  }
  void SetAfter(std::size_t Kind, std::uint8_t State) {
    AfterRow[Kind] = State == KeepState ? KeepRow : State * TokenKindCount;
  }
};

namespace TransitionKernelDetail {

// Copies go by words of 16 bytes. A text of up to two words is copied
// whole: from a token's start and, for a text past one word, from 16 bytes
// on (still in its line), the padding lets 16 bytes be read.
constexpr std::size_t Word = 16;
constexpr std::size_t ShortText = 2 * Word;
static_assert(TSourceText::Padding >= Word);
template <std::size_t EntryBytes>
constexpr std::size_t Room = TTransition<EntryBytes>::Capacity + ShortText;
// Claims stay within one block.
template <std::size_t EntryBytes>
constexpr std::size_t MaxBatch = TByteSink::BlockSize / Room<EntryBytes>;

// Tokens, at most MaxBatch; without MayEscape none holds a special byte.
template <bool MayEscape, std::size_t States, std::size_t EntryBytes, class TScan, class TEscape>
void WriteSome(TByteSink& Sink, const TTransitionTable<States, EntryBytes>& Table, std::uint8_t& State,
               std::span<const TTokenView> Tokens, TScan& Specials, TEscape& Escape) {
  constexpr std::size_t Room = TransitionKernelDetail::Room<EntryBytes>;
  // The position and the state live in locals: the byte stores through P
  // could alias any member, forcing a reload of each after each store.
  char* P = Sink.Claim(Room * Tokens.size());
  std::size_t Row = State * std::size_t{TokenKindCount};
  const TTokenView* const End = Tokens.data() + Tokens.size();
  for (const TTokenView* Token = Tokens.data(); Token != End; ++Token) {
    const TTokenKind Kind = Token->Kind;
    const char* const Text = Token->Text.data();
    const std::size_t Length = Token->Text.size();
    const auto& Step = Table.Steps[Row + Kind];
    // A select rather than a load, so that no chain of loads runs from
    // token to token.
    const std::size_t After = Table.AfterRow[Kind];
    Row = After == Table.KeepRow ? Row : After;
    std::memcpy(P, Step.Bytes, 2 * Word);
    if (Step.Length > 2 * Word) [[unlikely]]
      std::memcpy(P + 2 * Word, Step.Bytes + 2 * Word, sizeof Step.Bytes - 2 * Word);
    P += Step.Length;
    // One test of the length for the many texts of one word.
    if (Length <= Word) [[likely]] {
      std::memcpy(P, Text, Word);
      if (!MayEscape || Specials.Clean(Token->Text)) {
        P += Length;
        continue;
      }
    } else if (Length <= ShortText) {
      std::memcpy(P, Text, Word);
      std::memcpy(P + Word, Text + Word, Word);
      if (!MayEscape || Specials.Clean(Token->Text)) {
        P += Length;
        continue;
      }
    }
    // A long text or one to escape, kept off the path of the short ones.
    Sink.Release(P);
    if (!MayEscape || Specials.Clean(Token->Text)) Sink.Append(Token->Text);
    else Escape(Sink, *Token);
    P = Sink.Claim(Room * static_cast<std::size_t>(End - Token));
  }
  Sink.Release(P);
  State = static_cast<std::uint8_t>(Row / TokenKindCount);
}

} // namespace TransitionKernelDetail

// Writes Tokens, each after its markup, in the order of the text, starting
// in State and leaving State after the last. The texts lie in a
// TSourceText, whose padding the word copies read. Specials is the writer's
// scan ahead (ByteSearch.h) over the text; Escape(Sink, Token) appends the
// text of a token that holds a special byte.
template <std::size_t States, std::size_t EntryBytes, class TScan, class TEscape>
void WriteTransitions(TByteSink& Sink, const TTransitionTable<States, EntryBytes>& Table, std::uint8_t& State,
                      std::span<const TTokenView> Tokens, TScan& Specials, TEscape&& Escape) {
  using namespace TransitionKernelDetail;
  while (!Tokens.empty()) {
    const std::span<const TTokenView> Some = Tokens.first(std::min(Tokens.size(), MaxBatch<EntryBytes>));
    Tokens = Tokens.subspan(Some.size());
    // Most batches of real code hold no byte to escape at all (line breaks
    // between the tokens never are one), and skip the test per token.
    const char* const From = Some.front().Text.data();
    const char* const To = Some.back().Text.data() + Some.back().Text.size();
    if (Specials.Clean(std::string_view(From, static_cast<std::size_t>(To - From))))
      WriteSome<false>(Sink, Table, State, Some, Specials, Escape);
    else
      WriteSome<true>(Sink, Table, State, Some, Specials, Escape);
  }
}

// A batch cut at its line ends, for writers that put a prefix before each
// line: the tokens of each line go to Line in one span, so that the kernel
// still takes a line's tokens at a time, and each line end to LineEnd with
// whether it is the document's last token.
template <class TLine, class TLineEnd>
void ForEachLineOf(std::span<const TTokenView> Batch, bool Last, TLine&& Line, TLineEnd&& LineEnd) {
  while (!Batch.empty()) {
    std::size_t End = 0;
    while (End < Batch.size() && Batch[End].Kind != tkEndOfLine) ++End;
    Line(Batch.first(End));
    if (End == Batch.size()) return;
    LineEnd(Batch[End], Last && End + 1 == Batch.size());
    Batch = Batch.subspan(End + 1);
  }
}
