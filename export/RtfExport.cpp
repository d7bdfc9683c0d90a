#include "export/RtfExport.h"

#include <array>
#include <charconv>

#include "export/ByteSearch.h"
#include "export/OutputBuffer.h"
#include "export/TokenWriter.h"

namespace {

constexpr std::string_view CrLf = "\r\n";

// Calls Plain(Stretch) and Escaped(Byte) in turn for Text escaped: a
// backslash goes before every backslash and brace.
template <class TPlain, class TEscaped>
void SplitEscapedRtf(std::string_view Text, TPlain&& Plain, TEscaped&& Escaped) {
  SplitAtAnyOf<'\\', '{', '}'>(Text, Plain, Escaped);
}

struct TRtfText {
  static bool HasSpecial(const char* P, std::size_t Length) { return AnyOfIn32<'\\', '{', '}'>(P, Length); }
  static bool HasSpecialIn(std::string_view Bytes) {
    return FindAnyOf<'\\', '{', '}'>(Bytes.data(), Bytes.data() + Bytes.size()) != Bytes.data() + Bytes.size();
  }
  static void AppendEscaped(TOutputBuffer& Out, std::string_view Text) {
    SplitEscapedRtf(
        Text, [&](std::string_view Bytes) { Out.Append(Bytes); },
        [&](char C) {
          Out.Put('\\');
          Out.Put(C);
        });
  }
};

struct TDecimal {
  std::array<char, 12> Digits;
  std::string_view Text;
  explicit TDecimal(int Value) {
    const auto Result = std::to_chars(Digits.data(), Digits.data() + Digits.size(), Value);
    Text = std::string_view(Digits.data(), static_cast<std::size_t>(Result.ptr - Digits.data()));
  }
};

// A format of the document and the control words that change it.
class TRtfFormat {
public:
  TRtfFormat(TColor DefaultColor, TColor Color, bool Bold, bool Italic)
      : FDefaultColor(DefaultColor), FColor(Color), FBold(Bold), FItalic(Italic) {}

  void ResetFormat(TTransition& Out) {
    bool Changed = false;
    if (FColor != FDefaultColor) {
      Out.Append("\\cf0");
      FColor = FDefaultColor;
      Changed = true;
    }
    if (FBold) {
      Out.Append("\\b0");
      FBold = false;
      Changed = true;
    }
    if (FItalic) {
      Out.Append("\\i0");
      FItalic = false;
      Changed = true;
    }
    if (Changed) Out.Append(" ");
  }

  void ApplyStyle(const TTokenStyle& Style, TTransition& Out) {
    bool Changed = false;
    if (Style.FgColor != FColor) {
      Out.Append("\\cf");
      Out.Append(TDecimal(Style.ColorIndex).Text);
      FColor = Style.FgColor;
      Changed = true;
    }
    if (Style.Bold != FBold) {
      Out.Append(Style.Bold ? "\\b" : "\\b0");
      FBold = Style.Bold;
      Changed = true;
    }
    if (Style.Italic != FItalic) {
      Out.Append(Style.Italic ? "\\i" : "\\i0");
      FItalic = Style.Italic;
      Changed = true;
    }
    if (Changed) Out.Append(" ");
  }

private:
  const TColor FDefaultColor;
  TColor FColor;
  bool FBold;
  bool FItalic;
};

// The format in force is either the reset one (state 0, also the start of
// the document) or the one the last styled token set, that of its style
// (state 1 + the style's index). Spaces keep the format; identifiers and
// line ends reset it; every other kind sets its style's.
constexpr std::size_t RtfStates = 1 + StyleCount;

TTransitionTable<RtfStates> MakeRtfTable(const TStyleTable& Styles) {
  const TTokenStyle& Default = Styles[siDefault];
  TTransitionTable<RtfStates> Table;
  for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
    switch (Kind) {
    case tkSpace: Table.After[Kind] = Table.KeepState; break;
    case tkIdentifier:
    case tkEndOfLine: Table.After[Kind] = 0; break;
    default: Table.After[Kind] = static_cast<std::uint8_t>(1 + StyleOfKind(static_cast<TTokenKind>(Kind))); break;
    }
  }
  for (std::size_t State = 0; State < RtfStates; ++State) {
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      TRtfFormat Format = State == 0 ? TRtfFormat(Default.FgColor, Default.FgColor, false, false)
                                     : TRtfFormat(Default.FgColor, Styles[State - 1].FgColor,
                                                  Styles[State - 1].Bold, Styles[State - 1].Italic);
      TTransition& Step = Table.Steps[State][Kind];
      if (Kind == tkIdentifier || Kind == tkEndOfLine) Format.ResetFormat(Step);
      else if (Kind != tkSpace) Format.ApplyStyle(Styles[Table.After[Kind] - 1], Step);
      if (Kind == tkEndOfLine) {
        Step.Append(CrLf);
        Step.Append("\\par ");
      }
    }
  }
  return Table;
}

} // namespace

std::string ColorToRtf(TColor Color) {
  const auto Rgb = static_cast<std::uint32_t>(ColorToRGB(Color));
  std::string Text;
  Text.append("\\red").append(TDecimal(static_cast<int>(Rgb & 0xFFu)).Text);
  Text.append("\\green").append(TDecimal(static_cast<int>((Rgb >> 8) & 0xFFu)).Text);
  Text.append("\\blue").append(TDecimal(static_cast<int>((Rgb >> 16) & 0xFFu)).Text);
  return Text;
}

std::string EscapeRtf(std::string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  SplitEscapedRtf(
      Text, [&](std::string_view Bytes) { Result.append(Bytes); },
      [&](char C) {
        Result.push_back('\\');
        Result.push_back(C);
      });
  return Result;
}

void WriteRtf(const TStrings& Lines, std::ostream& Stream, const TStyleTable& Styles) {
  WriteRtf(TSourceText(Lines), Stream, Styles);
}

void WriteRtf(const TSourceText& Source, std::ostream& Stream, const TStyleTable& Styles) {
  TOutputBuffer Out(Stream);
  Out.Append("{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern Courier New;}}");
  Out.Append(CrLf);
  // The color table's order is fixed; each style's ColorIndex points into it.
  Out.Append("{\\colortbl ");
  for (const TStyleIndex Index : {siDefault, siRes, siStr, siNum, siCom, siAsm, siSym, siPre}) {
    Out.Append(ColorToRtf(Styles[Index].FgColor));
    Out.Put(';');
  }
  Out.Append("}");
  Out.Append(CrLf);

  Out.Append("\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 ");
  // The end-of-line token of the last line is not written: the document's
  // closing brace follows the last line's text directly. Only when it is the
  // first token of all (a single empty line) is it written, and an empty
  // text reads as such a line.
  const TTransitionTable<RtfStates> Table = MakeRtfTable(Styles);
  if (Source.Empty()) {
    const TTransition& LineEnd = Table.Steps[0][tkEndOfLine];
    Out.Append(std::string_view(LineEnd.Bytes, LineEnd.Length));
  }
  TDelphiParser Parser(Source);
  TTokenWriter<TRtfText, RtfStates>(Out, Table).Write(Parser, TLastLineEnd::Omitted);
  Out.Append("}");
  Out.Append(CrLf);
  Out.Flush();
}
