#include "export/RtfExport.h"

#include <array>
#include <charconv>

#include "export/ByteSearch.h"
#include "export/TabStops.h"
#include "export/TextEncoding.h"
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

// Text beyond ASCII in the reader's terms. Windows-1252 bytes are "\'hh"
// in the document's code page; UTF-8 characters are "\uN" (N the UTF-16
// unit as a signed 16-bit number, so a character past U+FFFF takes two),
// each followed by the one character an older reader shows instead: the
// Windows-1252 byte when the code page has the character, else "?".
class TRtfCharacters {
public:
  explicit TRtfCharacters(TTextEncoding Encoding) : FEncoding(Encoding) {}

  bool Plain() const { return FEncoding == TTextEncoding::Ascii; }

  // Text with backslashes and braces escaped and every byte above 127 as above.
  void Append(TByteSink& Sink, std::string_view Text) {
    std::size_t Run = 0; // start of the bytes not yet appended
    for (std::size_t I = 0; I < Text.size(); ++I) {
      const auto Byte = static_cast<unsigned char>(Text[I]);
      if (Byte < 0x80 && Byte != '\\' && Byte != '{' && Byte != '}') continue;
      if (I > Run) Sink.Append(Text.substr(Run, I - Run));
      Run = I + 1;
      if (Byte < 0x80) {
        Sink.Put('\\');
        Sink.Put(static_cast<char>(Byte));
      } else if (FEncoding == TTextEncoding::Windows1252) {
        AppendHexByte(Sink, Byte);
      } else if (char32_t Code; FUtf8.Feed(Byte, Code)) {
        AppendUnicode(Sink, Code);
      }
    }
    if (Text.size() > Run) Sink.Append(Text.substr(Run));
  }

private:
  static void AppendHexByte(TByteSink& Sink, unsigned char Byte) {
    static constexpr char Hex[] = "0123456789abcdef";
    const char Code[4] = {'\\', '\'', Hex[Byte >> 4], Hex[Byte & 15]};
    Sink.Append(std::string_view(Code, 4));
  }

  static void AppendUnit(TByteSink& Sink, int Unit) {
    Sink.Append("\\u");
    Sink.Append(TDecimal(Unit > 0x7FFF ? Unit - 0x10000 : Unit).Text);
  }

  static void AppendUnicode(TByteSink& Sink, char32_t Code) {
    if (Code >= 0x10000) {
      const char32_t Offset = Code - 0x10000;
      AppendUnit(Sink, static_cast<int>(0xD800 + (Offset >> 10)));
      Sink.Put('?');
      AppendUnit(Sink, static_cast<int>(0xDC00 + (Offset & 0x3FF)));
      Sink.Put('?');
      return;
    }
    AppendUnit(Sink, static_cast<int>(Code));
    if (const unsigned char Fallback = UnicodeToWindows1252(Code); Fallback >= 0x80) AppendHexByte(Sink, Fallback);
    else Sink.Put('?');
  }

  TTextEncoding FEncoding;
  TUtf8Reader FUtf8;
};

// Color table entries: the eight foregrounds in ColorIndex order, then,
// with backgrounds, the eight backgrounds in the same order.
constexpr int BackgroundEntries = StyleCount;

// The format in force runs on across tokens: blanks keep it, identifiers
// and line ends go back to the default colors without bold or italic, every
// other token switches to its style's. Each switch writes only the control
// words of what changes: color, bold, italic, then background.
//
// A background is written two ways at once, since readers honour different
// ones: as character shading (\chcbpat, which Word shows) and as the older
// character background (\cb, which LibreOffice and WordPad show).
class TRtfWriter {
public:
  TRtfWriter(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options, TTextEncoding Encoding,
             std::size_t LineCount)
      : FSink(Sink), FStyles(Styles), FDefaultColor(Styles[siDefault].FgColor), FColor(FDefaultColor),
        FDefaultBack(Styles[siDefault].BkColor), FBack(FDefaultBack), FBackgrounds(Options.Backgrounds),
        FChars(Encoding), FTabs(Options.TabWidth, Encoding), FLine(Options.LineStart),
        FNumbers(Options.LineNumbers), FAtLineStart(Options.LineNumbers && LineCount > 0) {
    for (std::uint64_t Last = Options.LineStart + (LineCount == 0 ? 0 : LineCount - 1); Last >= 10; Last /= 10)
      ++FDigits;
  }

  void Token(const TTokenView& Token) {
    if (FAtLineStart) StartLine();
    FStarted = true;
    switch (Token.Kind) {
    case tkSpace: AppendText(Token.Text); break;
    case tkIdentifier:
      ResetFormat();
      AppendText(Token.Text);
      break;
    default:
      ApplyStyle(FStyles[static_cast<std::size_t>(StyleByKind[Token.Kind])]);
      AppendText(Token.Text);
      break;
    }
  }

  // The last line gets no paragraph mark: the document's closing brace
  // follows its text. Only a line end that is the first token of all (a
  // single empty line) is written even so.
  void EndLine(const TTokenView&, bool Last) {
    if (FAtLineStart) StartLine();
    if (Last && FStarted) return;
    FStarted = true;
    ResetFormat();
    FSink.Append(CrLf);
    FSink.Append("\\par ");
    FTabs.NewLine();
    FAtLineStart = FNumbers;
  }

  // A text without lines reads as a single empty line, without a number.
  void Finish() {
    FAtLineStart = false;
    if (!FStarted) EndLine(TTokenView{}, true);
  }

private:
  // Identifiers, reserved words, numbers and blanks never hold a backslash
  // or a brace, but every kind may hold bytes above 127.
  void AppendText(std::string_view Text) {
    const auto Append = [&](std::string_view Piece) {
      if (FChars.Plain()) AppendEscapedRtf(FSink, Piece);
      else FChars.Append(FSink, Piece);
    };
    if (FTabs.Active()) FTabs.Expand(Text, Append);
    else Append(Text);
  }

  // The number, right-aligned to the widest one, in the default format
  // every line starts in.
  void StartLine() {
    FAtLineStart = false;
    char Digits[24];
    const std::size_t Length = static_cast<std::size_t>(std::to_chars(Digits, Digits + sizeof Digits, FLine).ptr - Digits);
    for (std::size_t Pad = Length; Pad < FDigits; ++Pad) FSink.Put(' ');
    FSink.Append(std::string_view(Digits, Length));
    FSink.Put(' ');
    ++FLine;
  }

  void ResetFormat() {
    const bool BackChanges = FBackgrounds && FBack != FDefaultBack;
    if (FColor == FDefaultColor && !FBold && !FItalic && !BackChanges) return;
    if (FColor != FDefaultColor) FSink.Append("\\cf0");
    if (FBold) FSink.Append("\\b0");
    if (FItalic) FSink.Append("\\i0");
    if (BackChanges) AppendBackground(StyleInfos[siDefault].ColorIndex);
    FSink.Put(' ');
    FColor = FDefaultColor;
    FBack = FDefaultBack;
    FBold = FItalic = false;
  }

  void ApplyStyle(const TTokenStyle& Style) {
    const bool BackChanges = FBackgrounds && Style.BkColor != FBack;
    if (Style.FgColor == FColor && Style.Bold == FBold && Style.Italic == FItalic && !BackChanges) return;
    if (Style.FgColor != FColor) {
      FSink.Append("\\cf");
      FSink.Append(TDecimal(Style.ColorIndex).Text);
      FColor = Style.FgColor;
    }
    if (Style.Bold != FBold) FSink.Append(Style.Bold ? "\\b" : "\\b0");
    if (Style.Italic != FItalic) FSink.Append(Style.Italic ? "\\i" : "\\i0");
    if (BackChanges) {
      AppendBackground(Style.ColorIndex);
      FBack = Style.BkColor;
    }
    FSink.Put(' ');
    FBold = Style.Bold;
    FItalic = Style.Italic;
  }

  void AppendBackground(int ColorIndex) {
    const TDecimal Entry(BackgroundEntries + ColorIndex);
    FSink.Append("\\chshdng0\\chcbpat");
    FSink.Append(Entry.Text);
    FSink.Append("\\cb");
    FSink.Append(Entry.Text);
  }

  TByteSink& FSink;
  const TStyleTable& FStyles;
  const TColor FDefaultColor;
  TColor FColor;
  const TColor FDefaultBack;
  TColor FBack;
  const bool FBackgrounds;
  bool FBold = false;
  bool FItalic = false;
  bool FStarted = false; // a token or line end has been written
  TRtfCharacters FChars;
  TTabStops FTabs;
  std::uint64_t FLine;
  std::size_t FDigits = 1;
  const bool FNumbers;
  bool FAtLineStart;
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

void WriteRtf(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles,
              const TDocumentOptions& Options) {
  const TTextEncoding Encoding = DetectTextEncoding(Source);
  // A document of ASCII alone needs no code page; the others name the one
  // their \'hh escapes and fallbacks are in.
  Sink.Append(Encoding == TTextEncoding::Ascii ? "{\\rtf1\\ansi\\deff0" : "{\\rtf1\\ansi\\ansicpg1252\\deff0");
  Sink.Append("\\deflang1033{\\fonttbl{\\f0\\fmodern ");
  Sink.Append(Options.FontName.empty() ? std::string_view("Courier New") : std::string_view(Options.FontName));
  Sink.Append(";}}");
  Sink.Append(CrLf);
  Sink.Append("{\\colortbl ");
  for (const TStyleIndex Index : StylesByColorIndex) {
    Sink.Append(ColorToRtf(Styles[Index].FgColor));
    Sink.Put(';');
  }
  if (Options.Backgrounds) {
    for (const TStyleIndex Index : StylesByColorIndex) {
      Sink.Append(ColorToRtf(Styles[Index].BkColor));
      Sink.Put(';');
    }
  }
  Sink.Append("}");
  Sink.Append(CrLf);

  Sink.Append("\\viewkind4\\uc1\\pard\\f0\\fs");
  Sink.Append(TDecimal(Options.FontHalfPoints == 0 ? 20 : static_cast<int>(Options.FontHalfPoints)).Text);
  Sink.Append("\\cf0 ");
  TRtfWriter Body(Sink, Styles, Options, Encoding, Source.LineCount());
  FeedTokens(Source, Body);
  Body.Finish();
  Sink.Append("}");
  Sink.Append(CrLf);
  Sink.Flush();
}
