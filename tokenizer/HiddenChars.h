#pragma once
// Characters that change how a line reads without showing themselves: the
// bidirectional controls (U+202A to U+202E, U+2066 to U+2069), which reorder
// what a reader sees against what a compiler reads, and the invisible ones
// (U+200B to U+200D, U+2060, and U+FEFF anywhere but as a byte order mark
// at the very start of a text), which make two names that look the same
// differ. The view and the writers show each as a mark, its code in angle
// brackets ("<U+202E>"), in UTF-8 documents; in Windows-1252 the same bytes
// are ordinary visible characters. Plain C++, no Qt.

#include <cstddef>
#include <string_view>

// Every one of them takes three bytes of UTF-8, and its mark eight
// characters.
inline constexpr std::size_t HiddenCharBytes = 3;
inline constexpr std::size_t HiddenMarkLength = 8;

// The hidden character whose UTF-8 starts at P, or 0 when none does (also
// when fewer than three bytes are left before End). A byte order mark
// counts here; FindHiddenChar leaves out a leading one.
inline char32_t HiddenCharAt(const char* P, const char* End) {
  if (End - P < 3) return 0;
  const auto B0 = static_cast<unsigned char>(P[0]);
  const auto B1 = static_cast<unsigned char>(P[1]);
  const auto B2 = static_cast<unsigned char>(P[2]);
  if (B0 == 0xEF) return B1 == 0xBB && B2 == 0xBF ? 0xFEFF : 0;
  if (B0 != 0xE2) return 0;
  // E2 80 xx is U+2000 + (xx & 3F), E2 81 xx is U+2040 + (xx & 3F).
  if (B1 == 0x80 && ((B2 >= 0x8B && B2 <= 0x8D) || (B2 >= 0xAA && B2 <= 0xAE))) return 0x2000 + (B2 & 0x3F);
  if (B1 == 0x81 && (B2 == 0xA0 || (B2 >= 0xA6 && B2 <= 0xA9))) return 0x2040 + (B2 & 0x3F);
  return 0;
}

// The first hidden character that starts in [P, End), or End. The text
// around them lies in [TextStart, TextEnd): a character that starts before
// End may run on up to TextEnd, and a byte order mark at TextStart is no
// hidden character.
const char* FindHiddenChar(const char* P, const char* End, const char* TextStart, const char* TextEnd);

// Whether Text, a part of the text that begins at TextStart, holds one.
inline bool HasHiddenChars(std::string_view Text, const char* TextStart) {
  const char* const End = Text.data() + Text.size();
  return FindHiddenChar(Text.data(), End, TextStart, End) != End;
}

// The mark of Code, "<U+XXXX>", written into Buffer.
std::string_view HiddenMark(char32_t Code, char (&Buffer)[HiddenMarkLength]);
