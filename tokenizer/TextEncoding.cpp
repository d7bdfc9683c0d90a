#include "tokenizer/TextEncoding.h"

#include <array>

namespace {

constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendCodePoint(std::string& Out, char32_t Code) {
  if (Code < 0x80) {
    Out.push_back(static_cast<char>(Code));
  } else if (Code < 0x800) {
    Out.push_back(static_cast<char>(0xC0 | (Code >> 6)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else if (Code < 0x10000) {
    Out.push_back(static_cast<char>(0xE0 | (Code >> 12)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  } else {
    Out.push_back(static_cast<char>(0xF0 | (Code >> 18)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
    Out.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
  }
}

} // namespace

char16_t Cp1252ToUtf16(unsigned char Byte) {
  return Byte >= 0x80 && Byte < 0xA0 ? Cp1252High[Byte - 0x80] : char16_t(Byte);
}

std::optional<unsigned char> Utf16ToCp1252(char16_t Code) {
  if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) return static_cast<unsigned char>(Code);
  for (std::size_t At = 0; At < Cp1252High.size(); ++At)
    if (Cp1252High[At] == Code) return static_cast<unsigned char>(0x80 + At);
  return std::nullopt;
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
    const auto Byte = Code < 0x10000 ? Utf16ToCp1252(static_cast<char16_t>(Code)) : std::nullopt;
    if (Byte)
      Bytes.push_back(static_cast<char>(*Byte));
    else
      Representable = false;
  });
  if (!Representable) return std::nullopt;
  return Bytes;
}
