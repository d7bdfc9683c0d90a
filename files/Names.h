#pragma once
// Comparing names the way file names and settings keys are compared here.

#include <span>
#include <string>
#include <string_view>

constexpr char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// Name with A-Z lowered and every other byte as it is: a key under which
// names that EqualNoCase holds equal meet.
std::string LowerAscii(std::string_view Name);

// Equal when they differ at most in the letter case of A-Z; other bytes,
// those above 127 included, must match exactly, so the result never depends
// on the locale.
bool EqualNoCase(std::string_view A, std::string_view B);

// The extensions of Pascal sources, with their dot: .pas .dpr .pp .inc .lpr .dpk.
std::span<const std::string_view> PascalSourceExtensions();

// FileName (a name or a path) ends in one of PascalSourceExtensions, in any
// letter case. A name that is only an extension (".pas") is not a source.
bool IsPascalSourceName(std::string_view FileName);

// The extensions of form files, with their dot: .dfm .lfm .fmx.
std::span<const std::string_view> FormExtensions();
// The same test for FormExtensions.
bool IsFormName(std::string_view FileName);
// A Pascal source or a form: what the folder walks of the exporter, the
// site, the folder panel and find in files take.
bool IsSourceName(std::string_view FileName);
