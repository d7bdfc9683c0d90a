#pragma once
// Which files are Pascal sources by their names: the one list that the
// viewer's Open dialog and the exporter's folder walk both go by.

#include <array>
#include <string_view>

// With their dots, lowercase; names match them in any letter case.
inline constexpr std::array<std::string_view, 6> PascalExtensions = {".pas", ".pp",  ".inc",
                                                                     ".dpr", ".lpr", ".dpk"};

// Whether FileName (a bare name or a path) ends in one of PascalExtensions,
// in any letter case. A name that is nothing but the extension (".pas", a
// hidden file) is no source.
bool IsPascalSourceName(std::string_view FileName);
