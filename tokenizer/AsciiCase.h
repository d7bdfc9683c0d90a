#pragma once
// Letter case of names in sources, settings and file names: only "A" to "Z"
// and "a" to "z" have a case. Bytes 128 to 255 are never folded, whatever the
// locale, as the tokenizer never takes them for letters.

#include <algorithm>
#include <string>
#include <string_view>

constexpr char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

constexpr bool EqualNoCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return LowerAscii(X) == LowerAscii(Y); });
}

inline std::string LowerAsciiCopy(std::string_view Text) {
  std::string Lower(Text);
  for (char& C : Lower) C = LowerAscii(C);
  return Lower;
}
