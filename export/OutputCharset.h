#pragma once
// Which character set a document's bytes are in, decided the way the viewer
// decides it: UTF-8 when every line is valid UTF-8, else Windows-1252. The
// writers use it to declare or convert the characters, so that a reader of
// an exported file shows what the viewer shows. A document of ASCII alone
// needs neither, and its exports stay byte for byte what they always were.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tokenizer/SourceText.h"
#include "tokenizer/DocumentCharacters.h"
#include "tokenizer/Utf8.h"

enum class TTextEncoding { Ascii, Utf8, Windows1252 };

// Each line is checked on its own: a sequence cut by a line break is not
// UTF-8, as the viewer has it.
TTextEncoding DetectTextEncoding(const TSourceText& Source);
TTextEncoding DetectTextEncoding(std::string_view Text);

// The character set's name as HTML and HTTP spell it: "utf-8" or
// "windows-1252"; empty for Ascii.
std::string_view CharsetName(TTextEncoding Encoding);

// One character of Text from Pos on, decoded in Encoding (Ascii reads as
// Windows-1252, which it is a part of). Length is the bytes it takes, at
// least 1. Text must be valid in Encoding.
struct TDecodedChar {
  char32_t Code;
  std::size_t Length;
};
TDecodedChar DecodeChar(std::string_view Text, std::size_t Pos, TTextEncoding Encoding);

// Appends the UTF-8 form of Code to Out (Code at most U+10FFFF, no surrogate).
template <class TOut>
void AppendUtf8(TOut& Out, char32_t Code) {
  char Bytes[4];
  Out.Append(std::string_view(Bytes, EncodeUtf8(Code, Bytes)));
}
