#include "export/RtfExport.h"

#include <array>
#include <string>

#include "export/ByteSearch.h"
#include "export/DocumentWriter.h"
#include "export/LineCounter.h"
#include "export/FormatEngine.h"
#include "export/HiddenMarks.h"
#include "export/MarkupTable.h"
#include "export/OutputCharset.h"
#include "export/TokenWriter.h"
#include "styles/LineMarkStyle.h"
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
    const char* P = Text.data();
    const char* const End = P + Text.size();
    for (;;) {
      // A text beyond ASCII is mostly ASCII still: the stretches between the
      // bytes to convert go whole (core_bench's WriteRtf on UTF-8 sources).
      const char* const Found = FindRtfSpecialOrHigh(P, End);
      if (Found != P) Sink.Append(std::string_view(P, static_cast<std::size_t>(Found - P)));
      if (Found == End) return;
      const auto Byte = static_cast<unsigned char>(*Found);
      if (Byte < 0x80) {
        Sink.Put('\\');
        Sink.Put(static_cast<char>(Byte));
      } else if (FEncoding == TTextEncoding::Windows1252) {
        AppendHexByte(Sink, Byte);
      } else if (char32_t Code; FUtf8.Feed(Byte, Code)) {
        AppendUnicode(Sink, Code);
      }
      P = Found + 1;
    }
  }

private:
  static void AppendHexByte(TByteSink& Sink, unsigned char Byte) {
    static constexpr char Hex[] = "0123456789abcdef";
    const char Code[4] = {'\\', '\'', Hex[Byte >> 4], Hex[Byte & 15]};
    Sink.Append(std::string_view(Code, 4));
  }

  static void AppendUnit(TByteSink& Sink, int Unit) {
    Sink.Append("\\u");
    Sink.Append(std::to_string(Unit > 0x7FFF ? Unit - 0x10000 : Unit));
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
    if (const auto Fallback = UnicodeToCp1252(Code); Fallback && *Fallback >= 0x80) AppendHexByte(Sink, *Fallback);
    else Sink.Put('?');
  }

  TTextEncoding FEncoding;
  TUtf8Reader FUtf8;
};

// Color table entries: the eight foregrounds in ColorIndex order, then,
// with backgrounds, the eight backgrounds in the same order, then, with
// marked lines, the mark's color.
constexpr int BackgroundEntries = StyleCount;

int MarkEntry(const TDocumentOptions& Options) { return Options.Backgrounds ? 2 * StyleCount : StyleCount; }

// The format in force: foreground and background color (compared by value),
// bold, italic.
struct TRtfLook {
  TColor Color;
  TColor Back;
  bool Bold;
  bool Italic;
};

// The character background of color table entry Entry.
//
// A background is written two ways at once, since readers honour different
// ones: as character shading (\chcbpat, which Word shows) and as the older
// character background (\cb, which LibreOffice and WordPad show).
std::string CharacterBackground(int Entry) {
  const std::string Number = std::to_string(Entry);
  return "\\chshdng0\\chcbpat" + Number + "\\cb" + Number;
}

// The control words that switch From to To: color, bold, italic, then
// (with Backgrounds) background, with one blank after them; empty when
// nothing changes. ColorIndex is To's entry in the color table, BackEntry
// that of its background (the style's, or on a marked line maybe the mark's).
std::string SwitchFormat(const TRtfLook& From, const TRtfLook& To, int ColorIndex, bool Backgrounds, int BackEntry) {
  std::string Group;
  if (To.Color != From.Color) Group.append("\\cf").append(std::to_string(ColorIndex));
  if (To.Bold != From.Bold) Group.append(To.Bold ? "\\b" : "\\b0");
  if (To.Italic != From.Italic) Group.append(To.Italic ? "\\i" : "\\i0");
  if (Backgrounds && To.Back != From.Back) Group.append(CharacterBackground(BackEntry));
  if (!Group.empty()) Group.push_back(' ');
  return Group;
}

// The format in force runs on across tokens: blanks keep it, identifiers
// and line ends go back to the default colors without bold or italic (the
// default style's own bold and italic are the line view's alone), every
// other token switches to its style's. So the control words before a token
// depend only on the format in force and the token's kind. The format in
// force is named by a state: Reset, or 1 + the style whose format it is.
// Line numbers open each paragraph, which always starts in the Reset format.
class TRtfFormat {
public:
  static constexpr std::size_t States = 1 + StyleCount;
  static constexpr std::size_t EntryBytes = 48;
  static constexpr bool ScanFindsTabs = false;
  // A text without lines reads as a single empty line, without a number.
  static constexpr bool EmptyTextIsOneLine = true;

  // Bytes: where every token lies; FirstLine: the index of the first line
  // whose number it writes.
  TRtfFormat(const TStyleTable& Styles, const TDocumentOptions& Options, TTextEncoding Encoding,
             const TSourceText& Source, std::string_view Bytes, std::int32_t FirstLine, bool MoreFollows = false)
      : FMoreFollows(MoreFollows), FSpecials(Bytes),
        // Only a document beyond ASCII asks this one, so an ASCII one is
        // spared its first scan.
        FSpecialsOrHigh(Encoding == TTextEncoding::Ascii ? std::string_view() : Bytes), FChars(Encoding),
        FLine(Options.LineStart + static_cast<std::uint64_t>(FirstLine)) {
    std::array<TRtfLook, States> Looks;
    Looks[Reset] = {Styles[siDefault].FgColor, Styles[siDefault].BkColor, false, false};
    for (std::size_t Style = 0; Style < StyleCount; ++Style)
      Looks[1 + Style] = {Styles[Style].FgColor, Styles[Style].BkColor, Styles[Style].Bold, Styles[Style].Italic};
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const auto K = static_cast<std::size_t>(Kind);
      if (Kind == tkSpace) FMarkup.SetAfter(K, FMarkup.Keep);
      else if (Kind == tkIdentifier || Kind == tkEndOfLine) FMarkup.SetAfter(K, Reset);
      else FMarkup.SetAfter(K, static_cast<std::uint8_t>(1 + StyleByKind[K]));
    }
    SetTransitions(FMarkup, Looks, Options, -1);
    if (!Options.MarkLines.empty()) {
      const int Mark = MarkEntry(Options);
      FMarkOpen = "\\cbpat" + std::to_string(Mark) + ' ';
      if (Options.Backgrounds) {
        // A character background hides the paragraph's shading, so on a
        // marked line the page's background is the mark's.
        FMarkOpen += CharacterBackground(Mark) + ' ';
        FMarkClose = CharacterBackground(BackgroundEntries) + ' ';
        const TColor Page = Looks[Reset].Back;
        for (TRtfLook& Look : Looks)
          if (Look.Back == Page) Look.Back = LineMarkColor(Styles);
      }
      for (std::size_t Kind = 0; Kind < TokenKindCount; ++Kind) FMarkedMarkup.SetAfter(Kind, FMarkup.After(Kind));
      SetTransitions(FMarkedMarkup, Looks, Options, Options.Backgrounds ? Mark : -1);
    }
    FDigits = std::to_string(Options.LineStart + std::uint64_t{LastShownLine(Options, Source.LineCount())}).size();
  }

  // A marked line is a paragraph shaded in the mark's color, the last
  // entry of the color table, which the next paragraph does not keep.
  void BeginMark(TByteSink& Sink) const { Sink.Append(FMarkOpen); }
  void EndMark(TByteSink& Sink, std::uint8_t&) const { Sink.Append(FMarkClose); }
  static void AfterMark(TByteSink& Sink) { Sink.Append("\\pard "); }
  const TMarkupTable<States>& MarkedMarkup() const { return FMarkedMarkup; }

  const TMarkupTable<States>& Markup() const { return FMarkup; }

  // Identifiers, reserved words, numbers and blanks never hold a backslash
  // or a brace, but every kind may hold bytes above 127.
  template <class TRun>
  void WithText(TRun&& Run) {
    if (FChars.Plain()) {
      Run(FSpecials, AppendEscapedRtf);
    } else {
      auto Convert = [this](TByteSink& Sink, std::string_view Text) { FChars.Append(Sink, Text); };
      Run(FSpecialsOrHigh, Convert);
    }
  }

  // The number, right-aligned to the widest one.
  void LinePrefix(TByteSink& Sink) {
    const std::string_view Number = FLine.Text();
    for (std::size_t Pad = Number.size(); Pad < FDigits; ++Pad) Sink.Put(' ');
    Sink.Append(Number);
    Sink.Put(' ');
    FLine.Next();
  }

  // The last line gets no paragraph mark: the document's closing brace
  // follows its text. Only a document of one empty line, whose line end is
  // the first token of all, gets it even so.
  // An excerpt's range that another follows ends its last line as any.
  bool WritesLastLineEnd(const TTokenView& LineEnd) const {
    return FMoreFollows || (LineEnd.Line == 0 && LineEnd.Column == 1);
  }

private:
  // The control words before each kind in each state into Table; MarkEntry:
  // the color table's entry for a background of Looks that is not a
  // style's, or -1.
  void SetTransitions(TMarkupTable<States>& Table, const std::array<TRtfLook, States>& Looks,
                      const TDocumentOptions& Options, int MarkEntry) const {
    for (std::size_t State = 0; State < States; ++State) {
      for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
        const auto K = static_cast<std::size_t>(Kind);
        const std::uint8_t After = FMarkup.After(K);
        if (After == FMarkup.Keep) continue;
        const int ColorIndex = After == Reset ? 0 : StyleInfos[After - 1u].ColorIndex;
        const bool Marked = MarkEntry >= 0 && Looks[After].Back == Looks[Reset].Back;
        std::string Markup = SwitchFormat(Looks[State], Looks[After], ColorIndex, Options.Backgrounds,
                                          Marked ? MarkEntry : BackgroundEntries + ColorIndex);
        if (Kind == tkEndOfLine) Markup += "\r\n\\par ";
        Table.Set(State, K, Markup);
      }
    }
  }

  static constexpr std::uint8_t Reset = 0; // the first state
  bool FMoreFollows;
  TSpecialScan<'\\', '{', '}'> FSpecials;
  TScanAhead<&FindRtfSpecialOrHigh> FSpecialsOrHigh; // for a document beyond ASCII
  TMarkupTable<States> FMarkup;
  TRtfCharacters FChars;
  TLineCounter FLine;
  std::size_t FDigits = 1;
  std::string FMarkOpen;
  std::string FMarkClose;
  TMarkupTable<States> FMarkedMarkup; // with marked lines only
};

// The engine over the document's format for Piece, starting with the first
// line's number where the piece is the first; Marks: hidden characters are
// marked.
void WriteRtfBody(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options,
                  TTextEncoding Encoding, const TSourceText& Source, TDocumentPiece& Piece, std::int32_t FirstLine,
                  bool Marks) {
  TRtfFormat Format(Styles, Options, Encoding, Source, Piece.Bytes, FirstLine, Piece.MoreFollows);
  TFormatEngine Engine(Sink, Format,
                       {Options.TabWidth, Encoding, Options.LineNumbers && !Source.Empty(), false, Options.MarkLines});
  if (Piece.First) Engine.Start(Piece.FirstLine);
  // A mark is plain text in the format in force.
  FeedTokensMarking(Piece, Engine, Marks, Source.Data(), TTextMark{Sink});
}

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

namespace {

class TRtfDocument final : public TDocumentWriter {
public:
  TRtfDocument(const TSourceText& Source, const TStyleTable& Styles, const TDocumentOptions& Options)
      : TDocumentWriter(Source), FStyles(Styles), FOptions(Options), FEncoding(DetectTextEncoding(Source)),
        FMarks(HiddenMarksApply(FEncoding, Options)) {}

  void Head(TByteSink& Sink) const override {
    // A document of ASCII alone needs no code page; the others name the one
    // their \'hh escapes and fallbacks are in.
    Sink.Append(FEncoding == TTextEncoding::Ascii ? "{\\rtf1\\ansi\\deff0" : "{\\rtf1\\ansi\\ansicpg1252\\deff0");
    Sink.Append("\\deflang1033{\\fonttbl{\\f0\\fmodern ");
    Sink.Append(FOptions.FontName.empty() ? std::string_view("Courier New") : std::string_view(FOptions.FontName));
    Sink.Append(";}}");
    Sink.Append(CrLf);
    Sink.Append("{\\colortbl ");
    for (const TStyleIndex Index : StylesByColorIndex) {
      Sink.Append(ColorToRtf(FStyles[Index].FgColor));
      Sink.Put(';');
    }
    if (FOptions.Backgrounds) {
      for (const TStyleIndex Index : StylesByColorIndex) {
        Sink.Append(ColorToRtf(FStyles[Index].BkColor));
        Sink.Put(';');
      }
    }
    if (!FOptions.MarkLines.empty()) {
      Sink.Append(ColorToRtf(LineMarkColor(FStyles)));
      Sink.Put(';');
    }
    Sink.Append("}");
    Sink.Append(CrLf);

    Sink.Append("\\viewkind4\\uc1\\pard\\f0\\fs");
    Sink.Append(std::to_string(FOptions.FontHalfPoints == 0 ? 20 : FOptions.FontHalfPoints));
    Sink.Append("\\cf0 ");
  }

  void Body(TByteSink& Sink, TDocumentPiece& Piece) const override {
    // A line's number goes out after the line end before it, so the piece
    // before wrote this piece's first one.
    const std::int32_t Numbered = Piece.First ? Piece.FirstLine : Piece.FirstLine + 1;
    WriteRtfBody(Sink, FStyles, FOptions, FEncoding, Source(), Piece, Numbered, FMarks);
  }

  void Tail(TByteSink& Sink) const override {
    Sink.Append("}");
    Sink.Append(CrLf);
  }

private:
  TStyleTable FStyles;
  TDocumentOptions FOptions;
  TTextEncoding FEncoding;
  bool FMarks; // hidden characters are marked
};

} // namespace

std::unique_ptr<TDocumentWriter> RtfDocument(const TSourceText& Source, const TStyleTable& Styles,
                                             const TDocumentOptions& Options) {
  return std::make_unique<TRtfDocument>(Source, Styles, Options);
}

void WriteRtf(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles,
              const TDocumentOptions& Options) {
  WriteWhole(TRtfDocument(Source, Styles, Options), Sink);
}
