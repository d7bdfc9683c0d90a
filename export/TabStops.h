#pragma once
// Tabs turned into blanks up to the next tab stop, for outputs whose readers
// would place tabs their own way. The column runs on across the tokens of a
// line, counted in characters: a UTF-8 character takes one column however
// many bytes it has.

#include <cstddef>
#include <string_view>

#include "export/TextEncoding.h"

class TTabStops {
public:
  // Width 0 keeps every tab as it is.
  TTabStops(unsigned Width, TTextEncoding Encoding) : FWidth(Width), FUtf8(Encoding == TTextEncoding::Utf8) {}

  bool Active() const { return FWidth != 0; }
  void NewLine() { FColumn = 0; }

  // Calls Emit(Piece) with Text's pieces in order, each tab replaced by the
  // blanks up to the next stop; blanks never need escaping in any format.
  // Without Active() Text goes out whole.
  template <class TEmit>
  void Expand(std::string_view Text, TEmit&& Emit) {
    if (!Active()) {
      Emit(Text);
      return;
    }
    std::size_t Plain = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
      const auto Byte = static_cast<unsigned char>(Text[I]);
      if (Byte != '\t') {
        if (!FUtf8 || (Byte & 0xC0) != 0x80) ++FColumn;
        continue;
      }
      if (I > Plain) Emit(Text.substr(Plain, I - Plain));
      Plain = I + 1;
      const std::size_t Next = (FColumn / FWidth + 1) * FWidth;
      Emit(Blanks.substr(0, Next - FColumn));
      FColumn = Next;
    }
    if (Text.size() > Plain) Emit(Text.substr(Plain));
  }

private:
  static constexpr std::string_view Blanks = "                                                                ";
  static_assert(Blanks.size() == 64, "one stop's blanks for the widest tab the options allow");

  std::size_t FWidth;
  bool FUtf8;
  std::size_t FColumn = 0;
};
