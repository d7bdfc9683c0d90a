#include "export/RtfExport.h"

#include <array>
#include <charconv>

#include "export/StreamError.h"

namespace {

constexpr std::string_view CrLf = "\r\n";

// Pending lines are handed to the stream once this much has gathered, so a
// large document costs few writes while memory stays bounded.
constexpr std::size_t FlushThreshold = 64 * 1024;

void AppendEscapedRtf(std::string& Out, std::string_view Text) {
  std::size_t Run = 0; // start of the bytes not yet appended
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C != '\\' && C != '{' && C != '}') continue;
    Out.append(Text.data() + Run, I - Run);
    Out.push_back('\\');
    Run = I; // the byte itself starts the next run
  }
  Out.append(Text.data() + Run, Text.size() - Run);
}

void AppendNumber(std::string& Out, int Value) {
  char Digits[16];
  const auto Result = std::to_chars(Digits, Digits + sizeof Digits, Value);
  Out.append(Digits, Result.ptr);
}

// The current format of the document and the control words that change it.
class TRtfFormat {
public:
  TRtfFormat(std::string& Out, const TTokenStyle& Default)
      : FOut(Out), FDefaultColor(Default.FgColor), FColor(Default.FgColor) {}

  void ResetFormat() {
    const std::size_t Before = FOut.size();
    if (FColor != FDefaultColor) {
      FOut.append("\\cf0");
      FColor = FDefaultColor;
    }
    if (FBold) {
      FOut.append("\\b0");
      FBold = false;
    }
    if (FItalic) {
      FOut.append("\\i0");
      FItalic = false;
    }
    if (FOut.size() != Before) FOut.push_back(' ');
  }

  void ApplyStyle(const TTokenStyle& Style) {
    const std::size_t Before = FOut.size();
    if (Style.FgColor != FColor) {
      FOut.append("\\cf");
      AppendNumber(FOut, Style.ColorIndex);
      FColor = Style.FgColor;
    }
    if (Style.Bold != FBold) {
      FOut.append(Style.Bold ? "\\b" : "\\b0");
      FBold = Style.Bold;
    }
    if (Style.Italic != FItalic) {
      FOut.append(Style.Italic ? "\\i" : "\\i0");
      FItalic = Style.Italic;
    }
    if (FOut.size() != Before) FOut.push_back(' ');
  }

private:
  std::string& FOut;
  const TColor FDefaultColor;
  TColor FColor;
  bool FBold = false;
  bool FItalic = false;
};

} // namespace

std::string ColorToRtf(TColor Color) {
  const auto Rgb = static_cast<std::uint32_t>(ColorToRGB(Color));
  std::string Text;
  Text.append("\\red");
  AppendNumber(Text, static_cast<int>(Rgb & 0xFFu));
  Text.append("\\green");
  AppendNumber(Text, static_cast<int>((Rgb >> 8) & 0xFFu));
  Text.append("\\blue");
  AppendNumber(Text, static_cast<int>((Rgb >> 16) & 0xFFu));
  return Text;
}

std::string EscapeRtf(std::string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  AppendEscapedRtf(Result, Text);
  return Result;
}

void WriteRtf(const TStrings& Lines, std::ostream& Stream, const TStyleTable& Styles) {
  std::string Pending;
  Pending.reserve(FlushThreshold + 4096);
  Pending.append("{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern Courier New;}}").append(CrLf);
  // The color table's order is fixed; each style's ColorIndex points into it.
  Pending.append("{\\colortbl ");
  for (const TStyleIndex Index : {siDefault, siRes, siStr, siNum, siCom, siAsm, siSym, siPre})
    Pending.append(ColorToRtf(Styles[Index].FgColor)).push_back(';');
  Pending.append("}").append(CrLf);

  std::array<int, TokenKindCount> KindStyles{};
  for (int Kind = 0; Kind < TokenKindCount; ++Kind)
    KindStyles[Kind] = StyleOfKind(static_cast<TTokenKind>(Kind));

  TRtfFormat Format(Pending, Styles[siDefault]);
  TDelphiParser Parser(Lines);
  TToken Token;
  Parser.NextToken(Token);
  Pending.append("\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 ");
  // The end-of-line token of the last line is never handled: the document's
  // closing brace follows the last line's text directly.
  do {
    switch (Token.Kind) {
    case tkEndOfLine:
      Format.ResetFormat();
      Pending.append(CrLf);
      if (Pending.size() >= FlushThreshold) {
        WriteAll(Stream, Pending);
        Pending.clear();
      }
      Pending.append("\\par ");
      break;
    case tkSpace:
      Pending.append(Token.Text);
      break;
    case tkIdentifier:
      Format.ResetFormat();
      Pending.append(Token.Text);
      break;
    default:
      Format.ApplyStyle(Styles[KindStyles[Token.Kind]]);
      // Reserved words and numbers never hold a backslash or a brace.
      if (Token.Kind == tkReserved || Token.Kind == tkNumber) {
        Pending.append(Token.Text);
      } else if (Token.Kind == tkSymbol) {
        const char C = Token.Text[0];
        if (C == '\\' || C == '{' || C == '}') Pending.push_back('\\');
        Pending.push_back(C);
      } else {
        AppendEscapedRtf(Pending, Token.Text);
      }
      break;
    }
    Parser.NextToken(Token);
  } while (!Parser.Eof());
  Pending.append("}").append(CrLf);
  WriteAll(Stream, Pending);
}
