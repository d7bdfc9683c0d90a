#pragma once
// How the document's 8-bit text is read as characters. A document is shown
// as UTF-8 when all of its bytes form valid UTF-8, else as Windows-1252;
// these helpers turn its bytes into Unicode and back for the clipboard, the
// view and the search, without any locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Windows-1252 to UTF-16. The five bytes the code page leaves undefined map
// to the C1 control of the same number.
char16_t Cp1252ToUtf16(unsigned char Byte);

// The byte that stands for Code in Windows-1252, if any.
std::optional<unsigned char> Utf16ToCp1252(char16_t Code);

// A continuation byte of a UTF-8 sequence (10xxxxxx).
constexpr bool IsUtf8Continuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// Appends Bytes to Out as UTF-8: copied when Utf8 (they must be whole,
// valid characters), else decoded from Windows-1252.
void AppendAsUtf8(std::string& Out, std::string_view Bytes, bool Utf8);

// Text (UTF-8) in the document's encoding: itself for a UTF-8 document, else
// its Windows-1252 bytes; nullopt when a character has no Windows-1252 byte
// (such text cannot occur in the document).
std::optional<std::string> EncodeForDocument(std::string_view Utf8Text, bool Utf8);

// Code points of well-formed UTF-8 Bytes, calling Out(code point) for each.
template <class TOut>
void ForEachCodePoint(std::string_view Bytes, TOut&& Out) {
  const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data());
  const auto* End = P + Bytes.size();
  while (P < End) {
    const unsigned char Byte = *P++;
    if (Byte < 0x80) {
      Out(static_cast<char32_t>(Byte));
      continue;
    }
    int Need = Byte >= 0xF0 ? 3 : Byte >= 0xE0 ? 2 : 1;
    char32_t Code = Byte & (0x3F >> Need);
    for (; Need > 0 && P < End; --Need, ++P) Code = (Code << 6) | (*P & 0x3F);
    Out(Code);
  }
}
