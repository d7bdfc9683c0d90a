#pragma once
// A document laid out on paper pages, the one layout that every printed form
// follows: a grid of fixed-pitch cells, a header with the document's title
// and "page N of M", line numbers in a gutter, and lines longer than the
// page wraps at its edge onto rows of their own that carry a mark in the
// gutter. Plain C++: it computes rows and runs, and a writer draws them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/DocumentOptions.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

struct TPageGeometry {
  double Width = 595.28;   // points; A4
  double Height = 841.89;
  double Margin = 42.52;   // 15 mm on every side
  double FontSize = 9;     // points
  double Advance = 0.6;    // of the font size: a cell's width
  double LineHeight = 1.2; // of the font size
  bool LineNumbers = true;
  int TabWidth = 8;
  // An excerpt and marked lines, fitted as the writers take them
  // (export/Excerpt.h); empty for every line and none.
  std::vector<TLineRange> Lines;
  std::vector<TLineRange> MarkLines;
};

// Rows of a page above its text: the header (title, "page N of M") and a
// blank one; and the mark in the gutter of a wrapped line's later rows.
// Every printed form draws the page by these.
inline constexpr int PageHeaderRows = 2;
inline constexpr char32_t PageWrapMark = U'\u00BB';  // »

// A page's rows, each a run of stretches in one style; the characters of
// all of them lie in Text, one cell each. Kept flat, so that laying out a
// page reuses the room of the page before it.
struct TPageRun {
  int Style = siDefault;  // TStyleIndex
  std::uint32_t Begin = 0, Length = 0;  // in TPage::Text
};

struct TPageRow {
  std::int64_t Line = 0;   // 0-based source line
  bool Continued = false;  // a wrapped line's later row
  std::uint32_t FirstRun = 0, RunCount = 0;  // in TPage::Runs
  bool Marked = false;     // on the mark background (TPageGeometry::MarkLines)
};

struct TPage {
  std::int64_t Number = 1;  // from 1
  std::vector<TPageRow> Rows;
  std::vector<TPageRun> Runs;
  std::u32string Text;
  std::u32string_view TextOf(const TPageRun& Run) const { return std::u32string_view(Text).substr(Run.Begin, Run.Length); }
};

struct TPageFacts {
  int Columns = 0;        // cells of text a row holds, the gutter excluded
  int GutterCells = 0;    // the line numbers' cells and a blank, 0 without numbers
  int RowsPerPage = 0;
  std::int64_t Pages = 0; // at least 1
};

// How many rows each line takes and so how many pages the document fills.
TPageFacts MeasurePages(const TSourceText& Source, const TPageGeometry& Geometry);

// Lays Source out and calls Page for each page in order; one page only is
// held at a time. The text is decoded
// as the view decodes it (UTF-8 when the document is, else Windows-1252),
// tabs become blanks to the next stop, and a character that is neither
// printable nor a blank becomes U+FFFD.
void LayOutPages(const TSourceText& Source, const TPageGeometry& Geometry, const TPageFacts& Facts,
                 const std::function<void(const TPage& Page)>& Page);
