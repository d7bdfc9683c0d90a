#include "export/RtfExport.h"

#include <array>
#include <span>
#include <charconv>

#include "export/ByteSearch.h"
#include "export/OutputBuffer.h"

namespace {

constexpr std::string_view CrLf = "\r\n";

void AppendTo(std::string& Out, std::string_view Bytes) { Out.append(Bytes); }
void AppendTo(TOutputBuffer& Out, std::string_view Bytes) { Out.Append(Bytes); }

template <class TOut>
void AppendEscapedRtf(TOut& Out, std::string_view Text) {
  const char* P = Text.data();
  const char* const End = P + Text.size();
  for (;;) {
    const char* const Special = FindAnyOf<'\\', '{', '}'>(P, End);
    AppendTo(Out, std::string_view(P, static_cast<std::size_t>(Special - P)));
    if (Special == End) return;
    AppendTo(Out, "\\");
    // The byte itself starts the next stretch.
    P = Special;
    AppendTo(Out, std::string_view(P, 1));
    ++P;
  }
}

template <class TOut>
void AppendNumber(TOut& Out, int Value) {
  char Digits[16];
  const auto Result = std::to_chars(Digits, Digits + sizeof Digits, Value);
  AppendTo(Out, std::string_view(Digits, static_cast<std::size_t>(Result.ptr - Digits)));
}

// The current format of the document and the control words that change it.
class TRtfFormat {
public:
  TRtfFormat(TOutputBuffer& Out, const TTokenStyle& Default)
      : FOut(Out), FDefaultColor(Default.FgColor), FColor(Default.FgColor) {}

  // True when ResetFormat would write nothing.
  bool IsReset() const { return FColor == FDefaultColor && !FBold && !FItalic; }
  // True when ApplyStyle(Style) would write nothing.
  bool Has(const TTokenStyle& Style) const {
    return Style.FgColor == FColor && Style.Bold == FBold && Style.Italic == FItalic;
  }

  void ResetFormat() {
    bool Changed = false;
    if (FColor != FDefaultColor) {
      FOut.Append("\\cf0");
      FColor = FDefaultColor;
      Changed = true;
    }
    if (FBold) {
      FOut.Append("\\b0");
      FBold = false;
      Changed = true;
    }
    if (FItalic) {
      FOut.Append("\\i0");
      FItalic = false;
      Changed = true;
    }
    if (Changed) FOut.Put(' ');
  }

  void ApplyStyle(const TTokenStyle& Style) {
    bool Changed = false;
    if (Style.FgColor != FColor) {
      FOut.Append("\\cf");
      AppendNumber(FOut, Style.ColorIndex);
      FColor = Style.FgColor;
      Changed = true;
    }
    if (Style.Bold != FBold) {
      FOut.Append(Style.Bold ? "\\b" : "\\b0");
      FBold = Style.Bold;
      Changed = true;
    }
    if (Style.Italic != FItalic) {
      FOut.Append(Style.Italic ? "\\i" : "\\i0");
      FItalic = Style.Italic;
      Changed = true;
    }
    if (Changed) FOut.Put(' ');
  }

private:
  TOutputBuffer& FOut;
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

  std::array<const TTokenStyle*, TokenKindCount> KindStyles{};
  for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
    const int Style = StyleOfKind(static_cast<TTokenKind>(Kind));
    KindStyles[Kind] = Style < 0 ? nullptr : &Styles[static_cast<std::size_t>(Style)];
  }

  TRtfFormat Format(Out, Styles[siDefault]);
  Out.Append("\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 ");
  const auto EndLine = [&] {
    Format.ResetFormat();
    Out.Append(CrLf);
    Out.Append("\\par ");
  };
  // Tokens lie back to back in their line, so most of a line goes out as
  // one stretch of source bytes: Run is where the bytes not yet appended
  // start, and a stretch ends only where a control word, an escape or a
  // line break goes in.
  const auto LineStart = [&](std::size_t Line) { return Source.Data() + Source.Spans()[Line].Start; };
  const char* Run = Source.Empty() ? Source.Data() : LineStart(0);
  const auto AppendRun = [&](const char* Upto) { Out.Append(std::string_view(Run, static_cast<std::size_t>(Upto - Run))); };

  // The end-of-line token of the last line is not written: the document's
  // closing brace follows the last line's text directly. Only when it is the
  // first token of all (a single empty line) is it written, and an empty
  // text reads as such a line.
  if (Source.Empty()) EndLine();
  TDelphiParser Parser(Source);
  TTokenView Batch[64];
  bool First = true;
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch))) {
    for (const TTokenView& Token : std::span(Batch, Count)) {
      const char* const At = Token.Text.data();
      switch (Token.Kind) {
      case tkEndOfLine: {
        AppendRun(At);
        Run = At;
        const auto Next = static_cast<std::size_t>(Token.Line) + 1;
        if (Next == Source.LineCount() && !First) break;
        EndLine();
        if (Next < Source.LineCount()) Run = LineStart(Next);
        break;
      }
      case tkSpace:
        break;
      case tkIdentifier:
        if (!Format.IsReset()) {
          AppendRun(At);
          Run = At;
          Format.ResetFormat();
        }
        break;
      default: {
        const TTokenStyle& Style = *KindStyles[Token.Kind];
        if (!Format.Has(Style)) {
          AppendRun(At);
          Run = At;
          Format.ApplyStyle(Style);
        }
        // Reserved words and numbers never hold a backslash or a brace. The
        // escaped byte itself starts the next stretch.
        if (Token.Kind == tkReserved || Token.Kind == tkNumber) break;
        const char* const End = At + Token.Text.size();
        for (const char* P = At; (P = FindAnyOf<'\\', '{', '}'>(P, End)) != End; ++P) {
          AppendRun(P);
          Out.Put('\\');
          Run = P;
        }
        break;
      }
      }
      First = false;
    }
  }
  Out.Append("}");
  Out.Append(CrLf);
  Out.Flush();
}
