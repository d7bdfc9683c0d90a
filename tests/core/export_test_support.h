#pragma once
// Helpers the export tests share.

#include <string>
#include <string_view>
#include <vector>

// The lines of Text, each without Break; a break at the very end adds no
// empty line.
inline std::vector<std::string> SplitLines(std::string_view Text, std::string_view Break) {
  std::vector<std::string> Lines;
  for (std::size_t Pos = 0; Pos < Text.size();) {
    const std::size_t End = Text.find(Break, Pos);
    Lines.emplace_back(Text.substr(Pos, End - Pos));
    if (End == std::string_view::npos) break;
    Pos = End + Break.size();
  }
  return Lines;
}
