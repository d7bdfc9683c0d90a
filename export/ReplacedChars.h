#pragma once
// Characters a writer could not put into its output as they are and wrote
// as something else: LaTeX's "?" for what T1 cannot typeset, the PDF's
// empty box for what its font has no glyph for. They are noted with their
// lines while a document is written, so that the exporter can warn naming
// the lines; a text full of them gets a few lines named and one count of
// the rest, not a warning per character.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "export/DocumentWriter.h"
#include "export/TokenWriter.h"
#include "tokenizer/SourceText.h"

// The replacements of one writing of a stretch of lines, on one thread, in
// the order of the text.
class TReplacementNotes {
public:
  // Lines named one by one; the replacements after them are counted.
  static constexpr std::size_t NamedLines = 3;

  // Line: 0-based, never less than the one noted before.
  void Note(std::int64_t Line, char32_t Code);
  bool Empty() const { return FNamed.empty(); }

private:
  friend class TReplacedChars;
  struct TLine {
    std::int64_t Line;
    char32_t First;         // the line's first replaced character
    std::size_t Count;      // how many it holds
  };
  std::vector<TLine> FNamed;
  std::size_t FLaterChars = 0;
  std::size_t FLaterLines = 0;
  std::int64_t FLastLine = -1;
};

// The 0-based line of bytes of a piece, asked for in the order of the text:
// from the line table when the source has one, else by counting the line
// breaks since the last byte asked for (so all the asking costs one pass
// over the piece at the most).
class TLineOfByte {
public:
  TLineOfByte(const TSourceText& Source, const TDocumentPiece& Piece);
  // At: a byte of Piece.Bytes, not before the one asked for last.
  std::int64_t operator()(const char* At);

private:
  const TSourceText& FSource;
  const char* FCounted;
  std::int64_t FLine;
};

// The replacements of a whole document, gathered from its pieces, which
// any thread may hand in.
class TReplacedChars {
public:
  // The notes of the piece that starts at line FirstLine, in place of those
  // of an earlier writing of it (a piece written again from another state).
  void Keep(std::int32_t FirstLine, TReplacementNotes Notes);

  // "U+4E2D <One>" for each of the first few lines, "U+4E2D and 2 more
  // characters <Many>" for one with more, then "12 more characters on 5
  // more lines <Many>"; none without replacements. Code points in four
  // hexadecimal digits at the least.
  std::vector<TWriteWarning> Warnings(std::string_view One, std::string_view Many) const;

private:
  mutable std::mutex FMutex;
  std::map<std::int32_t, TReplacementNotes> FPieces;
};

// "U+00E9", "U+1F600".
std::string CodePointName(char32_t Code);
