/*
 * Breaks a source text into pages of fixed-pitch cells in two passes. MeasurePages only counts
 * cells and rows, so that the page total is known before a page is drawn; LayOutPages then
 * tokenizes the text and fills pages to the column and row limits found by the first. Both need
 * the same source and geometry, because the total holds only if they wrap lines and expand tabs
 * alike. One page buffer is refilled throughout, so the callback must take what it needs before it
 * returns.
 */
#include "export/PageLayout.h"

#include <algorithm>
#include <cmath>

#include "tokenizer/Tokenizer.h"
#include "tokenizer/DocumentCharacters.h"

namespace {

// A page that holds N cells exactly holds N, whatever the rounding says.
constexpr double Slack = 1e-6;

int Digits(std::int64_t N) {
  int Count = 1;
  while (N >= 10) {
    N /= 10;
    ++Count;
  }
  return Count;
}

// Control characters from both ranges and DEL become U+FFFD; tabs never get here, as LayOutPages
// expands them first.
char32_t Printable(char32_t Code) {
  if (Code < 0x20 || Code == 0x7F || (Code >= 0x80 && Code < 0xA0)) return 0xFFFD;
  return Code;
}

// Calls Out(character) for each character of Bytes as the document reads it.
template <class TOut>
void Decode(std::string_view Bytes, bool Utf8, TOut&& Out) {
  if (Utf8)
    ForEachCodePoint(Bytes, Out);
  else
    for (const char Byte : Bytes) Out(static_cast<char32_t>(Cp1252ToUtf16(static_cast<unsigned char>(Byte))));
}

} // namespace

TPageFacts MeasurePages(const TSourceText& Source, const TPageGeometry& Geometry) {
  TPageFacts Facts;
  const double Cell = Geometry.FontSize * Geometry.Advance;
  const double Row = Geometry.FontSize * Geometry.LineHeight;
  const std::size_t Lines = Source.HasLineTable() ? Source.LineCount() : 0;
  const std::size_t LastNumber = Geometry.Lines.empty() ? std::max<std::size_t>(Lines, 1) : Geometry.Lines.back().Last;
  Facts.GutterCells = Geometry.LineNumbers ? Digits(static_cast<std::int64_t>(LastNumber)) + 1 : 0;
  // With the default geometry 510.24 / 5.4 gives 94 cells, less a gutter of 5 leaves 89. The floor
  // of 10 keeps the divisions below valid on a tiny page.
  Facts.Columns = std::max(10, static_cast<int>(std::floor((Geometry.Width - 2 * Geometry.Margin) / Cell + Slack)) - Facts.GutterCells);
  Facts.RowsPerPage = std::max(1, static_cast<int>(std::floor((Geometry.Height - 2 * Geometry.Margin) / Row + Slack)) - PageHeaderRows);
  const bool Utf8 = IsUtf8Document(Source);
  std::int64_t Rows = 0;
  for (std::size_t Line = 0; Line < Lines; ++Line) {
    if (!Geometry.Lines.empty() && !InLineRanges(Geometry.Lines, Line)) continue;
    std::int64_t Cells = 0;
    Decode(Source.Line(Line), Utf8, [&](char32_t Code) {
      Cells = Code == '\t' ? (Cells / Geometry.TabWidth + 1) * Geometry.TabWidth : Cells + 1;
    });
    // Rounds up, and an empty line still takes a row: at 89 columns, 89 cells fill one row and 90
    // need two.
    Rows += std::max<std::int64_t>(1, (Cells + Facts.Columns - 1) / Facts.Columns);
  }
  Facts.Pages = std::max<std::int64_t>(1, (Rows + Facts.RowsPerPage - 1) / Facts.RowsPerPage);
  return Facts;
}

void LayOutPages(const TSourceText& Source, const TPageGeometry& Geometry, const TPageFacts& Facts,
                 const std::function<void(const TPage& Page)>& Page) {
  const bool Utf8 = IsUtf8Document(Source);
  TPage Current;
  Current.Rows.reserve(static_cast<std::size_t>(Facts.RowsPerPage));
  std::int64_t Line = 0;
  int Cell = 0;            // in the row
  std::int64_t Column = 0; // in the line, for tab stops
  const auto NewRow = [&](bool Continued) {
    // A full page goes out only when another row is needed, so no blank page follows a text that
    // ends on the last row.
    if (static_cast<int>(Current.Rows.size()) == Facts.RowsPerPage) {
      Page(Current);
      ++Current.Number;
      Current.Rows.clear();
      Current.Runs.clear();
      Current.Text.clear();
    }
    const bool Marked = !Geometry.MarkLines.empty() && InLineRanges(Geometry.MarkLines, static_cast<std::size_t>(Line));
    Current.Rows.push_back({Line, Continued, static_cast<std::uint32_t>(Current.Runs.size()), 0, Marked});
    Cell = 0;
  };
  const auto Put = [&](int Style, char32_t Code) {
    // Wrapping waits for the next character, so a line of exactly Columns cells gets no empty
    // second row, as MeasurePages counts it.
    if (Cell == Facts.Columns) NewRow(true);
    TPageRow& Row = Current.Rows.back();
    // Runs never cross rows; testing RunCount first also keeps back() off an empty list.
    if (Row.RunCount == 0 || Current.Runs.back().Style != Style) {
      Current.Runs.push_back({Style, static_cast<std::uint32_t>(Current.Text.size()), 0});
      ++Row.RunCount;
    }
    Current.Text.push_back(Code);
    ++Current.Runs.back().Length;
    ++Cell;
    ++Column;
  };
  if (Source.Empty()) {
    Page(Current);
    return;
  }
  // An excerpt's lines are laid out alone, but every line is read, so that
  // a comment opened above them still colors them.
  const auto Shown = [&](std::int64_t Index) {
    return Geometry.Lines.empty() || InLineRanges(Geometry.Lines, static_cast<std::size_t>(Index));
  };
  // Last is a 1-based line number, Line a 0-based index.
  const std::int64_t LastShown =
      Geometry.Lines.empty() ? INT64_MAX : static_cast<std::int64_t>(Geometry.Lines.back().Last) - 1;
  bool InShown = Shown(0);
  if (InShown) NewRow(false);
  TTokenizer Parser(Source);
  TTokenView Batch[256];
  while (const std::size_t Got = Parser.NextTokens(Batch, 256)) {
    for (std::size_t I = 0; I < Got; ++I) {
      const TTokenView& Token = Batch[I];
      if (Token.Kind == tkEndOfLine) {
        // The line end that closes the text opens no row after it.
        if (Parser.Eof() && I + 1 == Got) break;
        ++Line;
        Column = 0;
        if (Line > LastShown) {
          Page(Current);
          return;
        }
        InShown = Shown(Line);
        if (InShown) NewRow(false);
        continue;
      }
      if (!InShown) continue;
      const int Style = StyleOfKind(Token.Kind);
      Decode(Token.Text, Utf8, [&](char32_t Code) {
        if (Code == '\t') {
          // Stops count from the line's start, not the row's: at column 3 with width 8, five
          // blanks follow, wrapping like other cells.
          const std::int64_t Stop = (Column / Geometry.TabWidth + 1) * Geometry.TabWidth;
          while (Column < Stop) Put(Style, ' ');
        } else {
          Put(Style, Printable(Code));
        }
      });
    }
  }
  Page(Current);
}
