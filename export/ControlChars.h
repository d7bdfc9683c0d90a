#pragma once
// Control characters made visible, for outputs whose readers would act on
// them: a terminal runs an escape byte in a comment as a command, TeX stops
// at a NUL. They are shown as "cat -v" shows them: "^@" to "^_" for U+0000
// to U+001F, "^?" for U+007F, and "M-^@" to "M-^_" for the C1 controls
// U+0080 to U+009F. A tab is a control character too; callers that keep
// tabs test for it first.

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
