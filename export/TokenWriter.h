#pragma once
// The loop both writers run over the token stream, driven by a table.
//
// Each writer has a small state (the HTML span left open, the RTF format in
// force) and puts some markup before each token that depends only on that
// state and the token's kind. Both are looked up in a table built once per
// document, so the loop has no branch on the kind: per token it copies the
// table entry and the token's text as whole 16-byte words and keeps what
// belongs. Only a text longer than 32 bytes or one holding a byte to escape
// leaves that path. The kinds of real code follow each other too irregularly
// for any branch on them to be predicted well.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>

#include "export/OutputBuffer.h"
#include "tokenizer/DelphiParse.h"

// The markup before one token.
struct TTransition {
  static constexpr std::size_t Capacity = 47;
  char Bytes[Capacity] = {};
  std::uint8_t Length = 0;

  // Throws std::length_error beyond Capacity; no writer's markup comes near.
  void Append(std::string_view Text) {
    if (Text.size() > Capacity - Length) throw std::length_error("markup too long for one token");
    std::memcpy(Bytes + Length, Text.data(), Text.size());
    Length = static_cast<std::uint8_t>(Length + Text.size());
  }
};
static_assert(sizeof(TTransition) == 48);

// Steps[State][Kind] is the markup before a token of Kind in State. The
// state after a token depends on its kind alone: After[Kind], or the state
// before it when that is KeepState. State 0 is the state at the start.
template <std::size_t States>
struct TTransitionTable {
  static constexpr std::uint8_t KeepState = 0xFF;
  std::array<std::array<TTransition, TokenKindCount>, States> Steps{};
  std::array<std::uint8_t, TokenKindCount> After{};
};

// What the last token of the stream, the end of the last line, gets.
enum class TLastLineEnd { Written, Omitted };

// TText tells the bytes a writer escapes and how:
//   HasSpecial(P, Length)   whether P[0, Length) holds one (Length at most
//                           32, and 32 bytes readable at P);
//   HasSpecialIn(Bytes)     whether Bytes hold one;
//   AppendEscaped(Out, Text)  writes Text with them escaped.
template <class TText, std::size_t States>
class TTokenWriter {
public:
  TTokenWriter(TOutputBuffer& Out, const TTransitionTable<States>& Table) : FOut(Out), FTable(Table) {}

  // Writes the tokens of Parser, each after its markup. With
  // TLastLineEnd::Omitted the end-of-line token of the last line is skipped,
  // unless it is the only token.
  void Write(TDelphiParser& Parser, TLastLineEnd LastLineEnd) {
    TTokenView Batch[BatchSize];
    bool First = true;
    while (std::size_t Count = Parser.NextTokens(Batch, BatchSize)) {
      if (LastLineEnd == TLastLineEnd::Omitted && Parser.Eof() && !(First && Count == 1)) --Count;
      First = false;
      if (Count == 0) break;
      // Tokens lie in order in the source, so one search over the bytes from
      // the first token to the end of the last (line breaks between are
      // never special) tells whether any of them needs escaping. Most
      // batches of real code do not, and skip the test per token.
      const char* const From = Batch[0].Text.data();
      const char* const To = Batch[Count - 1].Text.data() + Batch[Count - 1].Text.size();
      const std::span<const TTokenView> Tokens(Batch, Count);
      if (TText::HasSpecialIn(std::string_view(From, static_cast<std::size_t>(To - From))))
        WriteBatch<true>(Tokens);
      else
        WriteBatch<false>(Tokens);
    }
  }

private:
  static constexpr std::size_t BatchSize = 128;
  // Copies go by words of 16 bytes. A text of up to two words is copied
  // whole, relying on the TSourceText padding to read past its end; nearly
  // all texts and all but one markup fit in one and two words.
  static constexpr std::size_t Word = 16;
  static constexpr std::size_t ShortText = 2 * Word;
  static_assert(TSourceText::Padding >= ShortText);
  static_assert(sizeof(TTransition::Bytes) > 2 * Word);
  static constexpr std::size_t Room = sizeof(TTransition::Bytes) + ShortText;

  template <bool MayEscape>
  void WriteBatch(std::span<const TTokenView> Tokens) {
    // The output position, the state and the table live in locals: the
    // byte stores through P could alias any member, forcing a reload of
    // each after each store.
    char* P = FOut.Claim(Room * Tokens.size());
    std::uint8_t State = FState;
    const TTransitionTable<States>& Table = FTable;
    const TTokenView* const End = Tokens.data() + Tokens.size();
    for (const TTokenView* Token = Tokens.data(); Token != End; ++Token) {
      // Read before the first store, for the same reason.
      const TTokenKind Kind = Token->Kind;
      const char* const Text = Token->Text.data();
      const std::size_t Length = Token->Text.size();
      const TTransition& Step = Table.Steps[State][Kind];
      // A select rather than a load, so that no chain of loads runs from
      // token to token.
      const std::uint8_t After = Table.After[Kind];
      State = After == Table.KeepState ? State : After;
      std::memcpy(P, Step.Bytes, 2 * Word);
      if (Step.Length > 2 * Word) [[unlikely]]
        std::memcpy(P + 2 * Word, Step.Bytes + 2 * Word, sizeof Step.Bytes - 2 * Word);
      P += Step.Length;
      if (Length <= ShortText) {
        std::memcpy(P, Text, Word);
        if (Length > Word) [[unlikely]]
          std::memcpy(P + Word, Text + Word, Word);
        if (!MayEscape || !TText::HasSpecial(Text, Length)) {
          P += Length;
          continue;
        }
      }
      P = WriteLong<MayEscape>(P, std::string_view(Text, Length), static_cast<std::size_t>(End - Token));
    }
    FOut.Release(P);
    FState = State;
  }

  // A text too long for the word copies or holding a byte to escape, written
  // at P; returns the new position with room for Left more tokens. Kept out
  // of line so that the loop's values stay in registers across the call.
  template <bool MayEscape>
  [[gnu::noinline]] char* WriteLong(char* P, std::string_view Text, std::size_t Left) {
    FOut.Release(P);
    if (MayEscape) TText::AppendEscaped(FOut, Text);
    else FOut.Append(Text);
    return FOut.Claim(Room * Left);
  }

  TOutputBuffer& FOut;
  const TTransitionTable<States>& FTable;
  std::uint8_t FState = 0;
};
