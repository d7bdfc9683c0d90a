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
