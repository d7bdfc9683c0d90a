/*
 * Turns requested line ranges into a sorted list without overlaps, then writes just those lines
 * between a document's head and tail. Ranges must be fitted first, because the writing loop moves
 * only forward through the text. Tokenizer state is carried along from the first line, through
 * skipped and written stretches alike.
 */
#include "export/Excerpt.h"

#include <algorithm>
#include <string>

#include "tokenizer/Tokenizer.h"

void FitLineRanges(std::vector<TLineRange>& Ranges, std::size_t LineCount, std::string_view Option) {
  const auto Count = static_cast<std::uint32_t>(std::min<std::size_t>(LineCount, UINT32_MAX));
  for (TLineRange& Range : Ranges) {
    if (Range.First > Count)
      throw ELineRangeError(std::string(Option) + " " + RangeText(Range, Option == "--lines" ? ':' : '-') +
                            " begins past the last line (" +
                            (Count == 0 ? std::string("the file has none") : "line " + std::to_string(Count)) + ")");
    // Resolving the open end 0 here lets the joining below compare Last values as plain numbers.
    if (Range.Last == 0 || Range.Last > Count) Range.Last = Count;
  }
  std::sort(Ranges.begin(), Ranges.end(), [](const TLineRange& A, const TLineRange& B) { return A.First < B.First; });
  std::vector<TLineRange> Joined;
  for (const TLineRange& Range : Ranges) {
    // The added 1 joins neighbours too: 3-5 and 6-9 become 3-9, while 3-5 and 7-9 stay apart.
    if (!Joined.empty() && Range.First <= Joined.back().Last + 1u) Joined.back().Last = std::max(Joined.back().Last, Range.Last);
    else Joined.push_back(Range);
  }
  Ranges = std::move(Joined);
}

std::string RangeText(const TLineRange& Range, char Separator) {
  std::string Text = std::to_string(Range.First);
  if (Range.Last == Range.First) return Text;
  Text += Separator;
  if (Range.Last != 0) Text += std::to_string(Range.Last);
  return Text;
}

namespace {

std::size_t StartOf(const TSourceText& Source, std::size_t Line) {
  // Line may equal the line count, which gives the end of the text as the stop of the last line.
  return Line < Source.LineCount() ? Source.Spans()[Line].Start : Source.Size();
}

} // namespace

TTokenizer::TCarry CarryAt(const TTokenizer& Whole, const TSourceText& Source, std::size_t From, std::size_t To,
                           TTokenizer::TCarry Carry) {
  if (To <= From) return Carry;
  TTokenizer Skipped(Whole, StartOf(Source, From), StartOf(Source, To), static_cast<std::int32_t>(From), Carry);
  TTokenView Batch[256];
  // The tokens are dropped; the loop runs only to bring the carry up to line To.
  while (Skipped.NextTokens(Batch, std::size(Batch)) != 0) {
  }
  return Skipped.Carry();
}

void WriteExcerpt(const TDocumentWriter& Document, TByteSink& Sink, std::span<const TLineRange> Ranges) {
  const TSourceText& Source = Document.Source();
  const TTokenizer Whole(Source);
  Document.Head(Sink);
  // What the line Read starts in, read from the text's start.
  TTokenizer::TCarry Carry = Whole.Carry();
  std::size_t Read = 0;
  for (std::size_t I = 0; I < Ranges.size(); ++I) {
    // First counts from 0 and End is exclusive, so 10:20 gives 9 and 20, indexes 9 to 19.
    const std::size_t First = Ranges[I].First - 1u, End = Ranges[I].Last;
    Carry = CarryAt(Whole, Source, Read, First, Carry);
    const std::size_t Begin = StartOf(Source, First), Stop = StartOf(Source, End);
    TDocumentPiece Piece{TTokenizer(Whole, Begin, Stop, static_cast<std::int32_t>(First), Carry),
                         std::string_view(Source.Data() + Begin, Stop - Begin), static_cast<std::int32_t>(First),
                         true, true};
    Piece.MoreFollows = I + 1 < Ranges.size();
    Document.Body(Sink, Piece);
    // Body has left the tokens at the range's end, so the next gap is read from there.
    Carry = Piece.Tokens.Carry();
    Read = End;
  }
  Document.Tail(Sink);
  Sink.Flush();
}
