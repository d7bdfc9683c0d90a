#include "export/RtfExport.h"

#include <array>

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

// Out of line: the writers call it for few tokens, and inside their loop it
// would take registers from the common path (core_bench's WriteRtf).
[[gnu::noinline]] void AppendEscapedRtf(TByteSink& Sink, std::string_view Text) {
  SplitEscapedRtf(
      Text, [&](std::string_view Bytes) { Sink.Append(Bytes); },
      [&](char C) {
        Sink.Put('\\');
        Sink.Put(C);
      });
}


// The format in force: foreground color (compared by value), bold, italic.
struct TRtfFormat {
  TColor Color;
  bool Bold;
  bool Italic;
};

// The control words that switch From to To, color first, then bold, then
// italic, with one blank after them; empty when nothing changes. ColorIndex
// is To's entry in the color table.
std::string SwitchFormat(const TRtfFormat& From, const TRtfFormat& To, int ColorIndex) {
  std::string Group;
  if (To.Color != From.Color) Group.append("\\cf").append(std::to_string(ColorIndex));
  if (To.Bold != From.Bold) Group.append(To.Bold ? "\\b" : "\\b0");
  if (To.Italic != From.Italic) Group.append(To.Italic ? "\\i" : "\\i0");
  if (!Group.empty()) Group.push_back(' ');
  return Group;
}

// The format in force runs on across tokens: blanks keep it, identifiers
// and line ends go back to the default color without bold or italic (the
// default style's own bold and italic are the line view's alone), every
// other token switches to its style's. So the control words before a token
// depend only on the format in force and the token's kind, and are looked up
// in a table made once per document. The format in force is named by a
// state: Reset, or 1 + the style whose format it is.
class TRtfWriter {
public:
  TRtfWriter(TByteSink& Sink, const TStyleTable& Styles, const TSourceText& Source)
      : FSink(Sink), FSpecials(TokenBytes(Source)) {
    std::array<TRtfFormat, States> Formats;
    Formats[Reset] = {Styles[siDefault].FgColor, false, false};
    for (std::size_t Style = 0; Style < StyleCount; ++Style)
      Formats[1 + Style] = {Styles[Style].FgColor, Styles[Style].Bold, Styles[Style].Italic};
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const auto K = static_cast<std::size_t>(Kind);
      if (Kind == tkSpace) FAfter[K] = Keep;
      else if (Kind == tkIdentifier || Kind == tkEndOfLine) FAfter[K] = Reset;
      else FAfter[K] = static_cast<std::uint8_t>(1 + StyleByKind[K]);
    }
    for (std::size_t State = 0; State < States; ++State) {
      for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
        const auto K = static_cast<std::size_t>(Kind);
        if (FAfter[K] == Keep) continue;
        const int ColorIndex = FAfter[K] == Reset ? 0 : Styles[FAfter[K] - 1u].ColorIndex;
        FMarkup[State][K] = SwitchFormat(Formats[State], Formats[FAfter[K]], ColorIndex);
        if (Kind == tkEndOfLine) FMarkup[State][K] += "\r\n\\par ";
      }
    }
  }

  void Token(const TTokenView& Token) {
    AppendToken(FSink, FSpecials, Step(Token.Kind), Token.Text, AppendEscapedRtf);
  }

  // The last line gets no paragraph mark: the document's closing brace
  // follows its text. Only a document of one empty line, whose line end is
  // the first token of all, gets it even so.
  void EndLine(const TTokenView& Token, bool Last) {
    FLineEnded = true;
    if (Last && !(Token.Line == 0 && Token.Column == 1)) return;
    FSink.Append(Step(tkEndOfLine));
  }

  // A text without lines reads as a single empty line.
  void Finish() {
    if (!FLineEnded) FSink.Append(Step(tkEndOfLine));
  }

private:
  static constexpr std::size_t States = 1 + StyleCount;
  static constexpr std::uint8_t Reset = 0;
  static constexpr std::uint8_t Keep = 0xFF;

  // The markup before a token of Kind; moves to the state after it.
  std::string_view Step(TTokenKind Kind) {
    const std::string_view Markup = FMarkup[FState][Kind];
    const std::uint8_t After = FAfter[Kind];
    FState = After == Keep ? FState : After;
    return Markup;
  }

  TByteSink& FSink;
  TSpecialScan<'\\', '{', '}'> FSpecials;
  std::array<std::array<std::string, TokenKindCount>, States> FMarkup; // [state][next kind]
  std::array<std::uint8_t, TokenKindCount> FAfter;                     // the state after a kind
  std::uint8_t FState = Reset;
  bool FLineEnded = false;
};
static_assert(TokenWriter<TRtfWriter>);

} // namespace

std::string ColorToRtf(TColor Color) {
  const auto Rgb = static_cast<std::uint32_t>(ColorToRGB(Color));
  std::string Text;
  Text.append("\\red").append(std::to_string(Rgb & 0xFFu));
  Text.append("\\green").append(std::to_string((Rgb >> 8) & 0xFFu));
  Text.append("\\blue").append(std::to_string((Rgb >> 16) & 0xFFu));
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
  TRtfWriter Body(Sink, Styles, Source);
  FeedTokens(Source, Body);
  Sink.Append("}");
  Sink.Append(CrLf);
  Sink.Flush();
}
