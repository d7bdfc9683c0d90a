#include "tokenizer/DocumentCharacters.h"

#include <array>

namespace {

constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendCodePoint(std::string& Out, char32_t Code) {
  char Bytes[4];
  Out.append(Bytes, EncodeUtf8(Code, Bytes));
}

} // namespace

char16_t Cp1252ToUtf16(unsigned char Byte) {
  return Byte >= 0x80 && Byte < 0xA0 ? Cp1252High[Byte - 0x80] : char16_t(Byte);
}

std::optional<unsigned char> UnicodeToCp1252(char32_t Code) {
  if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) return static_cast<unsigned char>(Code);
  for (std::size_t At = 0; At < Cp1252High.size(); ++At)
    if (Cp1252High[At] == Code) return static_cast<unsigned char>(0x80 + At);
  return std::nullopt;
}

bool IsAsciiDocument(const TSourceText& Source) {
  if (Source.Empty()) return true;
  // Between the lines the buffer holds only line breaks, so one pass over
  // it all answers for every line.
  return IsAscii({Source.Data(), Source.LinesEnd()});
}

bool IsUtf8Document(const TSourceText& Source) {
  // A text split at its line breaks, with a table or without, holds only
  // those breaks between its lines. They are ASCII, so they split a
  // sequence just as the lines do, and one pass over the whole buffer
  // answers for every line; line by line, the check took a third of
  // Tokenize/BatchModern (bench/core_bench.cpp) on a text with a stray byte
  // near its end. Only lines laid back to back from a list, which have no
  // byte between them, are checked one at a time.
  if (!Source.HasLineTable() || Source.LineCount() <= 1 || Source.Size() != Source.TextBytes())
    return IsValidUtf8({Source.Data(), Source.Size()});
  if (IsAsciiDocument(Source)) return true;
  for (std::size_t I = 0; I < Source.LineCount(); ++I)
    if (!IsValidUtf8(Source.Line(I))) return false;
  return true;
}

void AppendAsUtf8(std::string& Out, std::string_view Bytes, bool Utf8) {
  if (Utf8) {
    Out.append(Bytes);
    return;
  }
  // Runs of ASCII go in one piece.
  std::size_t Plain = 0;
  for (std::size_t At = 0; At < Bytes.size(); ++At) {
    const auto Byte = static_cast<unsigned char>(Bytes[At]);
    if (Byte < 0x80) continue;
    Out.append(Bytes.substr(Plain, At - Plain));
    AppendCodePoint(Out, Cp1252ToUtf16(Byte));
    Plain = At + 1;
  }
  Out.append(Bytes.substr(Plain));
}

std::optional<std::string> EncodeForDocument(std::string_view Utf8Text, bool Utf8) {
  if (Utf8) return std::string(Utf8Text);
  std::string Bytes;
  bool Representable = true;
  ForEachCodePoint(Utf8Text, [&](char32_t Code) {
    if (const auto Byte = UnicodeToCp1252(Code))
      Bytes.push_back(static_cast<char>(*Byte));
    else
      Representable = false;
  });
  if (!Representable) return std::nullopt;
  return Bytes;
}
