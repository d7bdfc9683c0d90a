#include "tokenizer/SourceText.h"

#include <cstring>

namespace {

// Position of the next C at or after From, or Size when there is none.
std::size_t FindByte(const char* Text, std::size_t Size, std::size_t From, char C) {
  if (From >= Size) return Size;
  const void* Found = std::memchr(Text + From, C, Size - From);
  return Found ? static_cast<std::size_t>(static_cast<const char*>(Found) - Text) : Size;
}

} // namespace

std::vector<TLineSpan> FindLines(std::string_view Text) {
  std::vector<TLineSpan> Lines;
  const char* Data = Text.data();
  const std::size_t Size = Text.size();
  // Both searches only ever move forward, so each byte is looked at by at
  // most one memchr for LF and one for CR.
  std::size_t NextLf = FindByte(Data, Size, 0, '\n');
  std::size_t NextCr = FindByte(Data, Size, 0, '\r');
  std::size_t Pos = 0;
  while (Pos < Size) {
    if (NextLf < Pos) NextLf = FindByte(Data, Size, Pos, '\n');
    if (NextCr < Pos) NextCr = FindByte(Data, Size, Pos, '\r');
    const std::size_t Break = NextLf < NextCr ? NextLf : NextCr;
    Lines.push_back({Pos, Break - Pos});
    if (Break == Size) break;
    Pos = Break + 1;
    if (Data[Break] == '\r' && Pos < Size && Data[Pos] == '\n') ++Pos;
  }
  return Lines;
}

TSourceText::TSourceText() {
  auto Data = std::make_shared<TData>();
  Data->Bytes = std::make_unique<char[]>(Padding);
  FData = std::move(Data);
}

TSourceText::TSourceText(const TStrings& Lines) {
  auto Data = std::make_shared<TData>();
  for (const std::string& Line : Lines) Data->TextBytes += Line.size();
  Data->Bytes = std::make_unique_for_overwrite<char[]>(Data->TextBytes + Padding);
  Data->Lines.reserve(Lines.size());
  char* Out = Data->Bytes.get();
  std::size_t Pos = 0;
  for (const std::string& Line : Lines) {
    Data->Lines.push_back({Pos, Line.size()});
    if (!Line.empty()) std::memcpy(Out + Pos, Line.data(), Line.size());
    Pos += Line.size();
  }
  std::memset(Out + Pos, 0, Padding);
  FData = std::move(Data);
}

TSourceText::TSourceText(std::unique_ptr<char[]> Bytes, std::size_t Size) {
  auto Data = std::make_shared<TData>();
  std::memset(Bytes.get() + Size, 0, Padding);
  Data->Lines = FindLines(std::string_view(Bytes.get(), Size));
  for (const TLineSpan& Span : Data->Lines) Data->TextBytes += Span.Length;
  Data->Bytes = std::move(Bytes);
  FData = std::move(Data);
}

TSourceText TSourceText::FromText(std::string_view Text) {
  auto Bytes = std::make_unique_for_overwrite<char[]>(Text.size() + Padding);
  if (!Text.empty()) std::memcpy(Bytes.get(), Text.data(), Text.size());
  return TSourceText(std::move(Bytes), Text.size());
}

TStrings TSourceText::ToLines() const {
  TStrings Lines;
  Lines.reserve(LineCount());
  for (std::size_t I = 0; I < LineCount(); ++I) Lines.emplace_back(Line(I));
  return Lines;
}
