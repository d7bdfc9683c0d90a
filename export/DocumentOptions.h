#pragma once
// How a document is laid out beyond its colors: what the command line's
// layout options ask of the writers. The default value writes every format
// as it always was (a document with hidden characters gets their marks);
// each writer reads only the fields that apply to it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <vector>

// Lines of a document by their numbers in the file, counted from 1 whatever
// LineStart says: First to Last, both included; Last 0 runs to the file's
// last line.
struct TLineRange {
  std::uint32_t First = 1;
  std::uint32_t Last = 0;
  friend bool operator==(const TLineRange&, const TLineRange&) = default;
};

#include "export/HtmlClassNames.h"

struct TDocumentOptions {
  // A number before every line, counted from LineStart. Line numbers, anchor
  // ids and nothing else use LineStart.
  bool LineNumbers = false;
  std::uint32_t LineStart = 1;
  // HTML: an id "L<number>" on every line; always on with LineNumbers.
  bool Anchors = false;
  // HTML: the <pre> block alone; LaTeX: the Verbatim environment alone.
  bool Fragment = false;
  // HTML: style attributes on each element instead of classes and a sheet.
  bool InlineStyles = false;
  // HTML: the names of the classes of the page, its block and its style
  // sheet; the standard ones unless a prefix or a site's pages set others.
  THtmlClassNames ClassNames;
  // HTML and RTF: the font family; empty for each format's own.
  std::string FontName;
  // RTF: the font size in half points; 0 for the format's own (10 pt).
  unsigned FontHalfPoints = 0;
  // RTF: token backgrounds as well as foregrounds.
  bool Backgrounds = false;
  // Tabs replaced by blanks up to the next multiple of TabWidth columns,
  // counting characters from the start of the line; 0 keeps the tabs.
  unsigned TabWidth = 0;
  // Bidirectional and invisible characters of a UTF-8 document shown as
  // marks (tokenizer/HiddenChars.h) rather than passed through to act on
  // the reader; every format but the token list.
  bool HiddenMarks = true;
  // An excerpt: these lines alone, read from the file's start so that they
  // keep their colors and numbers; empty for every line. The writers take
  // them fitted to the document (export/Excerpt.h): in the order of the
  // text, apart from each other, within its lines.
  std::vector<TLineRange> Lines;
  // Lines drawn on the mark background (styles/LineMarkStyle.h), in the
  // same form; every format but the token list.
  std::vector<TLineRange> MarkLines;

  bool AnchorsOn() const { return Anchors || LineNumbers; }
};

// Whether the line at Index (from 0) lies in Ranges, fitted as above.
inline bool InLineRanges(std::span<const TLineRange> Ranges, std::size_t Index) {
  const std::size_t Number = Index + 1;
  const auto After = std::upper_bound(Ranges.begin(), Ranges.end(), Number,
                                      [](std::size_t N, const TLineRange& Range) { return N < Range.First; });
  return After != Ranges.begin() && Number <= std::prev(After)->Last;
}

// The index of the last line a document of LineCount lines (at least one)
// shows: for the width of its line numbers.
inline std::size_t LastShownLine(const TDocumentOptions& Options, std::size_t LineCount) {
  if (!Options.Lines.empty() && Options.Lines.back().Last > 0) return Options.Lines.back().Last - 1u;
  return LineCount == 0 ? 0 : LineCount - 1;
}
