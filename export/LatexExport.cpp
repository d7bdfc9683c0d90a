#include "export/LatexExport.h"

#include <array>
#include <string>

#include "export/ByteSearch.h"
#include "export/ControlChars.h"
#include "export/CharacterStream.h"
#include "export/DocumentWriter.h"
#include "export/FormatEngine.h"
#include "export/HiddenMarks.h"
#include "export/MarkupTable.h"
#include "export/OutputCharset.h"
#include "export/ReplacedChars.h"
#include "export/TokenWriter.h"
#include "styles/LineMarkStyle.h"
#include "styles/StyleInfo.h"

namespace {

// "RRGGBB", xcolor's HTML model.
std::string HexColor(TColor Color) { return ColorToHtml(Color).substr(1); }

// Characters beyond ASCII that T1 and textcomp typeset: Latin-1 and the
// other characters of Windows-1252.
bool Typesets(char32_t Code) {
  if (Code >= 0xA0 && Code <= 0xFF) return true;
  return Code > 0xFF && UnicodeToCp1252(Code).has_value();
}

// A run of tokens of one kind is one group of commands, opened before its
// first token and closed after its last, never across a line end; blanks
// and identifiers stand bare, as in the HTML page. So the markup before a
// token depends only on the group open (the state: tkIdentifier for none)
// and the token's kind. Printable ASCII without a command character goes
// as it is; the rest is UTF-8, "?" for what T1 cannot typeset.
class TLatexFormat {
public:
  static constexpr std::size_t States = TokenKindCount;
  // A group of a background, a color, bold and italic, closing another.
  static constexpr std::size_t EntryBytes = 128;
  static constexpr bool ScanFindsTabs = true;

  // Bytes: where every token lies; Lines: their lines, for the notes of
  // what could not be set; Marks: the document has marked lines.
  TLatexFormat(const TStyleTable& Styles, TTextEncoding Encoding, std::string_view Bytes, TLineOfByte Lines,
               bool Marks = false)
      : FPlain(Bytes), FChars(Encoding), FLines(Lines) {
    const TTokenStyle& Default = Styles[siDefault];
    std::array<std::string, TokenKindCount> Open, Close; // empty for a kind written bare
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const int Index = StyleByKind[static_cast<std::size_t>(Kind)];
      if (Index <= siDefault) continue;
      const TTokenStyle& Style = Styles[static_cast<std::size_t>(Index)];
      std::string& Opening = Open[static_cast<std::size_t>(Kind)];
      std::string& Closing = Close[static_cast<std::size_t>(Kind)];
      if (Style.BkColor != Default.BkColor) {
        Opening += "{\\setlength{\\fboxsep}{0pt}\\colorbox[HTML]{" + HexColor(Style.BkColor) + "}{";
        Closing += "}}";
      }
      if (Style.FgColor != Default.FgColor) {
        Opening += "\\textcolor[HTML]{" + HexColor(Style.FgColor) + "}{";
        Closing += "}";
      }
      if (Style.Bold) {
        Opening += "\\textbf{";
        Closing += "}";
      }
      if (Style.Italic) {
        Opening += "\\textit{";
        Closing += "}";
      }
    }
    for (int Kind = 0; Kind < TokenKindCount; ++Kind)
      FMarkup.SetAfter(static_cast<std::size_t>(Kind),
                       static_cast<std::uint8_t>(Open[static_cast<std::size_t>(Kind)].empty() ? tkIdentifier : Kind));
    for (int Opened = 0; Opened < TokenKindCount; ++Opened) {
      for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
        if (Kind == Opened) continue;
        const std::string& Opening = Kind == tkEndOfLine ? LineEnd : Open[static_cast<std::size_t>(Kind)];
        FMarkup.Set(static_cast<std::size_t>(Opened), static_cast<std::size_t>(Kind),
                    Close[static_cast<std::size_t>(Opened)] + Opening);
      }
    }
    if (Marks) {
      FClose = Close;
      FMarkOpen = "{\\setlength{\\fboxsep}{0pt}\\colorbox[HTML]{" + HexColor(LineMarkColor(Styles)) + "}{";
    }
  }

  // A marked line's text in a box of the mark's background, around the
  // groups of its tokens; a token's own background is a box inside it.
  void BeginMark(TByteSink& Sink) const { Sink.Append(FMarkOpen); }
  void EndMark(TByteSink& Sink, std::uint8_t& State) const {
    Sink.Append(FClose[State]);
    State = tkIdentifier;
    Sink.Append("}}");
  }

  const TMarkupTable<States>& Markup() const { return FMarkup; }
  TReplacementNotes& Replaced() { return FReplaced; }

  template <class TRun>
  void WithText(TRun&& Run) {
    auto Convert = [this](TByteSink& Sink, std::string_view Text) {
      FChars.Split(
          Text, [&](std::string_view Plain) { AppendEscaped(Sink, Plain); },
          [&](char32_t Code, const char* Last) {
            char Buffer[4];
            // The caret form of U+001C ends in a backslash, which needs escaping too.
            if (IsControlChar(Code)) {
              AppendEscaped(Sink, CaretForm(Code, Buffer));
            } else if (Typesets(Code)) {
              AppendUtf8(Sink, Code);
            } else {
              Sink.Put('?');
              FReplaced.Note(FLines(Last), Code);
            }
          });
    };
    Run(FPlain, Convert);
  }

private:
  inline static const std::string LineEnd = "\n";

  static void AppendEscaped(TByteSink& Sink, std::string_view Text) {
    SplitAtAnyOf<'\\', '{', '}'>(
        Text, [&](std::string_view Plain) { Sink.Append(Plain); },
        [&](char C) { Sink.Append(C == '\\' ? "\\textbackslash{}" : C == '{' ? "\\{" : "\\}"); });
  }

  TScanAhead<&FindUnprintableOrAnyOf<'\\', '{', '}'>> FPlain;
  TMarkupTable<States> FMarkup;
  TCharacterStream FChars;
  std::array<std::string, TokenKindCount> FClose; // what closes each group, with marked lines only
  std::string FMarkOpen;
  TLineOfByte FLines;
  TReplacementNotes FReplaced;
};

} // namespace

namespace {

class TLatexDocument final : public TDocumentWriter {
public:
  TLatexDocument(const TSourceText& Source, const TStyleTable& Styles, const TDocumentOptions& Options)
      : TDocumentWriter(Source), FStyles(Styles), FOptions(Options), FEncoding(DetectTextEncoding(Source)),
        FMarks(HiddenMarksApply(FEncoding, Options)) {}

  void Head(TByteSink& Sink) const override {
    const TTokenStyle& Default = FStyles[siDefault];
    if (!FOptions.Fragment) {
      Sink.Append("\\documentclass{article}\n"
                  "\\usepackage[T1]{fontenc}\n"
                  "\\usepackage[utf8]{inputenc}\n"
                  "\\usepackage{textcomp}\n"
                  // TeX Gyre Cursor for all the text, page numbers too:
                  // Computer Modern's typewriter face has no bold, and
                  // without cm-super its T1 faces, the typewriter's and
                  // the roman one of the page numbers, are bitmaps.
                  "\\usepackage{tgcursor}\n"
                  "\\renewcommand{\\familydefault}{\\ttdefault}\n"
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
  }

  void Body(TByteSink& Sink, TDocumentPiece& Piece) const override {
    TLatexFormat Format(FStyles, FEncoding, Piece.Bytes, TLineOfByte(Source(), Piece), !FOptions.MarkLines.empty());
    TFormatEngine Engine(Sink, Format, {FOptions.TabWidth == 0 ? LatexTabWidth : FOptions.TabWidth, FEncoding,
                                        false, false, FOptions.MarkLines});
    // A mark is plain text in the group in force; Verbatim takes its angle
    // brackets as they are.
    FeedTokensMarking(Piece, Engine, FMarks, Source().Data(), TTextMark{Sink});
    FReplaced.Keep(Piece.FirstLine, std::move(Format.Replaced()));
  }

  std::vector<TWriteWarning> Warnings() const override {
    return FReplaced.Warnings("cannot be set in LaTeX; written as ?", "cannot be set in LaTeX; each written as ?");
  }

  void Tail(TByteSink& Sink) const override {
    Sink.Append("\\end{Verbatim}\n");
    if (!FOptions.Fragment) Sink.Append("\\end{document}\n");
  }

private:
  TStyleTable FStyles;
  TDocumentOptions FOptions;
  TTextEncoding FEncoding;
  bool FMarks; // hidden characters are marked
  // Noted by every writing of a piece, on whichever thread.
  mutable TReplacedChars FReplaced;
};

} // namespace

std::unique_ptr<TDocumentWriter> LatexDocument(const TSourceText& Source, const TStyleTable& Styles,
                                               const TDocumentOptions& Options) {
  return std::make_unique<TLatexDocument>(Source, Styles, Options);
}

void WriteLatex(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles,
                const TDocumentOptions& Options) {
  WriteWhole(TLatexDocument(Source, Styles, Options), Sink);
}
