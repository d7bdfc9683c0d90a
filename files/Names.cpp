/*
 * Sorts file names into Pascal sources and forms by their last extension: both tests pass their
 * own table to EndsInOneOf, which compares through EqualNoCase.
 */
#include "files/Names.h"

#include <algorithm>
#include <array>

namespace {

// Each entry needs its dot, since the extension compared with it starts at the dot.
constexpr std::array<std::string_view, 6> SourceExtensions{".pas", ".dpr", ".pp", ".inc", ".lpr", ".dpk"};
constexpr std::array<std::string_view, 3> FormFileExtensions{".dfm", ".lfm", ".fmx"};

bool EndsInOneOf(std::string_view FileName, std::span<const std::string_view> Extensions) {
  const std::size_t Slash = FileName.rfind('/');
  // Folders go first, so that a dot in one is not taken for the extension's: "a.pas/readme" leaves
  // "readme", which has none.
  if (Slash != std::string_view::npos) FileName.remove_prefix(Slash + 1);
  const std::size_t Dot = FileName.rfind('.');
  if (Dot == std::string_view::npos || Dot == 0) return false;
  const std::string_view Extension = FileName.substr(Dot);
  return std::any_of(Extensions.begin(), Extensions.end(),
                     [&](std::string_view Known) { return EqualNoCase(Extension, Known); });
}

} // namespace

std::string LowerAscii(std::string_view Name) {
  std::string Result(Name);
  for (char& C : Result) C = LowerAscii(C);
  return Result;
}

bool EqualNoCase(std::string_view A, std::string_view B) {
  // The sizes are compared first because std::equal reads as many bytes of B as A has.
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) { return LowerAscii(X) == LowerAscii(Y); });
}

// The span stays valid throughout, as the table is static.
std::span<const std::string_view> PascalSourceExtensions() { return SourceExtensions; }

bool IsPascalSourceName(std::string_view FileName) { return EndsInOneOf(FileName, SourceExtensions); }

std::span<const std::string_view> FormExtensions() { return FormFileExtensions; }

bool IsFormName(std::string_view FileName) { return EndsInOneOf(FileName, FormFileExtensions); }

bool IsSourceName(std::string_view FileName) { return IsPascalSourceName(FileName) || IsFormName(FileName); }
