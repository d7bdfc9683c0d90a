#include "export/HtmlExport.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "export/ByteSearch.h"
#include "export/DocumentWriter.h"
#include "export/FormatEngine.h"
#include "export/HiddenMarks.h"
#include "export/LineCounter.h"
#include "export/MarkupTable.h"
#include "export/OutputCharset.h"
#include "export/TokenWriter.h"
#include "styles/HiddenMarkStyle.h"
#include "styles/LineMarkStyle.h"
#include "styles/StyleInfo.h"

namespace {

constexpr std::string_view CrLf = "\r\n";
constexpr std::string_view CloseTag = "</span>";
// The line-number gutter drawn like the viewer's: a light gray box, the
// number right-aligned 4 pixels before a white and a gray line at its right
// edge, then 8 pixels of the text's background. The number is generated
// content in the page, which a browser leaves out of a selection.
constexpr std::string_view GutterLooks =
    "display: inline-block; padding: 0 3px 0 4px; margin-right: 8px; text-align: right; "
    "background: #EEEEEE; border-right: 1px solid Gray; box-shadow: inset -1px 0 White; "
    "user-select: none; -webkit-user-select: none;";
// The gutter's width in digits, set on the block, so that the style sheet
// does not depend on the document.
constexpr std::string_view GutterWidthProperty = "--gutter-digits";

std::string_view Entity(char C) {
  switch (C) {
  case '"': return "&quot;";
  case '&': return "&amp;";
  case '<': return "&lt;";
  default: return "&gt;";
  }
}

template <class TAppend>
void SplitEscapedHtml(std::string_view Text, TAppend&& Append) {
  SplitAtAnyOf<'"', '&', '<', '>'>(Text, Append, [&](char C) { Append(Entity(C)); });
}

void AppendNumber(TByteSink& Sink, std::uint64_t Value) {
  char Digits[24];
  const auto End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
  Sink.Append(std::string_view(Digits, static_cast<std::size_t>(End - Digits)));
}

std::size_t DigitCount(std::uint64_t Value) {
  std::size_t Count = 1;
  for (; Value >= 10; Value /= 10) ++Count;
  return Count;
}

// Whether tokens drawn in the style get a span of its class.
bool HasSpan(const TStyleInfo& Info, const TStyleTable& Styles) {
  if (Info.Index == siDefault) return false;
  return Info.HtmlAlwaysSpan || !IsDefaultStyle(Styles[Info.Index], Styles);
}

// "color: ...; background: ...;" and what else the style sets, as a class
// line and a style attribute both carry it.
std::string Declarations(const TStyleInfo& Info, const TTokenStyle& Style, const TDocumentOptions& Options) {
  std::string Text = "color: " + ColorToHtml(Style.FgColor) + "; background: " + ColorToHtml(Style.BkColor) + ";";
  // The default class carries colors only: its own bold and italic are the
  // line view's alone.
  if (Info.Index != siDefault) {
    if (Style.Bold) Text += " font-weight: bold;";
    if (Style.Italic) Text += " font-style: italic;";
  } else if (!Options.FontName.empty()) {
    Text += " font-family: '" + Options.FontName + "', monospace;";
  }
  return Text;
}

std::string BorderDeclarations(const TStyleTable& Styles) {
  return "border: 1px solid Silver; background: " + ColorToHtml(Styles[siDefault].BkColor) +
         "; border-bottom: 1px solid Gray; border-right: 1px solid Gray;";
}

void AppendLine(TByteSink& Sink, std::string_view Line) {
  Sink.Append(Line);
  Sink.Append(CrLf);
}

// The gutter's box and the number's color, up to the rule's end.
void AppendGutterRule(TByteSink& Sink, const TStyleTable& Styles) {
  Sink.Append(GutterLooks);
  Sink.Append(" width: calc(var(");
  Sink.Append(GutterWidthProperty);
  Sink.Append(", 4) * 1ch); color: ");
  Sink.Append(ColorToHtml(Styles[siDefault].FgColor));
  AppendLine(Sink, ";}");
}

void AppendStyleSheet(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options) {
  for (const TStyleIndex Index : StylesByHtmlLine) {
    const TStyleInfo& Info = StyleInfos[Index];
    if (!Info.HtmlAlwaysClassLine && IsDefaultStyle(Styles[Index], Styles)) continue;
    Sink.Append("    .");
    Sink.Append(Options.ClassNames.Name(Index));
    Sink.Append(" {");
    Sink.Append(Declarations(Info, Styles[Index], Options));
    AppendLine(Sink, "}");
  }
  Sink.Append("    .");
  Sink.Append(Options.ClassNames.Name(THtmlClassNames::Border));
  Sink.Append(" {");
  Sink.Append(BorderDeclarations(Styles));
  AppendLine(Sink, "}");
  if (!Options.LineNumbers) return;
  const std::string_view Gutter = Options.ClassNames.Name(THtmlClassNames::Gutter);
  Sink.Append("    .");
  Sink.Append(Gutter);
  Sink.Append(" {");
  AppendGutterRule(Sink, Styles);
  Sink.Append("    .");
  Sink.Append(Gutter);
  AppendLine(Sink, "::before {content: attr(data-line);}");
}

// The site's rules: each style's element, reset from what a browser gives
// it of its own (<q> its quotes, <u> its line, <i> its slant), then in the
// style's looks; the gutter counts its lines, whose anchors are the block's
// only empty links.
void AppendSiteStyleSheet(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options) {
  // The block, as its head names it.
  const std::string Block = "pre." + std::string(Options.ClassNames.Name(siDefault));
  Sink.Append(Block);
  Sink.Append(" {");
  Sink.Append(Declarations(StyleInfos[siDefault], Styles[siDefault], Options));
  AppendLine(Sink, " counter-reset: line;}");
  std::string Elements;
  for (const TStyleIndex Index : StylesByHtmlLine) {
    if (Index == siDefault) continue;
    if (!Elements.empty()) Elements += ", ";
    Elements.append(Block).append(" ").append(StyleInfos[Index].SiteElement);
  }
  Sink.Append(Elements);
  AppendLine(Sink, " {font: inherit; text-decoration: none;}");
  AppendLine(Sink, Block + " q::before, " + Block + " q::after {content: none;}");
  for (const TStyleIndex Index : StylesByHtmlLine) {
    if (Index == siDefault || (!StyleInfos[Index].HtmlAlwaysClassLine && IsDefaultStyle(Styles[Index], Styles)))
      continue;
    Sink.Append(Block);
    Sink.Put(' ');
    Sink.Append(StyleInfos[Index].SiteElement);
    Sink.Append(" {");
    Sink.Append(Declarations(StyleInfos[Index], Styles[Index], Options));
    AppendLine(Sink, "}");
  }
  Sink.Append(Block);
  Sink.Append(" > a:empty::before {counter-increment: line; content: counter(line); ");
  AppendGutterRule(Sink, Styles);
}

// The page's character set and how the title goes into it.
struct TPageText {
  TTextEncoding Encoding;       // Ascii: no declaration
  TTextEncoding TitleEncoding;
  TTextEncoding SourceEncoding;
};

TPageText DecidePageText(const TSourceText& Source, std::string_view Title) {
  const TTextEncoding TitleEncoding = DetectTextEncoding(Title);
  const TTextEncoding SourceEncoding = DetectTextEncoding(Source);
  const TTextEncoding Encoding = SourceEncoding == TTextEncoding::Ascii ? TitleEncoding : SourceEncoding;
  return {Encoding, TitleEncoding, SourceEncoding};
}

void AppendTitle(TByteSink& Sink, std::string_view Title, const TPageText& Page) {
  if (Page.TitleEncoding == TTextEncoding::Ascii || Page.TitleEncoding == Page.Encoding) {
    AppendEscapedHtml(Sink, Title);
    return;
  }
  for (std::size_t Pos = 0; Pos < Title.size();) {
    const TDecodedChar Char = DecodeChar(Title, Pos, Page.TitleEncoding);
    if (Char.Code < 0x80) {
      AppendEscapedHtml(Sink, Title.substr(Pos, 1));
    } else {
      Sink.Append("&#");
      AppendNumber(Sink, Char.Code);
      Sink.Put(';');
    }
    Pos += Char.Length;
  }
}

// A hidden character's mark: its code as text in a box of the mark's own
// colors, given as a style attribute so that a fragment, a page with
// inline styles and a site page that shares a style sheet all show it the
// same. The character itself is kept, as a reference in the title.
void AppendHtmlMark(TByteSink& Sink, char32_t Code) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  char Mark[HiddenMarkLength];
  const std::string_view Text = HiddenMark(Code, Mark);
  Sink.Append("<span style=\"color: ");
  Sink.Append(ColorToHtml(HiddenMarkFg));
  Sink.Append("; background: ");
  Sink.Append(ColorToHtml(HiddenMarkBk));
  Sink.Append(";\" title=\"&#x");
  for (int Shift = 12; Shift >= 0; Shift -= 4) Sink.Put(Hex[(Code >> Shift) & 0xF]);
  Sink.Append(";\">&lt;");
  Sink.Append(Text.substr(1, Text.size() - 2));
  Sink.Append("&gt;</span>");
}

// The body: one page line per source line. Consecutive tokens of one kind
// share a span, any other token closes it, and no span stays open across
// a line end. So the markup before a token depends only on the span open
// (the state: tkIdentifier, which never gets a span, for none) and the
// token's kind. Line numbers and anchors open each line, where no span is
// open; links cut the tokens they begin and end in.
class THtmlFormat {
public:
  static constexpr std::size_t States = TokenKindCount;
  static constexpr std::size_t EntryBytes = 48;
  static constexpr bool ScanFindsTabs = false;

  // Bytes: where every token lies; FirstLine: the index of the first line
  // whose number or anchor it writes.
  THtmlFormat(const TStyleTable& Styles, const TDocumentOptions& Options, const TSourceText& Source,
              std::span<const THtmlLink> Links, std::string_view Bytes, std::int32_t FirstLine, THtmlNames Names)
      : FOptions(Options), FSpecials(Bytes), FLinks(Links),
        FLine(Options.LineStart + static_cast<std::uint64_t>(FirstLine)), FNames(Names) {
    SetMarkup(FMarkup, Styles, Options, std::nullopt);
    if (!Options.MarkLines.empty()) {
      const TColor Mark = LineMarkColor(Styles);
      SetMarkup(FMarkedMarkup, Styles, Options, Mark);
      FMarkOpen = "<span style=\"background: " + ColorToHtml(Mark) + ";\">";
    }
    // Made only where used: a tree of small pages feels every allocation.
    if (Options.LineNumbers && !Options.InlineStyles)
      FGutterClass.append(" class=\"").append(Options.ClassNames.Name(THtmlClassNames::Gutter)).append("\" data-line=\"");
    if (Options.LineNumbers && Options.InlineStyles) {
      const std::size_t Digits = DigitCount(Options.LineStart + std::uint64_t{LastShownLine(Options, Source.LineCount())});
      FInlineGutterStyle = std::string(GutterLooks) + " width: " + std::to_string(Digits) +
                           "ch; color: " + ColorToHtml(Styles[siDefault].FgColor) + ";";
    }
  }

  const TMarkupTable<States>& Markup() const { return FMarkup; }

  template <class TRun>
  void WithText(TRun&& Run) {
    Run(FSpecials, AppendEscapedHtml);
  }

  // A marked line is a span of the mark's background around its text, in
  // which the spans of styles without a background of their own take the
  // mark's too.
  const TMarkupTable<States>& MarkedMarkup() const { return FMarkedMarkup; }
  void BeginMark(TByteSink& Sink) { Sink.Append(FMarkOpen); }
  void EndMark(TByteSink& Sink, std::uint8_t& State) const {
    Sink.Append(FCloseTags[State]);
    State = tkIdentifier;
    Sink.Append(CloseTag);
  }

  // The line's number or anchor.
  void LinePrefix(TByteSink& Sink) {
    const std::string_view Number = FLine.Text();
    if (FNames == THtmlNames::Site) {
      Sink.Append("<a id=L");
      Sink.Append(Number);
      Sink.Append("></a>");
      FLine.Next();
      return;
    }
    Sink.Append("<span id=\"L");
    Sink.Append(Number);
    Sink.Put('"');
    if (FOptions.LineNumbers && FOptions.InlineStyles) {
      // A style attribute cannot generate content: the number is text,
      // right-aligned in a box the gutter's width, and is copied with a
      // selection.
      Sink.Append(" style=\"");
      Sink.Append(FInlineGutterStyle);
      Sink.Append("\">");
      Sink.Append(Number);
    } else if (FOptions.LineNumbers) {
      Sink.Append(FGutterClass);
      Sink.Append(Number);
      Sink.Append("\">");
    } else {
      Sink.Put('>');
    }
    Sink.Append(CloseTag);
    FLine.Next();
  }

  // A token a link begins, ends or goes on in. The link cuts it where it
  // begins and ends, and no span crosses its edges, so that the markup nests.
  template <class TEngine, class TConvert>
  bool TakesToken(TEngine& Engine, const TTokenView& Token, TConvert& Convert) {
    if (FNext >= FLinks.size() || !(FInLink || FLinks[FNext].Text.data() < Token.Text.data() + Token.Text.size()))
      return false;
    TByteSink& Sink = Engine.Sink();
    std::string_view Text = Token.Text;
    while (FNext < FLinks.size()) {
      const std::string_view Link = FLinks[FNext].Text;
      if (!FInLink) {
        if (Link.data() >= Text.data() + Text.size()) break;
        const std::size_t Before = Link.data() > Text.data() ? static_cast<std::size_t>(Link.data() - Text.data()) : 0;
        if (Before > 0) Engine.WriteText(Token.Kind, Text.substr(0, Before), Token, Convert);
        Text.remove_prefix(Before);
        CloseSpan(Engine);
        OpenLink(Sink, FLinks[FNext]);
        FInLink = true;
      }
      const char* const LinkEnd = Link.data() + Link.size();
      const std::size_t Inside = std::min(Text.size(), static_cast<std::size_t>(LinkEnd - Text.data()));
      if (Inside > 0) Engine.WriteText(Token.Kind, Text.substr(0, Inside), Token, Convert);
      Text.remove_prefix(Inside);
      if (Text.data() != LinkEnd) return true;  // the link goes on in the next token
      CloseSpan(Engine);
      Sink.Append(FLinks[FNext].Href.empty() ? CloseTag : std::string_view("</a>"));
      FInLink = false;
      ++FNext;
    }
    if (!Text.empty()) Engine.WriteText(Token.Kind, Text, Token, Convert);
    return true;
  }

private:
  // The markup of every transition into Table: consecutive tokens of one
  // kind share a span (in the site's names the style's element), any other
  // closes it; with Mark, the spans of styles that have the page's
  // background get Mark's instead. Fills FCloseTags.
  void SetMarkup(TMarkupTable<States>& Table, const TStyleTable& Styles, const TDocumentOptions& Options,
                 std::optional<TColor> Mark) {
    // The open tags, then every markup, each in one buffer with its place
    // kept.
    std::string Tags;
    struct TSpan {
      std::uint32_t Offset = 0;
      std::uint32_t Length = 0;
    };
    std::array<TSpan, TokenKindCount> OpenTags{}; // empty for a kind written bare
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const int Style = StyleByKind[static_cast<std::size_t>(Kind)];
      if (Style < 0 || !HasSpan(StyleInfos[static_cast<std::size_t>(Style)], Styles)) continue;
      const TStyleInfo& Info = StyleInfos[static_cast<std::size_t>(Style)];
      TTokenStyle Look = Styles[Info.Index];
      const bool Marked = Mark && Look.BkColor == Styles[siDefault].BkColor;
      if (Marked) Look.BkColor = *Mark;
      const std::size_t Begin = Tags.size();
      if (FNames == THtmlNames::Site) {
        Tags.append("<").append(Info.SiteElement);
        if (Marked) Tags.append(" style=\"background: ").append(ColorToHtml(*Mark)).append(";\"");
        Tags.append(">");
        FCloseTags[static_cast<std::size_t>(Kind)] = "</" + std::string(Info.SiteElement) + ">";
      } else {
        if (Options.InlineStyles) {
          Tags.append("<span style=\"").append(Declarations(Info, Look, Options));
        } else {
          Tags.append("<span class=\"").append(Options.ClassNames.Name(Info.Index));
          if (Marked) Tags.append("\" style=\"background: ").append(ColorToHtml(*Mark)).append(";");
        }
        Tags.append("\">");
        FCloseTags[static_cast<std::size_t>(Kind)] = CloseTag;
      }
      OpenTags[static_cast<std::size_t>(Kind)] = {static_cast<std::uint32_t>(Begin),
                                                  static_cast<std::uint32_t>(Tags.size() - Begin)};
    }
    const auto TagOf = [&](int Kind) {
      const TSpan Span = OpenTags[static_cast<std::size_t>(Kind)];
      return std::string_view(Tags).substr(Span.Offset, Span.Length);
    };
    for (int Kind = 0; Kind < TokenKindCount; ++Kind)
      Table.SetAfter(static_cast<std::size_t>(Kind),
                     static_cast<std::uint8_t>(TagOf(Kind).empty() ? tkIdentifier : static_cast<TTokenKind>(Kind)));
    Table.Reserve(TokenKindCount * (Tags.size() + TokenKindCount * (CloseTag.size() + CrLf.size())));
    std::string Markup;
    for (int Open = 0; Open < TokenKindCount; ++Open) {
      for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
        if (Kind == Open) continue;
        Markup.clear();
        Markup.append(FCloseTags[static_cast<std::size_t>(Open)]);
        Markup.append(Kind == tkEndOfLine ? CrLf : TagOf(Kind));
        Table.Set(static_cast<std::size_t>(Open), static_cast<std::size_t>(Kind), Markup);
      }
    }
  }

  static void AppendAttribute(TByteSink& Sink, std::string_view Name, std::string_view Value) {
    if (Value.empty()) return;
    Sink.Put(' ');
    Sink.Append(Name);
    Sink.Append("=\"");
    Sink.Append(Value);
    Sink.Put('"');
  }

  static void OpenLink(TByteSink& Sink, const THtmlLink& Link) {
    Sink.Append(Link.Href.empty() ? std::string_view("<span") : std::string_view("<a"));
    AppendAttribute(Sink, "class", Link.Class);
    AppendAttribute(Sink, "id", Link.Id);
    AppendAttribute(Sink, "href", Link.Href);
    AppendAttribute(Sink, "title", Link.Title);
    Sink.Put('>');
  }

  template <class TEngine>
  void CloseSpan(TEngine& Engine) const {
    if (Engine.State() == tkIdentifier) return;
    Engine.Sink().Append(FCloseTags[Engine.State()]);
    Engine.State() = tkIdentifier;
  }

  const TDocumentOptions& FOptions;
  TSpecialScan<'"', '&', '<', '>'> FSpecials;
  TMarkupTable<States> FMarkup;
  std::span<const THtmlLink> FLinks;
  std::size_t FNext = 0;  // the first link not yet closed
  bool FInLink = false;
  TLineCounter FLine;
  std::string FInlineGutterStyle;
  TMarkupTable<States> FMarkedMarkup; // with marked lines only
  std::string FMarkOpen;
  std::string FGutterClass; // ' class="gutter" data-line="'
  THtmlNames FNames;
  // What ends a run of each kind that has one; empty for the others.
  std::array<std::string, TokenKindCount> FCloseTags;
};

// The engine over the page's format for the tokens in Bytes, which Feed
// hands to it; FirstLine as for THtmlFormat.
template <class TFeed>
void WriteHtmlBody(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options,
                   TTextEncoding Encoding, const TSourceText& Source, std::span<const THtmlLink> Links,
                   std::string_view Bytes, std::int32_t FirstLine, THtmlNames Names, TFeed&& Feed) {
  THtmlFormat Format(Styles, Options, Source, Links, Bytes, FirstLine, Names);
  TFormatEngine Engine(Sink, Format,
                       {Options.TabWidth, Encoding, Options.AnchorsOn() && !Source.Empty(), !Links.empty(),
                        Options.MarkLines});
  Feed(Engine);
}

// The line that opens the <pre> block.
void AppendBlockHead(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles,
                     const TDocumentOptions& Options) {
  if (Options.InlineStyles) {
    Sink.Append("<pre style=\"");
    Sink.Append(Declarations(StyleInfos[siDefault], Styles[siDefault], Options));
    AppendLine(Sink, "\">");
  } else if (Options.LineNumbers) {
    Sink.Append("<pre class=\"");
    Sink.Append(Options.ClassNames.Name(siDefault));
    Sink.Append("\" style=\"");
    Sink.Append(GutterWidthProperty);
    Sink.Append(": ");
    const std::uint64_t Last = Options.LineStart + std::uint64_t{LastShownLine(Options, Source.LineCount())};
    AppendNumber(Sink, DigitCount(Last));
    AppendLine(Sink, "\">");
  } else {
    Sink.Append("<pre class=\"");
    Sink.Append(Options.ClassNames.Name(siDefault));
    AppendLine(Sink, "\">");
  }
}

constexpr std::string_view BlockTail = "</pre>\r\n";
// Between the table cell and the block, both ways.
constexpr std::string_view BlockMargin = "\r\n\r\n\r\n";

class THtmlDocument final : public TDocumentWriter {
public:
  THtmlDocument(const TSourceText& Source, std::string_view Title, const TStyleTable& Styles,
                const TDocumentOptions& Options)
      : TDocumentWriter(Source), FTitle(Title), FStyles(Styles), FOptions(Options),
        FPage(DecidePageText(Source, Title)), FMarks(HiddenMarksApply(FPage.SourceEncoding, Options)) {}

  void Head(TByteSink& Sink) const override {
    if (!FOptions.Fragment) AppendPageHead(Sink);
    AppendBlockHead(Source(), Sink, FStyles, FOptions);
  }

  void Body(TByteSink& Sink, TDocumentPiece& Piece) const override {
    // A line's number goes out after the line end before it, so the piece
    // before wrote this piece's first one.
    const std::int32_t Numbered = Piece.First ? Piece.FirstLine : Piece.FirstLine + 1;
    const auto Feed = [&](auto& Engine) {
      if (Piece.First) Engine.Start(Piece.FirstLine);
      FeedTokensMarking(Piece, Engine, FMarks, Source().Data(), [&](char32_t Code) { AppendHtmlMark(Sink, Code); });
    };
    WriteHtmlBody(Sink, FStyles, FOptions, FPage.Encoding, Source(), {}, Piece.Bytes, Numbered, THtmlNames::Page, Feed);
  }

  void Tail(TByteSink& Sink) const override {
    Sink.Append(BlockTail);
    if (FOptions.Fragment) return;
    Sink.Append(BlockMargin);
    AppendLine(Sink, "</td></tr></table>");
    AppendLine(Sink, "</body>");
    AppendLine(Sink, "</html>");
  }

private:
  void AppendPageHead(TByteSink& Sink) const {
    AppendLine(Sink, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    AppendLine(Sink, "<html>");
    AppendLine(Sink, "<head>");
    if (FPage.Encoding != TTextEncoding::Ascii) {
      Sink.Append("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=");
      Sink.Append(CharsetName(FPage.Encoding));
      AppendLine(Sink, "\">");
    }
    Sink.Append("<title>");
    AppendTitle(Sink, FTitle, FPage);
    AppendLine(Sink, "</title>");
    if (!FOptions.InlineStyles) {
      AppendLine(Sink, "<STYLE type=\"text/css\">\t<!--");
      AppendStyleSheet(Sink, FStyles, FOptions);
      AppendLine(Sink, "--> </STYLE>");
    }
    AppendLine(Sink, "</head>");
    AppendLine(Sink, "<body bgcolor=\"#EEEEEE\">");
    if (FOptions.InlineStyles) {
      Sink.Append("<table style=\"");
      Sink.Append(BorderDeclarations(FStyles));
      AppendLine(Sink, "\" width=\"680\" align=\"center\" cellpadding=\"10\"><tr><td>");
    } else {
      Sink.Append("<table class=\"");
      Sink.Append(FOptions.ClassNames.Name(THtmlClassNames::Border));
      AppendLine(Sink, "\" width=\"680\" align=\"center\" cellpadding=\"10\"><tr><td>");
    }
    Sink.Append(BlockMargin);
  }

  std::string FTitle;
  TStyleTable FStyles;
  TDocumentOptions FOptions;
  TPageText FPage;
  bool FMarks; // hidden characters are marked
};

} // namespace

// Out of line: the writers call it for few tokens, and inside their loop it
// would take registers from the common path (core_bench's WriteHtml).
[[gnu::noinline]] void AppendEscapedHtml(TByteSink& Sink, std::string_view Text) {
  SplitEscapedHtml(Text, [&](std::string_view Bytes) { Sink.Append(Bytes); });
}

std::string EscapeHtml(std::string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  SplitEscapedHtml(Text, [&](std::string_view Bytes) { Result.append(Bytes); });
  return Result;
}

bool IsDefaultStyle(const TTokenStyle& Style, const TStyleTable& Styles) {
  const TTokenStyle& Default = Styles[siDefault];
  return Style.BkColor == Default.BkColor && Style.FgColor == Default.FgColor &&
         Style.Bold == Default.Bold && Style.Italic == Default.Italic;
}

void WriteHtmlStyleSheet(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options,
                         THtmlNames Names) {
  if (Names == THtmlNames::Site) AppendSiteStyleSheet(Sink, Styles, Options);
  else AppendStyleSheet(Sink, Styles, Options);
  Sink.Flush();
}

void WriteHtmlBlock(const TSourceText& Source, std::span<const TTokenView> Tokens, TByteSink& Sink,
                    const TStyleTable& Styles, const TDocumentOptions& Options, TTextEncoding Encoding,
                    std::span<const THtmlLink> Links, THtmlNames Names) {
  AppendBlockHead(Source, Sink, Styles, Options);
  WriteHtmlBody(Sink, Styles, Options, Encoding, Source, Links, TokenBytes(Source), 0, Names, [&](auto& Engine) {
    Engine.Start();
    if (HiddenMarksApply(Encoding, Options) && HasHiddenChars(TokenBytes(Source), Source.Data())) {
      FeedMarkedTokens(Tokens, Engine, TokenBytes(Source), Source.Data(),
                       [&](char32_t Code) { AppendHtmlMark(Sink, Code); });
    } else {
      Engine.Tokens(Tokens, true);
      Engine.Finish();
    }
  });
  Sink.Append(BlockTail);
}

std::unique_ptr<TDocumentWriter> HtmlDocument(const TSourceText& Source, std::string_view Title,
                                              const TStyleTable& Styles, const TDocumentOptions& Options) {
  return std::make_unique<THtmlDocument>(Source, Title, Styles, Options);
}

void WriteHtml(const TSourceText& Source, TByteSink& Sink, std::string_view Title, const TStyleTable& Styles,
               const TDocumentOptions& Options) {
  WriteWhole(THtmlDocument(Source, Title, Styles, Options), Sink);
}
