#pragma once
// An excerpt: some lines of a document alone, in every format that writes
// lines. The tokenizer reads the text from its start all the same, so a line
// inside a comment opened above the excerpt is still a comment, and each
// line keeps its number. The excerpt is the document's head, the body of
// each range of lines as the whole document writes those lines, one range
// after the other with nothing between them (numbers, where shown, tell the
// gap), and the tail.

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/ByteSink.h"
#include "export/DocumentOptions.h"
#include "export/DocumentWriter.h"
#include "tokenizer/Tokenizer.h"

// A range that lies wholly past the end of the document.
class ELineRangeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Sorts Ranges by their first line and joins those that overlap or touch,
// so that every line is written once and in the order of the text; a range
// that runs past the document's LineCount lines ends at its last one.
// Throws ELineRangeError naming Option ("--lines") and the range when one
// begins past the last line: an empty excerpt is a mistake, not a request.
void FitLineRanges(std::vector<TLineRange>& Ranges, std::size_t LineCount, std::string_view Option);

// "10:20", "10:" for a range to the end, "10" for one line; with Separator
// '-' the form of --mark-lines.
std::string RangeText(const TLineRange& Range, char Separator = ':');

// What line To of Source starts in, read from line From on, which starts
// in Carry: the tokens between are read and dropped. Whole is Source's
// tokenizer; From <= To <= Source.LineCount(), with a line table.
TTokenizer::TCarry CarryAt(const TTokenizer& Whole, const TSourceText& Source, std::size_t From, std::size_t To,
                           TTokenizer::TCarry Carry);

// Writes the lines of Ranges (fitted; the document's source has a line
// table) of Document to Sink with its head and tail, and flushes it.
// Throws what the sink throws.
void WriteExcerpt(const TDocumentWriter& Document, TByteSink& Sink, std::span<const TLineRange> Ranges);
