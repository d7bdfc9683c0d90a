#pragma once
// Columns of a line as the view lays it out: every character one column,
// a tab to the next multiple of TabSize. Painting, hit-testing and the
// status bar all map between bytes and columns here, so a tab or a UTF-8
// character is never split and every part of the program agrees on where a
// character stands. Plain C++, no Qt.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tokenizer/SourceText.h"

inline constexpr int TabSize = 8;

// How a line's bytes are drawn: Utf8, as UTF-8 (continuation bytes take no
// column), else one byte is one character; with Marks (UTF-8 only), each
// hidden character (tokenizer/HiddenChars.h) as its mark, which takes
// HiddenMarkLength columns. TextStart is where the whole text begins, whose
// byte order mark is no hidden character.
struct TTextLayout {
  bool Utf8 = false;
  bool Marks = false;
  const char* TextStart = nullptr;
  // From a bool alone: the text as it is, without marks.
  constexpr TTextLayout(bool Utf8, bool Marks = false, const char* TextStart = nullptr)
      : Utf8(Utf8), Marks(Utf8 && Marks), TextStart(TextStart) {}
};

// The column after Bytes when they start at Column.
std::int64_t ColumnAfter(std::string_view Bytes, TTextLayout Layout, std::int64_t Column = 0);

// The character of Bytes (starting at column Column) that covers column
// Target: Byte is where it starts, Column where it is drawn, Width how many
// columns it takes. Past the end: Byte is Bytes.size(), Column the end
// column and Width 0.
struct TColumnHit {
  std::size_t Byte = 0;
  std::int64_t Column = 0;
  int Width = 0;
};
TColumnHit CharAtColumn(std::string_view Bytes, TTextLayout Layout, std::int64_t Target,
                        std::int64_t Column = 0);

// The character boundary nearest to column position Position (in columns,
// counted in halves: 2 * Position would be whole): the start of the
// character under it, or its end when Position lies in its right half.
std::size_t NearestBoundary(std::string_view Bytes, TTextLayout Layout, std::int64_t HalfColumns);

// The start of the character before / after the one at Byte, which must be
// a boundary.
std::size_t PreviousBoundary(std::string_view Bytes, bool Utf8, std::size_t Byte);
std::size_t NextBoundary(std::string_view Bytes, bool Utf8, std::size_t Byte);

// The widest line of Source (which needs its line table) in columns, drawn
// byte by byte (Bytes), drawn as UTF-8 (Utf8) and as UTF-8 with marks
// (Marked); Hidden tells whether any line holds a hidden character.
struct TLineWidths {
  std::int64_t Bytes = 0;
  std::int64_t Utf8 = 0;
  std::int64_t Marked = 0;
  bool Hidden = false;
};
TLineWidths LongestLine(const TSourceText& Source);
