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

enum class TTextEncoding { Ascii, Utf8, Windows1252 };

// Each line is checked on its own: a sequence cut by a line break is not
// UTF-8, as the viewer has it.
TTextEncoding DetectTextEncoding(const TSourceText& Source);
TTextEncoding DetectTextEncoding(std::string_view Text);

// The character set's name as HTML and HTTP spell it: "utf-8" or
// "windows-1252"; empty for Ascii.
std::string_view CharsetName(TTextEncoding Encoding);

// The character a Windows-1252 byte stands for. The five bytes the code page
// leaves undefined map to the C1 control of the same number.
char32_t Windows1252ToUnicode(unsigned char Byte);
// The Windows-1252 byte of a character, or 0 when the code page has none
// (for U+0000 as well).
unsigned char UnicodeToWindows1252(char32_t Code);

// One character of Text from Pos on, decoded in Encoding (Ascii reads as
// Windows-1252, which it is a part of). Length is the bytes it takes, at
// least 1. Text must be valid in Encoding.
struct TDecodedChar {
  char32_t Code;
  std::size_t Length;
};
TDecodedChar DecodeChar(std::string_view Text, std::size_t Pos, TTextEncoding Encoding);

// Characters of valid UTF-8 taken a byte at a time, for writers that see
// the text in tokens, which may cut a character in two.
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

// Appends the UTF-8 form of Code to Out (Code at most U+10FFFF, no surrogate).
template <class TOut>
void AppendUtf8(TOut& Out, char32_t Code) {
  char Bytes[4];
  std::size_t Length;
  if (Code < 0x80) {
    Bytes[0] = static_cast<char>(Code);
    Length = 1;
  } else if (Code < 0x800) {
    Bytes[0] = static_cast<char>(0xC0 | (Code >> 6));
    Bytes[1] = static_cast<char>(0x80 | (Code & 0x3F));
    Length = 2;
  } else if (Code < 0x10000) {
    Bytes[0] = static_cast<char>(0xE0 | (Code >> 12));
    Bytes[1] = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Bytes[2] = static_cast<char>(0x80 | (Code & 0x3F));
    Length = 3;
  } else {
    Bytes[0] = static_cast<char>(0xF0 | (Code >> 18));
    Bytes[1] = static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
    Bytes[2] = static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
    Bytes[3] = static_cast<char>(0x80 | (Code & 0x3F));
    Length = 4;
  }
  Out.Append(std::string_view(Bytes, Length));
}
