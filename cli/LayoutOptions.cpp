/*
 * Turns command-line words into the layout part of TExportOptions and refuses combinations the
 * chosen format cannot honour. One table maps each spelling to an option bit and the kind of value
 * it takes. ParseLayoutOption looks a word up there, records the bit in LayoutGiven, and either
 * sets a flag or hands the value to StoreValue for parsing. CheckLayoutOptions reads the recorded
 * bits afterwards, so it has to run once the whole command line is parsed and Options.Format is
 * set. Each refusal is an EUsageError that names the option.
 */
#include "cli/LayoutOptions.h"

#include <charconv>
#include <string>

#include "export/HtmlClassNames.h"

namespace {

// Selects the parser and the error message in StoreValue. None means the option takes no value:
// the next word is left alone, and a form such as --anchors=1 is not recognised.
enum class TValue { None, LineStart, Font, FontSize, TabWidth, ClassPrefix, Lines, MarkLines };

struct TLayoutOptionInfo {
  std::string_view Name;
  std::string_view Alias;    // a second spelling, or empty
  // The bit recorded in LayoutGiven and tested against a format's Layout mask.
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
    {"--lines", "", loLines, TValue::Lines},
    {"--mark-lines", "", loMarkLines, TValue::MarkLines},
};

// Options that may be given more than once, each adding to the last.
constexpr bool Repeats(TLayoutOption Option) { return Option == loLines || Option == loMarkLines; }

// Fits in 32 bits. Input too long even for that, such as 99999999999, makes from_chars report an
// error instead of wrapping round.
constexpr std::uint32_t MaxLineNumber = 999999999;

// The names of the formats that take Option, in the table's order.
std::string FormatsTaking(TLayoutOption Option) {
  // For loFont this builds "html, rtf", and for loFontSize just "rtf".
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
  // from_chars skips no spaces and accepts no sign for an unsigned type, and Ptr == End refuses
  // trailing text, so " 5", "-5" and "5x" all fail. Value may already be overwritten when the
  // result is false, so callers must not rely on it then.
  auto [Ptr, Ec] = std::from_chars(Text.data(), End, Value);
  return !Text.empty() && Ec == std::errc() && Ptr == End && Value >= Min && Value <= Max;
}

// "A:B", "A:" (to the last line), ":B" (from the first) or "A" alone.
bool ParseLineRange(std::string_view Text, TLineRange& Range) {
  const std::size_t Colon = Text.find(':');
  // A Last of 0 stands for the end of the text; it cannot be typed, since the parser's minimum is
  // 1. "5:" gives {5, 0}, ":8" gives {1, 8} and "5" gives {5, 5}.
  std::uint32_t First = 1, Last = 0;
  if (Colon == std::string_view::npos) {
    if (!ParseWhole(Text, 1, MaxLineNumber, First)) return false;
    Last = First;
  } else {
    const std::string_view From = Text.substr(0, Colon), To = Text.substr(Colon + 1);
    if (From.empty() && To.empty()) return false;
    if (!From.empty() && !ParseWhole(From, 1, MaxLineNumber, First)) return false;
    // The order is compared only when an end was typed, because the open end's 0 would be below
    // any First.
    if (!To.empty() && (!ParseWhole(To, 1, MaxLineNumber, Last) || Last < First)) return false;
  }
  Range = {First, Last};
  return true;
}

// "3,10-12": lines and ranges of them, split by commas.
bool ParseLineList(std::string_view Text, std::vector<TLineRange>& Ranges) {
  if (Text.empty()) return false;
  for (;;) {
    const std::size_t Comma = Text.find(',');
    // With no comma left, Comma is npos and substr takes the whole rest as the last item.
    const std::string_view Item = Text.substr(0, Comma);
    const std::size_t Dash = Item.find('-');
    std::uint32_t First = 0, Last = 0;
    if (!ParseWhole(Item.substr(0, Dash), 1, MaxLineNumber, First)) return false;
    Last = First;
    if (Dash != std::string_view::npos &&
        (!ParseWhole(Item.substr(Dash + 1), 1, MaxLineNumber, Last) || Last < First))
      return false;
    // "3,10-12" appends {3, 3}, then {10, 12}. Items ahead of a malformed one stay in Ranges
    // although the call returns false.
    Ranges.push_back({First, Last});
    if (Comma == std::string_view::npos) return true;
    // A trailing comma leaves Text empty here, and the next round refuses the empty item, so "3,"
    // fails.
    Text.remove_prefix(Comma + 1);
  }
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
  // The dot is looked for again because an empty Fraction alone cannot tell "10", which is valid,
  // from "10.", which is not. Only the exact digits "5" and "0" pass, so "10.50" is refused.
  if (Text.find('.') != std::string_view::npos) {
    if (Fraction == "5") Half = 1;
    else if (Fraction != "0") return false;
  }
  // "10.5" becomes 10 * 2 + 1 = 21.
  HalfPoints = Points * 2 + Half;
  // "1000.5" passes the check on whole points but comes to 2001 half points, so it is stopped
  // here.
  return HalfPoints <= 2000;
}

// Bytes that would end the name early in a style sheet, a style attribute or
// an RTF font table.
bool IsFontName(std::string_view Name) {
  if (Name.empty()) return false;
  for (const char C : Name) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control characters;
    // the cast lets names in UTF-8 through.
    const auto Byte = static_cast<unsigned char>(C);
    if (Byte < 0x20 || Byte == 0x7F) return false;
    if (std::string_view("\"'\\{};<>&").find(C) != std::string_view::npos) return false;
  }
  return true;
}

// Some parsers write straight into Options.Document, so a value that is refused may leave it
// partly changed. Options should not be used after the throw.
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
  case TValue::Lines: {
    TLineRange Range;
    if (!ParseLineRange(Value, Range))
      throw EUsageError(Name + " needs lines from 1 as FIRST:LAST, FIRST: or :LAST, the first not after the last, not '" +
                        Given + "'");
    // Appended rather than assigned, so a second --lines adds to the first.
    Document.Lines.push_back(Range);
    break;
  }
  case TValue::MarkLines:
    if (!ParseLineList(Value, Document.MarkLines))
      throw EUsageError(Name + " needs lines from 1 such as 3,10-12, each range's first not after its last, not '" +
                        Given + "'");
    break;
  }
}

} // namespace

// Handles one word per call. A value may follow as the next word or after "=", but the "=" form
// works only with the long name, not with the alias.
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
      // Requiring "=" right after the name keeps "--font" from claiming "--font-size=12", where
      // the next character is "-".
      Value = Arg.substr(Info.Name.size() + 1);
      HasValue = true;
    } else {
      continue;
    }
    // Only options with a value can conflict with themselves; a flag given twice sets the same
    // thing again and passes.
    if (HasValue && !Repeats(Info.Option) && (Options.LayoutGiven & Info.Option))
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

// Judges the finished options, so the order of words on the command line makes no difference.
// Options.Format must not be null.
void CheckLayoutOptions(const TExportOptions& Options) {
  for (const TLayoutOptionInfo& Info : LayoutOptions) {
    // Rows are tried in table order, so with several misfits the error names the first in the
    // table, not the first typed.
    if (!(Options.LayoutGiven & Info.Option) || (Options.Format->Layout & Info.Option)) continue;
    throw EUsageError(std::string(Info.Name) + " does not apply to -f " + std::string(Options.Format->Name) +
                      " (only to " + FormatsTaking(Info.Option) + ")");
  }
  // Style attributes leave no class to prefix.
  if ((Options.LayoutGiven & loClassPrefix) && Options.Document.InlineStyles)
    throw EUsageError("--class-prefix and --inline-styles cannot be used together: inline styles use no classes");
  // What follows concerns --print-style alone, which writes no source text and so refuses inputs,
  // output paths and choices of lines.
  if (!Options.PrintStyle) return;
  if (!Options.Paths.empty()) throw EUsageError("--print-style takes no input files");
  if (Options.OutputFile || Options.OutputDir) throw EUsageError("--print-style writes to standard output only");
  if (Options.Document.InlineStyles) throw EUsageError("--print-style and --inline-styles cannot be used together");
  if (Options.LayoutGiven & (loLines | loMarkLines))
    throw EUsageError("--print-style writes the style sheet alone; --lines and --mark-lines choose lines of a source");
}
