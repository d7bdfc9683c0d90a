#pragma once
// Every fact about each of the eight styles, in one table indexed by style
// position (TStyleIndex): the settings file's keys, the preferences dialog's
// row, the token kinds drawn in it, its HTML class and RTF color entry, and
// its defaults. Everything else that needs such a fact reads it here, and the
// orders other places use (RTF color table, HTML style sheet, kind to style)
// are derived from the table below rather than written out again.

#include <array>
#include <cstdint>
#include <string_view>

#include "styles/TokenStyles.h"

// Bit (1 << Kind) for each token kind in a set of kinds.
using TTokenKinds = std::uint16_t;
constexpr TTokenKinds KindBit(TTokenKind Kind) { return static_cast<TTokenKinds>(1u << Kind); }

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
  // The token kinds drawn in this style; every kind but tkEndOfLine is in
  // exactly one style.
  TTokenKinds Kinds;
  // The HTML page's class for the style, and the position of its line in
  // the page's style sheet. The default style's class is the preformatted
  // block's own: its tokens never get a span.
  std::string_view HtmlClass;
  int HtmlLine;
  // A style that looks like the default one gets neither a class line nor
  // spans in the page, unless these say otherwise.
  bool HtmlAlwaysClassLine;
  bool HtmlAlwaysSpan;
  // The element a site page writes the style's runs in, in place of a span
  // of its class (export/HtmlExport.h's THtmlNames::Site): short names, the
  // most frequent kinds the shortest, since a page has one per run. The
  // default style's runs are the block's own and get none.
  std::string_view SiteElement;
};

inline constexpr const char* SectionColors = "Colors";
inline constexpr const char* SectionStyles = "Styles";

inline constexpr std::array<TStyleInfo, StyleCount> StyleInfos = {{
    {siDefault, "Identifier", "DefaultBk", "DefaultFg", "defaultBk", "defaultFg", "", "", 0,
     0xFFFFFF, 0x000000, false, false, KindBit(tkIdentifier) | KindBit(tkSpace), "default", 0, true, false, ""},
    {siRes, "Reserved", "ResBk", "ResFg", "ResBk", "ResFg", "resBold", "resItal", 1,
     0xFFFFFF, 0x000000, true, false, KindBit(tkReserved), "reserved", 7, true, true, "b"},
    {siAsm, "Assembler", "AsmBk", "AsmFg", "AsmBk", "AsmFg", "asmBold", "asmItal", 5,
     0xFFFFFF, 0x0000CC, true, false, KindBit(tkAssembler), "assembler", 5, false, false, "code"},
    {siCom, "Comment", "ComBk", "ComFg", "ComBk", "ComFg", "comBold", "comItal", 4,
     0xE0E9E9, 0x990000, true, false, KindBit(tkComment), "comment", 1, true, true, "i"},
    {siStr, "String", "StrBk", "StrFg", "StrBk", "StrFg", "strBold", "strItal", 2,
     0xFFFFFF, 0xFF3333, true, false, KindBit(tkString), "string", 3, false, false, "q"},
    {siNum, "Number", "NumBk", "NumFg", "NumBk", "NumFg", "numBold", "numItal", 3,
     0xFFFFFF, 0x009900, true, false, KindBit(tkNumber), "number", 4, false, false, "u"},
    {siSym, "Symbol", "SymBk", "SymFg", "SymBk", "SymFg", "symBold", "symItal", 6,
     0xFFFFFF, 0x000000, true, false, KindBit(tkSymbol), "symbol", 6, false, false, "s"},
    {siPre, "Preprocessor", "PreBk", "PreFg", "PreBk", "PreFg", "PreBold", "PreItal", 7,
     0xE0FFE0, 0x009900, true, false, KindBit(tkPreprocessor), "precompiler", 2, true, false, "em"},
}};

namespace styleinfo_detail {
// The style positions ordered by a column that numbers them 0..7.
template <class TColumn>
constexpr std::array<TStyleIndex, StyleCount> OrderBy(TColumn Column) {
  std::array<TStyleIndex, StyleCount> Order{};
  for (const TStyleInfo& Info : StyleInfos) Order[static_cast<std::size_t>(Column(Info))] = Info.Index;
  return Order;
}

constexpr std::array<int, TokenKindCount> MakeStyleByKind() {
  std::array<int, TokenKindCount> Result{};
  for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
    Result[static_cast<std::size_t>(Kind)] = -1;
    for (const TStyleInfo& Info : StyleInfos)
      if (Info.Kinds & KindBit(static_cast<TTokenKind>(Kind))) Result[static_cast<std::size_t>(Kind)] = Info.Index;
  }
  return Result;
}
} // namespace styleinfo_detail

// Style positions in ColorIndex order: the RTF color table's order, and the
// order in which the settings are loaded.
inline constexpr std::array<TStyleIndex, StyleCount> StylesByColorIndex =
    styleinfo_detail::OrderBy([](const TStyleInfo& Info) { return Info.ColorIndex; });
// Style positions in the order of the HTML page's style sheet.
inline constexpr std::array<TStyleIndex, StyleCount> StylesByHtmlLine =
    styleinfo_detail::OrderBy([](const TStyleInfo& Info) { return Info.HtmlLine; });
// The style of each token kind; -1 for tkEndOfLine, which is never drawn.
inline constexpr std::array<int, TokenKindCount> StyleByKind = styleinfo_detail::MakeStyleByKind();

namespace styleinfo_detail {
// Each column that numbers the styles must number each exactly once, and
// each kind but the line end must belong to exactly one style.
template <class TColumn>
constexpr bool IsPermutation(TColumn Column) {
  unsigned Seen = 0;
  for (const TStyleInfo& Info : StyleInfos) {
    const int Value = Column(Info);
    if (Value < 0 || Value >= StyleCount || (Seen & (1u << Value))) return false;
    Seen |= 1u << Value;
  }
  return true;
}

constexpr bool Consistent() {
  for (int i = 0; i < StyleCount; ++i)
    if (StyleInfos[i].Index != i) return false;
  if (!IsPermutation([](const TStyleInfo& Info) { return Info.ColorIndex; })) return false;
  if (!IsPermutation([](const TStyleInfo& Info) { return Info.HtmlLine; })) return false;
  TTokenKinds Covered = 0;
  for (const TStyleInfo& Info : StyleInfos) {
    if (Covered & Info.Kinds) return false;
    Covered |= Info.Kinds;
  }
  const TTokenKinds AllDrawn = static_cast<TTokenKinds>(((1u << TokenKindCount) - 1) & ~KindBit(tkEndOfLine));
  if (Covered != AllDrawn || StyleInfos[siDefault].HtmlLine != 0 || !StyleInfos[siDefault].SiteElement.empty())
    return false;
  for (const TStyleInfo& Info : StyleInfos)
    for (const TStyleInfo& Other : StyleInfos)
      if (Info.Index != siDefault && (Info.SiteElement.empty() || (Info.Index != Other.Index && Info.SiteElement == Other.SiteElement)))
        return false;
  return true;
}
} // namespace styleinfo_detail
static_assert(styleinfo_detail::Consistent(),
              "style table rows out of place, a numbering column repeats a number, a token kind "
              "is in no style or in two, or a site element is missing or repeated");
