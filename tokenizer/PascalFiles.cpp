/*
 * Judges a file by its name alone: cuts off the folder part, takes the text from the last dot and
 * compares it with the known extensions.
 */
#include "tokenizer/PascalFiles.h"

#include <algorithm>

namespace {

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool EqualNoCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(),
                    [](char X, char Y) { return LowerAscii(X) == LowerAscii(Y); });
}

} // namespace

bool IsPascalSourceName(std::string_view FileName) {
  const std::size_t Slash = FileName.rfind('/');
  if (Slash != std::string_view::npos) FileName.remove_prefix(Slash + 1);
  const std::size_t Dot = FileName.rfind('.');
  // Dot == 0 means a bare ".pas" only because the folder is already gone: "src/.pas" is refused,
  // "src/a.b.pas" yields ".pas".
  if (Dot == std::string_view::npos || Dot == 0) return false;
  const std::string_view Extension = FileName.substr(Dot);
  return std::any_of(PascalExtensions.begin(), PascalExtensions.end(),
                     [&](std::string_view Known) { return EqualNoCase(Extension, Known); });
}
