#pragma once
// How a document is laid out beyond its colors: what the command line's
// layout options ask of the writers. The default value writes every format
// as it always was (a document with hidden characters gets their marks);
// each writer reads only the fields that apply to it.

#include <cstdint>
#include <string>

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

  bool AnchorsOn() const { return Anchors || LineNumbers; }
};
