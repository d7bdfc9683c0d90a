#pragma once
// Tabs turned into blanks up to the next tab stop, for outputs whose readers
// would place tabs their own way. The column runs on across the tokens of a
// line, counted in characters: a UTF-8 character takes one column however
// many bytes it has. It is counted when a text with a tab comes, from the
// token's place in its line, so that the texts without one (most of them)
// may go out without being counted at all: the engine's kernel copies them
// as they are (export/FormatEngine.h).

#include <cstddef>
#include <string_view>

#include "export/ByteSearch.h"
#include "export/OutputCharset.h"
#include "tokenizer/Tokenizer.h"

class TTabStops {
public:
  // Width 0 keeps every tab as it is.
  TTabStops(unsigned Width, TTextEncoding Encoding) : FWidth(Width), FUtf8(Encoding == TTextEncoding::Utf8) {}

  bool Active() const { return FWidth != 0; }

  // Calls Emit(Piece) with Text's pieces in order, each tab replaced by the
  // blanks up to the next stop; blanks never need escaping in any format.
  // Text is Token's text or a part of it; the parts given of one line come
  // in the order of the text. Without Active() Text goes out whole.
  template <class TEmit>
  void Expand(std::string_view Text, const TTokenView& Token, TEmit&& Emit) {
    if (!Active()) {
      Emit(Text);
      return;
    }
    EnterLine(Token);
    FColumn += Columns(std::string_view(FCounted, static_cast<std::size_t>(Text.data() - FCounted)));
    FCounted = Text.data() + Text.size();
    const char* P = Text.data();
    const char* const End = P + Text.size();
    for (;;) {
      const char* const Tab = FindAnyOf<'\t'>(P, End);
      if (Tab != P) {
        const std::string_view Piece(P, static_cast<std::size_t>(Tab - P));
        FColumn += Columns(Piece);
        Emit(Piece);
      }
      if (Tab == End) return;
      const std::size_t Next = (FColumn / FWidth + 1) * FWidth;
      Emit(Blanks.substr(0, Next - FColumn));
      FColumn = Next;
      P = Tab + 1;
    }
  }

  // Text of Width columns went out in place of one character of the source
  // after Token (or a part of it), which is yet to be counted.
  void Replace(const TTokenView& Token, std::size_t Width) {
    if (!Active()) return;
    EnterLine(Token);
    FColumn += Width - 1;
  }

private:
  void EnterLine(const TTokenView& Token) {
    if (Token.Line == FLine) return;
    FLine = Token.Line;
    FCounted = Token.Text.data() - (Token.Column - 1); // the line's start
    FColumn = 0;
  }

  // Every byte but a UTF-8 continuation byte starts a character.
  std::size_t Columns(std::string_view Piece) const {
    if (!FUtf8) return Piece.size();
    std::size_t Count = 0;
    for (const char C : Piece) Count += (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    return Count;
  }

  static constexpr std::string_view Blanks = "                                                                ";
  static_assert(Blanks.size() == 64, "one stop's blanks for the widest tab the options allow");

  std::size_t FWidth;
  bool FUtf8;
  std::size_t FColumn = 0;
  std::int32_t FLine = -1;           // the line FColumn is in
  const char* FCounted = nullptr;    // where FColumn was counted to
};
