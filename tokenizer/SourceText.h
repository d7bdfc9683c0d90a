#pragma once
// A document's text as one immutable buffer plus where each line lies in it:
// what loading a file produces without building a string per line, and what
// the tokenizer reads without copying the bytes again.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/ReadFile.h"
#include "tokenizer/Dialect.h"
#include "tokenizer/Syntax.h"

// Lines of a document: bytes 0..255, no line terminators, no decoding.
using TStrings = std::vector<std::string>;

// Line i of a text is Text[Start, Start + Length). Four bytes each: a line
// table is then a fifth of a text of real code rather than two fifths, and
// a text holds less than MaxTextBytes.
struct TLineSpan {
  std::uint32_t Start = 0;
  std::uint32_t Length = 0;
};
inline constexpr std::size_t MaxTextBytes = 0xFFFFFFFFu;

// Where the lines of Text lie. CR LF, LF and CR alone each end a line; a
// break at the very end adds no empty line, and an empty text has no lines.
// Every other byte, NUL included, belongs to its line. Throws
// std::length_error for a text of MaxTextBytes or more.
std::vector<TLineSpan> FindLines(std::string_view Text);

// The first line start of Text at Offset or after it, by the rules of
// FindLines, or Text.size() when no line starts there.
std::size_t LineStartFrom(std::string_view Text, std::size_t Offset);
// The line breaks in Text, a CR LF counted once. Text must not end between
// the two bytes of a CR LF.
std::size_t CountBreaks(std::string_view Text);

// A cheap handle: copies share the same bytes, which never change once
// built, so a view into one copy stays valid while any copy lives. A handle
// also says which syntax its text is read by, so that every consumer of one
// document (the view, each export) tokenizes it alike.
class TSourceText {
public:
  // Readable bytes the buffer holds after the end of the text: from any
  // position inside a line, or at its end, the next 16 bytes may be read
  // (the tokenizer measures runs of blanks and identifier bytes a 16-byte
  // word at a time; the token listing and the HTML and RTF kernel copy
  // short token texts as whole words).
  static constexpr std::size_t Padding = 16;

  // No lines.
  TSourceText();
  // Copies the lines, back to back, into one buffer. They are taken as they
  // are: a CR or LF inside a line is one of its bytes, not a break. Throws
  // std::length_error when they hold MaxTextBytes or more.
  explicit TSourceText(const TStrings& Lines);
  // Takes Bytes[0, Size) as the text and splits it with FindLines. Bytes must
  // hold at least Size + Padding bytes; the padding is overwritten.
  TSourceText(std::unique_ptr<char[]> Bytes, std::size_t Size);
  // The same over a file's buffer as ReadWholeFile gives it.
  TSourceText(TFileBuffer Bytes, std::size_t Size);

  // Copies Text into a new buffer and splits it with FindLines.
  static TSourceText FromText(std::string_view Text);
  // Bytes[0, Size) as the text without a line table, for a reader that goes
  // through it once, line after line, finding each line's end as it comes
  // to it (the tokenizer does): no pass over the text and no table before
  // the first token. Such a text answers only HasLineTable (false), Empty,
  // Size and Data; Bytes as above. The line rules are those of FindLines.
  static TSourceText WithoutLineTable(TFileBuffer Bytes, std::size_t Size);

  // Copies share the bytes. There is no move: a moved-from text would have
  // none, so a move copies the handle too and both stay valid.
  TSourceText(const TSourceText&) = default;
  TSourceText& operator=(const TSourceText&) = default;

  // LineCount, Line, Spans, TextBytes and ToLines need the line table.
  bool HasLineTable() const { return FData->HasLineTable; }
  std::size_t LineCount() const { return FData->Lines.size(); }
  // No lines.
  bool Empty() const { return FData->HasLineTable ? FData->Lines.empty() : FData->Size == 0; }
  // Bytes of the text, line breaks included.
  std::size_t Size() const { return FData->Size; }
  // Where the last line ends: Size() less a break at the very end, with or
  // without a line table. Every line lies in Data()[0, LinesEnd()).
  std::size_t LinesEnd() const;
  // Index must be below LineCount().
  std::string_view Line(std::size_t Index) const {
    const TLineSpan& Span = FData->Lines[Index];
    return {FData->Bytes.get() + Span.Start, Span.Length};
  }
  const TLineSpan* Spans() const { return FData->Lines.data(); }
  // The whole buffer; Spans() give offsets into it.
  const char* Data() const { return FData->Bytes.get(); }
  // Sum of the lines' lengths, breaks excluded.
  std::size_t TextBytes() const { return FData->TextBytes; }

  // One string per line, for callers that want lines of their own.
  TStrings ToLines() const;

  // Classic unless set; copies keep it.
  TSyntax Syntax() const { return FSyntax; }
  // The same bytes, read by Syntax.
  TSourceText WithSyntax(TSyntax Syntax) const {
    TSourceText Text(*this);
    Text.FSyntax = Syntax;
    return Text;
  }
  // The dialect the modern syntax starts the text in (Delphi unless set);
  // copies keep it. The classic syntax knows none.
  TDialectState Dialect() const { return FDialect; }
  TSourceText WithDialect(TDialectState Dialect) const {
    TSourceText Text(*this);
    Text.FDialect = Dialect;
    return Text;
  }

private:
  struct TData {
    TFileBuffer Bytes;
    std::size_t Size = 0;
    bool HasLineTable = true;
    std::vector<TLineSpan> Lines;
    std::size_t TextBytes = 0;
  };
  std::shared_ptr<const TData> FData;
  TSyntax FSyntax = TSyntax::Classic;
  TDialectState FDialect;
};
