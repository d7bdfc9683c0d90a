#pragma once
// UTF-8 as the modern syntax reads it: whether a document is valid UTF-8, and
// which characters may stand in an identifier.

#include <cstddef>
#include <cstdint>
#include <string_view>

// True when every byte of Text is below 128.
bool IsAscii(std::string_view Text);

// True when Text is well-formed UTF-8: no stray continuation byte, no
// truncated sequence, no overlong form, no surrogate, nothing above
// U+10FFFF. Pure ASCII (and the empty text) is valid.
bool IsValidUtf8(std::string_view Text);

// What a lead byte of well-formed UTF-8 asks of the bytes after it: how many
// continuation bytes follow, and the range the first of them must lie in,
// narrower after E0, ED, F0 and F4 so that overlong forms, surrogates and
// values past U+10FFFF are refused. Need is 0 for a byte that cannot lead.
struct TUtf8Lead {
  int Need;
  unsigned char Lo, Hi;
};
constexpr TUtf8Lead Utf8LeadOf(unsigned char Lead) {
  if (Lead >= 0xC2 && Lead <= 0xDF) return {1, 0x80, 0xBF};
  if (Lead == 0xE0) return {2, 0xA0, 0xBF};
  if (Lead == 0xED) return {2, 0x80, 0x9F};
  if (Lead >= 0xE1 && Lead <= 0xEF) return {2, 0x80, 0xBF};
  if (Lead == 0xF0) return {3, 0x90, 0xBF};
  if (Lead >= 0xF1 && Lead <= 0xF3) return {3, 0x80, 0xBF};
  if (Lead == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

// The same check as IsValidUtf8 for text that arrives in pieces: bytes fed
// one at a time, over any number of runs.
class TUtf8Check {
public:
  void Feed(unsigned char Byte) {
    if (FBad || (Byte < 0x80 && FNeed == 0)) return;
    if (FNeed > 0) {
      if (Byte < FLo || Byte > FHi) {
        FBad = true;
        return;
      }
      --FNeed;
      FLo = 0x80;
      FHi = 0xBF;
      return;
    }
    const TUtf8Lead Lead = Utf8LeadOf(Byte);
    if (Lead.Need == 0) FBad = true;
    FNeed = Lead.Need;
    FLo = Lead.Lo;
    FHi = Lead.Hi;
  }
  // A point no character may continue past, such as a line's end.
  void Break() {
    if (FNeed > 0) FBad = true;
    FNeed = 0;
  }
  // Between two characters: no continuation byte is due.
  bool AtBoundary() const { return FNeed == 0; }
  bool Valid() const { return !FBad && FNeed == 0; }

private:
  bool FBad = false;
  int FNeed = 0;
  unsigned char FLo = 0x80, FHi = 0xBF;
};

// The character that starts at P, of a text known to be valid UTF-8, and the
// number of bytes it takes (1 to 4). P must be before the text's end.
struct TCodePoint {
  std::uint32_t Value;
  std::size_t Length;
};
TCodePoint DecodeUtf8(const unsigned char* P);

// Whether a character above U+007F counts as a letter of an identifier. Not
// the Unicode letter categories, which would need their tables: every
// character is a letter except the blocks that hold only punctuation,
// symbols, spaces, arrows, box drawing, emoji and private use, so that
// "Größe" and "значение" are one identifier while "×", "€", "→", a no-break
// space and emoji stay apart from the words around them.
bool IsIdentifierCodePoint(std::uint32_t Value);

// Characters of valid UTF-8 taken a byte at a time, for readers that see the
// text in pieces (tokens), which may cut a character in two.
class TUtf8Reader {
public:
  // True when Byte ends a character, which is then in Code.
  bool Feed(unsigned char Byte, char32_t& Code) {
    if (FNeed == 0) {
      if (Byte < 0x80) {
        Code = Byte;
        return true;
      }
      FNeed = Byte >= 0xF0 ? 3 : Byte >= 0xE0 ? 2 : 1;
      FCode = Byte & (0x3Fu >> FNeed);
      return false;
    }
    FCode = (FCode << 6) | (Byte & 0x3Fu);
    if (--FNeed != 0) return false;
    Code = FCode;
    return true;
  }

private:
  char32_t FCode = 0;
  int FNeed = 0;
};

// The UTF-8 form of Code (at most U+10FFFF, no surrogate) in Bytes; returns
// the number of bytes it takes.
constexpr std::size_t EncodeUtf8(char32_t Code, char (&Bytes)[4]) {
  if (Code < 0x80) {
    Bytes[0] = static_cast<char>(Code);
    return 1;
  }
  if (Code < 0x800) {
    Bytes[0] = static_cast<char>(0xC0 | (Code >> 6));
    Bytes[1] = static_cast<char>(0x80 | (Code & 0x3F));
    return 2;
  }
  if (Code < 0x10000) {
    Bytes[0] = static_cast<char>(0xE0 | (Code >> 12));
    Bytes[1] = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Bytes[2] = static_cast<char>(0x80 | (Code & 0x3F));
    return 3;
  }
  Bytes[0] = static_cast<char>(0xF0 | (Code >> 18));
  Bytes[1] = static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
  Bytes[2] = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
  Bytes[3] = static_cast<char>(0x80 | (Code & 0x3F));
  return 4;
}
