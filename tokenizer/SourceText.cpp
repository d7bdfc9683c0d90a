#include "tokenizer/SourceText.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "tokenizer/Bytes16.h"

namespace {

// Bit I set when byte I of the 64 at P is C.
inline std::uint64_t Mask64(const char* P, char C) {
  const TBytes16 Wanted = Splat16(C);
  std::uint64_t Bits = 0;
  for (int I = 0; I < 4; ++I)
    Bits |= std::uint64_t{static_cast<std::uint16_t>(Mask(Equal(Load16(P + 16 * I), Wanted)))} << (16 * I);
  return Bits;
}

// The lines of a text whose breaks are LF or CR LF, found in one pass; false
// at the first CR not directly followed by LF, leaving Lines to be discarded.
// Real sources are such texts. Within a 64-byte block each line costs no more
// than a bit found in a mask.
bool FindLfLines(const char* Data, std::size_t Size, std::vector<TLineSpan>& Lines) {
  // Real code averages some 40 bytes a line: most files fit this guess
  // without a reallocation, and its spare capacity stays small.
  Lines.reserve(Size / 32 + 16);
  std::size_t Start = 0;
  const auto EndLine = [&](std::size_t Lf) {
    std::size_t Length = Lf - Start;
    // Every CR here belongs to a break.
    Length -= Length > 0 && Data[Lf - 1] == '\r';
    Lines.push_back({static_cast<std::uint32_t>(Start), static_cast<std::uint32_t>(Length)});
    Start = Lf + 1;
  };
  std::size_t Pos = 0;
  for (; Size - Pos >= 64; Pos += 64) {
    const std::uint64_t Cr = Mask64(Data + Pos, '\r');
    std::uint64_t Lf = Mask64(Data + Pos, '\n');
    if (((Cr << 1) & ~Lf) != 0) return false;
    // The byte after the block's last one is in the next block.
    if ((Cr >> 63) != 0 && (Pos + 64 == Size || Data[Pos + 64] != '\n')) return false;
    for (; Lf != 0; Lf &= Lf - 1) EndLine(Pos + static_cast<std::size_t>(std::countr_zero(Lf)));
  }
  for (; Pos < Size; ++Pos) {
    if (Data[Pos] == '\n') EndLine(Pos);
    else if (Data[Pos] == '\r' && (Pos + 1 == Size || Data[Pos + 1] != '\n')) return false;
  }
  if (Start < Size) Lines.push_back({static_cast<std::uint32_t>(Start), static_cast<std::uint32_t>(Size - Start)});
  return true;
}

// Adds the line that ends at the break at Break, and returns where the next
// line starts. A CR directly followed by LF is one break.
inline std::size_t EndLine(std::vector<TLineSpan>& Lines, const char* Data, std::size_t Size, std::size_t Start,
                           std::size_t Break) {
  Lines.push_back({static_cast<std::uint32_t>(Start), static_cast<std::uint32_t>(Break - Start)});
  return Data[Break] == '\r' && Break + 1 < Size && Data[Break + 1] == '\n' ? Break + 2 : Break + 1;
}

} // namespace

std::size_t LineStartFrom(std::string_view Text, std::size_t Offset) {
  if (Offset == 0 || Offset >= Text.size()) return std::min(Offset, Text.size());
  // Offset is a line start when a break ends right before it, and a CR
  // there is a whole break unless an LF follows.
  for (std::size_t Pos = Offset - 1; Pos < Text.size(); ++Pos) {
    if (Text[Pos] == '\n') return Pos + 1;
    if (Text[Pos] == '\r') return Pos + 1 < Text.size() && Text[Pos + 1] == '\n' ? Pos + 2 : Pos + 1;
  }
  return Text.size();
}

// Kernel: counting the lines of a large text that the exporter cuts into
// pieces for several threads (bench/exporter_side_by_side.py --split), 16
// bytes at a time: every LF and every CR is a break, less each CR that an
// LF follows. Each byte's count goes into its own lane, summed every 255
// steps, before a lane could overflow.
std::size_t CountBreaks(std::string_view Text) {
  const char* const Data = Text.data();
  const std::size_t Size = Text.size();
  std::size_t Count = 0;
  std::size_t Pos = 0;
  const TBytes16 Lf = Splat16('\n');
  const TBytes16 Cr = Splat16('\r');
  // The byte after the 16 is read too, for a CR LF across their end.
  while (Size - Pos > 16) {
    TBytes16 Lanes = Zero16();
    for (int Step = 0; Step < 255 && Size - Pos > 16; ++Step, Pos += 16) {
      const TBytes16 Bytes = Load16(Data + Pos);
      const TBytes16 Next = Load16(Data + Pos + 1);
      const TBytes16 Breaks = Equal(Bytes, Lf) | AndNot(Equal(Next, Lf), Equal(Bytes, Cr));
      Lanes = Lanes - Breaks;
    }
    Count += SumBytes(Lanes);
  }
  for (; Pos < Size; ++Pos)
    Count += Data[Pos] == '\n' || (Data[Pos] == '\r' && (Pos + 1 == Size || Data[Pos + 1] != '\n'));
  return Count;
}

std::vector<TLineSpan> FindLines(std::string_view Text) {
  const char* const Data = Text.data();
  const std::size_t Size = Text.size();
  if (Size >= MaxTextBytes) throw std::length_error("text too large for one document");
  std::vector<TLineSpan> Lines;
  if (FindLfLines(Data, Size, Lines)) return Lines;

  // Some CR stands alone.
  Lines.clear();
  std::size_t Start = 0; // of the current line
  std::size_t Pos = 0;
  // Every CR and LF of 16 bytes at once; the LF of a CR LF shows up as a
  // break before the current line's start, and is skipped.
  for (; Size - Pos >= 16; Pos += 16) {
    const TBytes16 Bytes = Load16(Data + Pos);
    unsigned Breaks = Mask(Equal(Bytes, Splat16('\n')) | Equal(Bytes, Splat16('\r')));
    for (; Breaks != 0; Breaks &= Breaks - 1) {
      const std::size_t Break = Pos + static_cast<std::size_t>(std::countr_zero(Breaks));
      if (Break >= Start) Start = EndLine(Lines, Data, Size, Start, Break);
    }
  }
  for (; Pos < Size; ++Pos)
    if ((Data[Pos] == '\n' || Data[Pos] == '\r') && Pos >= Start) Start = EndLine(Lines, Data, Size, Start, Pos);
  // The last line, unless the text ended with its break.
  if (Start < Size) Lines.push_back({static_cast<std::uint32_t>(Start), static_cast<std::uint32_t>(Size - Start)});
  return Lines;
}

TSourceText::TSourceText() {
  auto Data = std::make_shared<TData>();
  Data->Bytes = TFileBuffer(new char[Padding]());
  FData = std::move(Data);
}

TSourceText::TSourceText(const TStrings& Lines) {
  auto Data = std::make_shared<TData>();
  for (const std::string& Line : Lines) Data->TextBytes += Line.size();
  Data->Size = Data->TextBytes;
  if (Data->TextBytes >= MaxTextBytes) throw std::length_error("text too large for one document");
  Data->Bytes = TFileBuffer(new char[Data->TextBytes + Padding]);
  Data->Lines.reserve(Lines.size());
  char* Out = Data->Bytes.get();
  std::size_t Pos = 0;
  for (const std::string& Line : Lines) {
    Data->Lines.push_back({static_cast<std::uint32_t>(Pos), static_cast<std::uint32_t>(Line.size())});
    if (!Line.empty()) std::memcpy(Out + Pos, Line.data(), Line.size());
    Pos += Line.size();
  }
  std::memset(Out + Pos, 0, Padding);
  FData = std::move(Data);
}

TSourceText::TSourceText(std::unique_ptr<char[]> Bytes, std::size_t Size)
    : TSourceText(TFileBuffer(Bytes.release()), Size) {}

TSourceText::TSourceText(TFileBuffer Bytes, std::size_t Size) {
  auto Data = std::make_shared<TData>();
  std::memset(Bytes.get() + Size, 0, Padding);
  Data->Lines = FindLines(std::string_view(Bytes.get(), Size));
  for (const TLineSpan& Span : Data->Lines) Data->TextBytes += Span.Length;
  Data->Size = Size;
  Data->Bytes = std::move(Bytes);
  FData = std::move(Data);
}

TSourceText TSourceText::WithoutLineTable(TFileBuffer Bytes, std::size_t Size) {
  if (Size >= MaxTextBytes) throw std::length_error("text too large for one document");
  auto Data = std::make_shared<TData>();
  std::memset(Bytes.get() + Size, 0, Padding);
  Data->Size = Size;
  Data->HasLineTable = false;
  Data->Bytes = std::move(Bytes);
  TSourceText Text;
  Text.FData = std::move(Data);
  return Text;
}

TSourceText TSourceText::FromText(std::string_view Text) {
  auto Bytes = std::make_unique_for_overwrite<char[]>(Text.size() + Padding);
  if (!Text.empty()) std::memcpy(Bytes.get(), Text.data(), Text.size());
  return TSourceText(std::move(Bytes), Text.size());
}

std::size_t TSourceText::LinesEnd() const {
  if (FData->HasLineTable) return FData->Lines.empty() ? 0 : FData->Lines.back().Start + FData->Lines.back().Length;
  const char* const Bytes = FData->Bytes.get();
  std::size_t End = FData->Size;
  if (End > 0 && Bytes[End - 1] == '\n') --End;
  else if (End > 0 && Bytes[End - 1] == '\r') --End;
  else return End;
  // A CR LF is one break; a lone CR before a final LF is a break of its own.
  if (Bytes[End] == '\n' && End > 0 && Bytes[End - 1] == '\r') --End;
  return End;
}

TStrings TSourceText::ToLines() const {
  TStrings Lines;
  Lines.reserve(LineCount());
  for (std::size_t I = 0; I < LineCount(); ++I) Lines.emplace_back(Line(I));
  return Lines;
}
