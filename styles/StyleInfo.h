#pragma once
// What the settings file, the preferences dialog and the writers all need to
// know about each of the eight styles, in one table indexed by style
// position (TStyleIndex).

#include <array>
#include <cstdint>
#include <string_view>

#include "styles/TokenStyles.h"

struct TStyleInfo {
  TStyleIndex Index;
  std::string_view RowName;        // the preferences dialog's row: "Identifier", ...
  // Keys of section "Colors". Reading matches them without regard to case;
  // the written form differs from the read form only for the default style.
  std::string_view BkKey;
  std::string_view FgKey;
  std::string_view BkKeyWritten;
  std::string_view FgKeyWritten;
  // Keys of section "Styles"; empty for the default style, whose Bold and
  // Italic are never stored.
  std::string_view BoldKey;
  std::string_view ItalKey;
  std::int32_t ColorIndex;         // fixed entry in the RTF color table
  TColor DefaultBk;                // plain RGB ($BBGGRR)
  TColor DefaultFg;
  bool DefaultBold;
  bool DefaultItalic;
};

inline constexpr const char* SectionColors = "Colors";
inline constexpr const char* SectionStyles = "Styles";

inline constexpr std::array<TStyleInfo, StyleCount> StyleInfos = {{
    {siDefault, "Identifier", "DefaultBk", "DefaultFg", "defaultBk", "defaultFg", "", "", 0,
     0xFFFFFF, 0x000000, false, false},
    {siRes, "Reserved", "ResBk", "ResFg", "ResBk", "ResFg", "resBold", "resItal", 1,
     0xFFFFFF, 0x000000, true, false},
    {siAsm, "Assembler", "AsmBk", "AsmFg", "AsmBk", "AsmFg", "asmBold", "asmItal", 5,
     0xFFFFFF, 0x0000CC, true, false},
    {siCom, "Comment", "ComBk", "ComFg", "ComBk", "ComFg", "comBold", "comItal", 4,
     0xE0E9E9, 0x990000, true, false},
    {siStr, "String", "StrBk", "StrFg", "StrBk", "StrFg", "strBold", "strItal", 2,
     0xFFFFFF, 0xFF3333, true, false},
    {siNum, "Number", "NumBk", "NumFg", "NumBk", "NumFg", "numBold", "numItal", 3,
     0xFFFFFF, 0x009900, true, false},
    {siSym, "Symbol", "SymBk", "SymFg", "SymBk", "SymFg", "symBold", "symItal", 6,
     0xFFFFFF, 0x000000, true, false},
    {siPre, "Preprocessor", "PreBk", "PreFg", "PreBk", "PreFg", "PreBold", "PreItal", 7,
     0xE0FFE0, 0x009900, true, false},
}};

// Style positions in ColorIndex order: the RTF color table's order, and the
// order in which the settings are loaded.
inline constexpr std::array<TStyleIndex, StyleCount> StylesByColorIndex = {
    siDefault, siRes, siStr, siNum, siCom, siAsm, siSym, siPre};

namespace styleinfo_detail {
constexpr bool Consistent() {
  for (int i = 0; i < StyleCount; ++i) {
    if (StyleInfos[i].Index != i) return false;
    if (StyleInfos[StylesByColorIndex[i]].ColorIndex != i) return false;
  }
  return true;
}
} // namespace styleinfo_detail
static_assert(styleinfo_detail::Consistent(),
              "style table rows out of place, or ColorIndex order broken");
