// Find in files' literal search: over any text and query, the lines found
// are the lines (as the viewer splits them) that hold the query, with the
// viewer's numbers and text, and every mark is the query.
//
// Input: a byte of flags (bit 0 match case, bit 1 whole words), the query
// up to the first NUL, then the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "search/LineFinder.h"
#include "tokenizer/SourceText.h"

namespace {

char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C; }

bool Holds(std::string_view Line, std::string_view Query, bool MatchCase) {
  for (std::size_t At = 0; At + Query.size() <= Line.size(); ++At) {
    std::size_t I = 0;
    while (I < Query.size() && (MatchCase ? Line[At + I] == Query[I] : Lower(Line[At + I]) == Lower(Query[I]))) ++I;
    if (I == Query.size()) return true;
  }
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  const std::string_view Input(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const std::size_t Nul = Input.find('\0');
  if (Nul == std::string_view::npos) return 0;
  const TFindQuery Query{std::string(Input.substr(0, Nul)), (Data[0] & 1) != 0, (Data[0] & 2) != 0, false};
  const std::string_view Text = Input.substr(Nul + 1);
  if (Query.Text.empty() || Query.Text.find_first_of("\r\n") != std::string::npos) return 0;

  std::vector<TLineMatch> Found;
  std::string Note;
  TLineFinder(Query).FindLines(Text, Found, Note);
  FUZZ_CHECK(Note.empty());
  const std::vector<TLineSpan> Lines = FindLines(Text);
  std::size_t Next = 0; // into Found
  for (std::size_t I = 0; I < Lines.size(); ++I) {
    const std::string_view Line = Text.substr(Lines[I].Start, Lines[I].Length);
    const bool Listed = Next < Found.size() && Found[Next].Line == I + 1;
    if (!Listed) {
      // Whole words may leave out a line that holds the query elsewhere.
      FUZZ_CHECK(Query.WholeWords || !Holds(Line, Query.Text, Query.MatchCase));
      continue;
    }
    const TLineMatch& Match = Found[Next++];
    FUZZ_CHECK(Line.substr(Match.TextStart, Match.Text.size()) == Match.Text);
    FUZZ_CHECK(!Match.Spans.empty());
    std::uint32_t After = 0;
    for (const TMatchSpan& Span : Match.Spans) {
      FUZZ_CHECK(Span.Begin >= After && Span.End - Span.Begin == Query.Text.size());
      FUZZ_CHECK(Holds(std::string_view(Match.Text).substr(Span.Begin, Span.End - Span.Begin), Query.Text,
                       Query.MatchCase));
      After = Span.End;
    }
  }
  FUZZ_CHECK(Next == Found.size());
  return 0;
}
