#include "cli/LayoutOptions.h"

#include <charconv>
#include <string>

#include "export/HtmlClassNames.h"

namespace {

enum class TValue { None, LineStart, Font, FontSize, TabWidth, ClassPrefix };

struct TLayoutOptionInfo {
  std::string_view Name;
  std::string_view Alias;    // a second spelling, or empty
  TLayoutOption Option;
  TValue Value;
};

// Which formats take each is in their rows (cli/OutputFormats.cpp).
constexpr TLayoutOptionInfo LayoutOptions[] = {
    {"--line-numbers", "-n", loLineNumbers, TValue::None},
    {"--line-start", "", loLineStart, TValue::LineStart},
    {"--anchors", "", loAnchors, TValue::None},
    {"--fragment", "", loFragment, TValue::None},
    {"--inline-styles", "", loInlineStyles, TValue::None},
    {"--class-prefix", "", loClassPrefix, TValue::ClassPrefix},
    {"--print-style", "", loPrintStyle, TValue::None},
    {"--font", "", loFont, TValue::Font},
    {"--font-size", "", loFontSize, TValue::FontSize},
    {"--backgrounds", "", loBackgrounds, TValue::None},
    {"--tab-width", "", loTabWidth, TValue::TabWidth},
    {"--no-hidden-marks", "", loNoHiddenMarks, TValue::None},
};

// The names of the formats that take Option, in the table's order.
std::string FormatsTaking(TLayoutOption Option) {
  std::string List;
  for (const TOutputFormat& Format : OutputFormats()) {
    if (!(Format.Layout & Option)) continue;
    if (!List.empty()) List += ", ";
    List += Format.Name;
  }
  return List;
}

// A whole decimal number in [Min, Max], or nothing.
bool ParseWhole(std::string_view Text, std::uint32_t Min, std::uint32_t Max, std::uint32_t& Value) {
  const char* const End = Text.data() + Text.size();
  auto [Ptr, Ec] = std::from_chars(Text.data(), End, Value);
  return !Text.empty() && Ec == std::errc() && Ptr == End && Value >= Min && Value <= Max;
}

// Points as "10" or "10.5": RTF counts the size in half points.
bool ParseHalfPoints(std::string_view Text, unsigned& HalfPoints) {
  std::string_view Whole = Text, Fraction;
  if (const std::size_t Dot = Text.find('.'); Dot != std::string_view::npos) {
    Whole = Text.substr(0, Dot);
    Fraction = Text.substr(Dot + 1);
  }
  std::uint32_t Points = 0;
  if (!ParseWhole(Whole, 1, 1000, Points)) return false;
  unsigned Half = 0;
  if (Text.find('.') != std::string_view::npos) {
    if (Fraction == "5") Half = 1;
    else if (Fraction != "0") return false;
  }
  HalfPoints = Points * 2 + Half;
  return HalfPoints <= 2000;
}

// Bytes that would end the name early in a style sheet, a style attribute or
// an RTF font table.
bool IsFontName(std::string_view Name) {
  if (Name.empty()) return false;
  for (const char C : Name) {
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x20 || Byte == 0x7F) return false;
    if (std::string_view("\"'\\{};<>&").find(C) != std::string_view::npos) return false;
  }
  return true;
}

void StoreValue(TExportOptions& Options, const TLayoutOptionInfo& Info, std::string_view Value) {
  const std::string Name(Info.Name);
  const std::string Given(Value);
  TDocumentOptions& Document = Options.Document;
  switch (Info.Value) {
  case TValue::None: break;
  case TValue::LineStart:
    if (!ParseWhole(Value, 0, 999999999, Document.LineStart))
      throw EUsageError(Name + " needs a line number from 0 to 999999999, not '" + Given + "'");
    break;
  case TValue::Font:
    if (!IsFontName(Value))
      throw EUsageError(Name + " needs a font name without control characters or any of \"'\\{};<>&, not '" +
                        Given + "'");
    Document.FontName = Given;
    break;
  case TValue::FontSize:
    if (!ParseHalfPoints(Value, Document.FontHalfPoints))
      throw EUsageError(Name + " needs a size in points from 1 to 1000 in steps of 0.5, not '" + Given + "'");
    break;
  case TValue::TabWidth: {
    std::uint32_t Width = 0;
    if (!ParseWhole(Value, 1, 64, Width))
      throw EUsageError(Name + " needs a number of columns from 1 to 64, not '" + Given + "'");
    Document.TabWidth = Width;
    break;
  }
  case TValue::ClassPrefix:
    if (!IsClassPrefix(Value))
      throw EUsageError(Name + " needs a CSS name of ASCII letters, digits, - and _ that starts with neither a digit "
                               "nor - and a digit, not '" + Given + "'");
    Document.ClassNames = THtmlClassNames::Prefixed(Value);
    break;
  }
}

} // namespace

bool ParseLayoutOption(const std::vector<std::string_view>& Args, std::size_t& I, TExportOptions& Options) {
  const std::string_view Arg = Args[I];
  for (const TLayoutOptionInfo& Info : LayoutOptions) {
    std::string_view Value;
    bool HasValue = false;
    if (Arg == Info.Name || (!Info.Alias.empty() && Arg == Info.Alias)) {
      if (Info.Value != TValue::None) {
        if (I + 1 >= Args.size()) throw EUsageError(std::string(Info.Name) + " needs a value");
        Value = Args[++I];
        HasValue = true;
      }
    } else if (Info.Value != TValue::None && Arg.size() > Info.Name.size() &&
               Arg.substr(0, Info.Name.size()) == Info.Name && Arg[Info.Name.size()] == '=') {
      Value = Arg.substr(Info.Name.size() + 1);
      HasValue = true;
    } else {
      continue;
    }
    if (HasValue && (Options.LayoutGiven & Info.Option))
      throw EUsageError(std::string(Info.Name) + " given twice");
    Options.LayoutGiven |= Info.Option;
    switch (Info.Option) {
    case loLineNumbers: Options.Document.LineNumbers = true; break;
    case loAnchors: Options.Document.Anchors = true; break;
    case loFragment: Options.Document.Fragment = true; break;
    case loInlineStyles: Options.Document.InlineStyles = true; break;
    case loPrintStyle: Options.PrintStyle = true; break;
    case loBackgrounds: Options.Document.Backgrounds = true; break;
    case loNoHiddenMarks: Options.Document.HiddenMarks = false; break;
    default: StoreValue(Options, Info, Value); break;
    }
    return true;
  }
  return false;
}

void CheckLayoutOptions(const TExportOptions& Options) {
  for (const TLayoutOptionInfo& Info : LayoutOptions) {
    if (!(Options.LayoutGiven & Info.Option) || (Options.Format->Layout & Info.Option)) continue;
    throw EUsageError(std::string(Info.Name) + " does not apply to -f " + std::string(Options.Format->Name) +
                      " (only to " + FormatsTaking(Info.Option) + ")");
  }
  // Style attributes leave no class to prefix.
  if ((Options.LayoutGiven & loClassPrefix) && Options.Document.InlineStyles)
    throw EUsageError("--class-prefix and --inline-styles cannot be used together: inline styles use no classes");
  if (!Options.PrintStyle) return;
  if (!Options.Paths.empty()) throw EUsageError("--print-style takes no input files");
  if (Options.OutputFile || Options.OutputDir) throw EUsageError("--print-style writes to standard output only");
  if (Options.Document.InlineStyles) throw EUsageError("--print-style and --inline-styles cannot be used together");
}
