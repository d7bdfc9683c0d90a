/*
 * Replaced characters are noted piece by piece during writing, gathered under a lock, and turned
 * into warnings for the whole document. Both steps keep the first few lines by number and the rest
 * as counts, so a piece's notes and the list of warnings stay short.
 */
#include "export/ReplacedChars.h"

#include <algorithm>

void TReplacementNotes::Note(std::int64_t Line, char32_t Code) {
  if (!FNamed.empty() && FNamed.back().Line == Line) {
    ++FNamed.back().Count;
    return;
  }
  if (FNamed.size() < NamedLines) {
    FNamed.push_back({Line, Code, 1});
    return;
  }
  ++FLaterChars;
  if (Line != FLastLine) ++FLaterLines;
  FLastLine = Line;
}

TLineOfByte::TLineOfByte(const TSourceText& Source, const TDocumentPiece& Piece)
    : FSource(Source), FCounted(Piece.Bytes.data()), FLine(Piece.FirstLine) {}

std::int64_t TLineOfByte::operator()(const char* At) {
  if (FSource.HasLineTable()) {
    // The last line that starts at or before the byte.
    const TLineSpan* const Begin = FSource.Spans();
    const TLineSpan* const End = Begin + FSource.LineCount();
    const auto Offset = static_cast<std::uint32_t>(At - FSource.Data());
    const TLineSpan* const After =
        std::upper_bound(Begin, End, Offset, [](std::uint32_t Value, const TLineSpan& Span) { return Value < Span.Start; });
    return After == Begin ? 0 : After - Begin - 1;
  }
  // A byte of a line is never the LF of a CR LF, so the count never cuts one.
  FLine += static_cast<std::int64_t>(CountBreaks(std::string_view(FCounted, static_cast<std::size_t>(At - FCounted))));
  FCounted = At;
  return FLine;
}

void TReplacedChars::Keep(std::int32_t FirstLine, TReplacementNotes Notes) {
  const std::lock_guard Lock(FMutex);
  // A second writing without replacements must also remove what the first one noted.
  if (Notes.Empty()) FPieces.erase(FirstLine);
  else FPieces[FirstLine] = std::move(Notes);
}

std::string CodePointName(char32_t Code) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string Name = "U+";
  // Starts at four digits and adds one while higher bits remain: 0x1F600 raises Shift to 16, so
  // five digits. The bound keeps the shift below 32.
  int Shift = 12;
  while (Shift < 28 && (Code >> (Shift + 4)) != 0) Shift += 4;
  for (; Shift >= 0; Shift -= 4) Name += Hex[(Code >> Shift) & 0xF];
  return Name;
}

namespace {

std::string Counted(std::size_t Count, std::string_view One) {
  return std::to_string(Count) + " more " + std::string(One) + (Count == 1 ? "" : "s");
}

} // namespace

std::vector<TWriteWarning> TReplacedChars::Warnings(std::string_view One, std::string_view Many) const {
  const std::lock_guard Lock(FMutex);
  std::vector<TWriteWarning> Warnings;
  std::size_t LaterChars = 0, LaterLines = 0;
  for (const auto& [FirstLine, Notes] : FPieces) {
    for (const TReplacementNotes::TLine& Line : Notes.FNamed) {
      // Each piece may name three lines, so the limit is applied again across pieces, which the
      // map yields in text order; named lines beyond it join the counts.
      if (Warnings.size() == TReplacementNotes::NamedLines) {
        LaterChars += Line.Count;
        ++LaterLines;
        continue;
      }
      std::string Text = CodePointName(Line.First);
      if (Line.Count > 1) Text += " and " + Counted(Line.Count - 1, "character");
      Text += ' ';
      Text += Line.Count > 1 ? Many : One;
      Warnings.push_back({static_cast<std::size_t>(Line.Line) + 1, std::move(Text)});
    }
    LaterChars += Notes.FLaterChars;
    LaterLines += Notes.FLaterLines;
  }
  if (LaterChars > 0)
    Warnings.push_back({0, Counted(LaterChars, "character") + " on " + Counted(LaterLines, "line") + " " +
                               std::string(LaterChars > 1 ? Many : One)});
  return Warnings;
}
