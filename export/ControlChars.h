#pragma once
// Control characters made visible, for outputs whose readers would act on
// them: a terminal runs an escape byte in a comment as a command, TeX stops
// at a NUL. They are shown as "cat -v" shows them: "^@" to "^_" for U+0000
// to U+001F, "^?" for U+007F, and "M-^@" to "M-^_" for the C1 controls
// U+0080 to U+009F. A tab is a control character too; callers that keep
// tabs test for it first.

#include <string>
#include <string_view>

inline bool IsControlChar(char32_t Code) { return Code < 0x20 || (Code >= 0x7F && Code < 0xA0); }

// The visible form of a control character, in Buffer (at least 4 bytes).
inline std::string_view CaretForm(char32_t Code, char* Buffer) {
  if (Code == 0x7F) return "^?";
  std::size_t Length = 0;
  if (Code >= 0x80) {
    Buffer[Length++] = 'M';
    Buffer[Length++] = '-';
    Code -= 0x80;
  }
  Buffer[Length++] = '^';
  Buffer[Length++] = static_cast<char>('@' + Code);
  return std::string_view(Buffer, Length);
}

// Text for a message, with every control character in the form above, so
// that a file name or an option value cannot act on the terminal or the
// box that shows it (an escape sequence, a bell, a carriage return that
// rewrites the line, a line break that fakes another message). The text is
// read as UTF-8; a byte that is no part of a well-formed character is shown
// as "cat -v" shows such a byte: "M-" and the form of its low seven bits
// ("M-^[" for a stray 0x9B, which an 8-bit terminal would take as an
// escape, "M-~" for 0xFE).
std::string VisibleText(std::string_view Text);
