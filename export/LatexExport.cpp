#include "export/LatexExport.h"

#include <array>
#include <string>

#include "export/ByteSearch.h"
#include "export/CharacterStream.h"
#include "export/ControlChars.h"
#include "export/TabStops.h"
#include "export/TokenWriter.h"
#include "styles/StyleInfo.h"

namespace {

// "RRGGBB", xcolor's HTML model.
std::string HexColor(TColor Color) { return ColorToHtml(Color).substr(1); }

// Characters beyond ASCII that T1 and textcomp typeset: Latin-1 and the
// other characters of Windows-1252.
bool Typesets(char32_t Code) {
  if (Code >= 0xA0 && Code <= 0xFF) return true;
  const unsigned char Byte = UnicodeToWindows1252(Code);
  return Byte >= 0x80 && Byte < 0xA0 && Code > 0xFF;
}

// A run of tokens of one kind is one group of commands, opened before its
// first token and closed after its last, never across a line end; blanks
// and identifiers stand bare, as in the HTML page.
class TLatexWriter {
public:
  TLatexWriter(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options, TTextEncoding Encoding)
      : FSink(Sink), FTabs(Options.TabWidth == 0 ? LatexTabWidth : Options.TabWidth, Encoding), FChars(Encoding) {
    const TTokenStyle& Default = Styles[siDefault];
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const int Index = StyleByKind[static_cast<std::size_t>(Kind)];
      if (Index <= siDefault) continue;
      const TTokenStyle& Style = Styles[static_cast<std::size_t>(Index)];
      std::string& Open = FOpen[static_cast<std::size_t>(Kind)];
      std::string& Close = FClose[static_cast<std::size_t>(Kind)];
      if (Style.BkColor != Default.BkColor) {
        Open += "{\\setlength{\\fboxsep}{0pt}\\colorbox[HTML]{" + HexColor(Style.BkColor) + "}{";
        Close += "}}";
      }
      if (Style.FgColor != Default.FgColor) {
        Open += "\\textcolor[HTML]{" + HexColor(Style.FgColor) + "}{";
        Close += "}";
      }
      if (Style.Bold) {
        Open += "\\textbf{";
        Close += "}";
      }
      if (Style.Italic) {
        Open += "\\textit{";
        Close += "}";
      }
    }
  }

  void Token(const TTokenView& Token) {
    if (Token.Kind != FOpenKind) {
      CloseGroup();
      if (!FOpen[Token.Kind].empty()) {
        FSink.Append(FOpen[Token.Kind]);
        FOpenKind = Token.Kind;
      }
    }
    FTabs.Expand(Token.Text, [&](std::string_view Piece) { AppendText(Piece); });
  }

  void EndLine(const TTokenView&, bool) {
    CloseGroup();
    FSink.Put('\n');
    FTabs.NewLine();
  }
  void Finish() {}

private:
  // tkIdentifier, which never gets a group, stands for none open.
  void CloseGroup() {
    if (FOpenKind == tkIdentifier) return;
    FSink.Append(FClose[FOpenKind]);
    FOpenKind = tkIdentifier;
  }

  void AppendText(std::string_view Text) {
    FChars.Split(
        Text,
        [&](std::string_view Run) {
          SplitAtAnyOf<'\\', '{', '}'>(
              Run, [&](std::string_view Plain) { FSink.Append(Plain); },
              [&](char C) { FSink.Append(C == '\\' ? "\\textbackslash{}" : C == '{' ? "\\{" : "\\}"); });
        },
        [&](char32_t Code) {
          char Buffer[4];
          if (IsControlChar(Code)) FSink.Append(CaretForm(Code, Buffer));
          else if (Typesets(Code)) AppendUtf8(FSink, Code);
          else FSink.Put('?');
        });
  }

  TByteSink& FSink;
  std::array<std::string, TokenKindCount> FOpen;  // empty for a kind written bare
  std::array<std::string, TokenKindCount> FClose;
  TTokenKind FOpenKind = tkIdentifier;
  TTabStops FTabs;
  TCharacterStream FChars;
};
static_assert(TokenWriter<TLatexWriter>);

} // namespace

void WriteLatex(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles,
                const TDocumentOptions& Options) {
  const TTokenStyle& Default = Styles[siDefault];
  if (!Options.Fragment) {
    Sink.Append("\\documentclass{article}\n"
                "\\usepackage[T1]{fontenc}\n"
                "\\usepackage[utf8]{inputenc}\n"
                "\\usepackage{textcomp}\n"
                "\\usepackage{fancyvrb}\n"
                "\\usepackage{xcolor}\n"
                "\\begin{document}\n"
                "\\pagecolor[HTML]{");
    Sink.Append(HexColor(Default.BkColor));
    Sink.Append("}\n");
  }
  // The braces keep the color's own brackets out of the option list.
  Sink.Append("\\begin{Verbatim}[commandchars=\\\\\\{\\},formatcom={\\color[HTML]{");
  Sink.Append(HexColor(Default.FgColor));
  Sink.Append("}}]\n");
  TLatexWriter Writer(Sink, Styles, Options, DetectTextEncoding(Source));
  FeedTokens(Source, Writer);
  Sink.Append("\\end{Verbatim}\n");
  if (!Options.Fragment) Sink.Append("\\end{document}\n");
  Sink.Flush();
}
