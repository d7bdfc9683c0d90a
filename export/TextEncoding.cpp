#include "export/TextEncoding.h"

#include <array>

#include "export/ByteSearch.h"

namespace {

constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Whether a line of bytes is valid UTF-8, and whether it holds any byte
// above 127 at all.
struct TLineCheck {
  bool Valid = true;
  bool NonAscii = false;
};

TLineCheck CheckLine(std::string_view Line) {
  TLineCheck Check;
  const auto* P = reinterpret_cast<const unsigned char*>(Line.data());
  const unsigned char* const End = P + Line.size();
  for (;;) {
    P = reinterpret_cast<const unsigned char*>(
        FindHighByte(reinterpret_cast<const char*>(P), reinterpret_cast<const char*>(End)));
    if (P == End) break;
    const unsigned char Lead = *P++;
    Check.NonAscii = true;
    // The first continuation byte's range rules out overlong forms,
    // surrogates and values past U+10FFFF.
    int Need;
    unsigned char Lo = 0x80, Hi = 0xBF;
    if (Lead >= 0xC2 && Lead <= 0xDF) {
      Need = 1;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
      Need = 2;
      if (Lead == 0xE0) Lo = 0xA0;
      if (Lead == 0xED) Hi = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
      Need = 3;
      if (Lead == 0xF0) Lo = 0x90;
      if (Lead == 0xF4) Hi = 0x8F;
    } else {
      Check.Valid = false;
      return Check;
    }
    for (; Need > 0; --Need, Lo = 0x80, Hi = 0xBF) {
      if (P == End || *P < Lo || *P > Hi) {
        Check.Valid = false;
        return Check;
      }
      ++P;
    }
  }
  return Check;
}

} // namespace

TTextEncoding DetectTextEncoding(const TSourceText& Source) {
  if (Source.Empty()) return TTextEncoding::Ascii;
  // The lines lie in order in one buffer with ASCII breaks between them, so
  // one scan over it all settles the common case of a document of ASCII.
  const char* const End = Source.Data() + Source.LinesEnd();
  if (FindHighByte(Source.Data(), End) == End) return TTextEncoding::Ascii;
  // Without a line table, the ASCII breaks split a sequence just as the
  // table would.
  if (!Source.HasLineTable()) {
    const TLineCheck Check = CheckLine({Source.Data(), Source.Size()});
    return !Check.Valid ? TTextEncoding::Windows1252 : Check.NonAscii ? TTextEncoding::Utf8 : TTextEncoding::Ascii;
  }
  bool NonAscii = false;
  for (std::size_t I = 0; I < Source.LineCount(); ++I) {
    const TLineCheck Check = CheckLine(Source.Line(I));
    if (!Check.Valid) return TTextEncoding::Windows1252;
    NonAscii = NonAscii || Check.NonAscii;
  }
  return NonAscii ? TTextEncoding::Utf8 : TTextEncoding::Ascii;
}

TTextEncoding DetectTextEncoding(std::string_view Text) {
  const TLineCheck Check = CheckLine(Text);
  if (!Check.Valid) return TTextEncoding::Windows1252;
  return Check.NonAscii ? TTextEncoding::Utf8 : TTextEncoding::Ascii;
}

std::string_view CharsetName(TTextEncoding Encoding) {
  switch (Encoding) {
  case TTextEncoding::Utf8: return "utf-8";
  case TTextEncoding::Windows1252: return "windows-1252";
  case TTextEncoding::Ascii: break;
  }
  return {};
}

char32_t Windows1252ToUnicode(unsigned char Byte) {
  return Byte >= 0x80 && Byte < 0xA0 ? Cp1252High[Byte - 0x80] : char32_t(Byte);
}

unsigned char UnicodeToWindows1252(char32_t Code) {
  if (Code < 0x80 || (Code >= 0xA0 && Code <= 0xFF)) return static_cast<unsigned char>(Code);
  for (std::size_t I = 0; I < Cp1252High.size(); ++I)
    if (Cp1252High[I] == Code) return static_cast<unsigned char>(0x80 + I);
  return 0;
}

TDecodedChar DecodeChar(std::string_view Text, std::size_t Pos, TTextEncoding Encoding) {
  const auto Lead = static_cast<unsigned char>(Text[Pos]);
  if (Lead < 0x80 || Encoding != TTextEncoding::Utf8) return {Windows1252ToUnicode(Lead), 1};
  const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : 2;
  char32_t Code = Lead & (0x7F >> Length);
  for (std::size_t I = 1; I < Length && Pos + I < Text.size(); ++I)
    Code = (Code << 6) | (static_cast<unsigned char>(Text[Pos + I]) & 0x3F);
  return {Code, Length};
}
