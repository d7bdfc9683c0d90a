#include "export/RtfExport.h"

#include <array>
#include <charconv>

#include "export/ByteSearch.h"
#include "export/TokenWriter.h"
#include "styles/StyleInfo.h"

namespace {

constexpr std::string_view CrLf = "\r\n";

// Calls Plain(Stretch) and Escaped(Byte) in turn for Text escaped: a
// backslash goes before every backslash and brace.
template <class TPlain, class TEscaped>
void SplitEscapedRtf(std::string_view Text, TPlain&& Plain, TEscaped&& Escaped) {
  SplitAtAnyOf<'\\', '{', '}'>(Text, Plain, Escaped);
}

void AppendEscapedRtf(TByteSink& Sink, std::string_view Text) {
  SplitEscapedRtf(
      Text, [&](std::string_view Bytes) { Sink.Append(Bytes); },
      [&](char C) {
        Sink.Put('\\');
        Sink.Put(C);
      });
}

struct TDecimal {
  std::array<char, 12> Digits;
  std::string_view Text;
  explicit TDecimal(int Value) {
    const auto Result = std::to_chars(Digits.data(), Digits.data() + Digits.size(), Value);
    Text = std::string_view(Digits.data(), static_cast<std::size_t>(Result.ptr - Digits.data()));
  }
};

// The format in force runs on across tokens: blanks keep it, identifiers
// and line ends go back to the default color without bold or italic, every
// other token switches to its style's. Each switch writes only the control
// words of what changes, color first, then bold, then italic.
class TRtfWriter {
public:
  TRtfWriter(TByteSink& Sink, const TStyleTable& Styles)
      : FSink(Sink), FStyles(Styles), FDefaultColor(Styles[siDefault].FgColor), FColor(FDefaultColor) {}

  void Token(const TTokenView& Token) {
    FStarted = true;
    switch (Token.Kind) {
    case tkSpace: FSink.Append(Token.Text); break;
    case tkIdentifier:
      ResetFormat();
      FSink.Append(Token.Text);
      break;
    default:
      ApplyStyle(FStyles[static_cast<std::size_t>(StyleByKind[Token.Kind])]);
      AppendEscapedRtf(FSink, Token.Text);
      break;
    }
  }

  // The last line gets no paragraph mark: the document's closing brace
  // follows its text. Only a line end that is the first token of all (a
  // single empty line) is written even so.
  void EndLine(const TTokenView&, bool Last) {
    if (Last && FStarted) return;
    FStarted = true;
    ResetFormat();
    FSink.Append(CrLf);
    FSink.Append("\\par ");
  }

  // A text without lines reads as a single empty line.
  void Finish() {
    if (!FStarted) EndLine(TTokenView{}, true);
  }

private:
  void ResetFormat() {
    if (FColor == FDefaultColor && !FBold && !FItalic) return;
    if (FColor != FDefaultColor) FSink.Append("\\cf0");
    if (FBold) FSink.Append("\\b0");
    if (FItalic) FSink.Append("\\i0");
    FSink.Put(' ');
    FColor = FDefaultColor;
    FBold = FItalic = false;
  }

  void ApplyStyle(const TTokenStyle& Style) {
    if (Style.FgColor == FColor && Style.Bold == FBold && Style.Italic == FItalic) return;
    if (Style.FgColor != FColor) {
      FSink.Append("\\cf");
      FSink.Append(TDecimal(Style.ColorIndex).Text);
      FColor = Style.FgColor;
    }
    if (Style.Bold != FBold) FSink.Append(Style.Bold ? "\\b" : "\\b0");
    if (Style.Italic != FItalic) FSink.Append(Style.Italic ? "\\i" : "\\i0");
    FSink.Put(' ');
    FBold = Style.Bold;
    FItalic = Style.Italic;
  }

  TByteSink& FSink;
  const TStyleTable& FStyles;
  const TColor FDefaultColor;
  TColor FColor;
  bool FBold = false;
  bool FItalic = false;
  bool FStarted = false; // a token or line end has been written
};
static_assert(TokenWriter<TRtfWriter>);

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

void WriteRtf(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles) {
  Sink.Append("{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern Courier New;}}");
  Sink.Append(CrLf);
  Sink.Append("{\\colortbl ");
  for (const TStyleIndex Index : StylesByColorIndex) {
    Sink.Append(ColorToRtf(Styles[Index].FgColor));
    Sink.Put(';');
  }
  Sink.Append("}");
  Sink.Append(CrLf);

  Sink.Append("\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 ");
  TRtfWriter Body(Sink, Styles);
  FeedTokens(Source, Body);
  Body.Finish();
  Sink.Append("}");
  Sink.Append(CrLf);
  Sink.Flush();
}
