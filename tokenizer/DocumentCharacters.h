#pragma once
// How the document's 8-bit text is read as characters. A document is shown
// as UTF-8 when each of its lines is valid UTF-8, else as Windows-1252;
// these helpers decide it and turn its bytes into Unicode and back for the
// clipboard, the view, the search and the writers, without any locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tokenizer/SourceText.h"
#include "tokenizer/Utf8.h"

// Windows-1252 to UTF-16. The five bytes the code page leaves undefined map
// to the C1 control of the same number.
char16_t Cp1252ToUtf16(unsigned char Byte);

// The byte that stands for Code in Windows-1252, if any.
std::optional<unsigned char> UnicodeToCp1252(char32_t Code);

// A continuation byte of a UTF-8 sequence (10xxxxxx).
constexpr bool IsUtf8Continuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// Whether the document holds no byte above 127.
bool IsAsciiDocument(const TSourceText& Source);

// Whether the document reads as UTF-8: each line on its own is valid, so a
// sequence split by a line break is broken, even where the lines lie back
// to back in the buffer. A document of ASCII alone is UTF-8.
bool IsUtf8Document(const TSourceText& Source);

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
  TUtf8Reader Reader;
  for (const char Byte : Bytes)
    if (char32_t Code; Reader.Feed(static_cast<unsigned char>(Byte), Code)) Out(Code);
}
