#include "export/HtmlExport.h"

#include <array>

#include "export/ByteSearch.h"
#include "export/TokenWriter.h"
#include "styles/StyleInfo.h"

namespace {

constexpr std::string_view CrLf = "\r\n";
constexpr std::string_view CloseTag = "</span>";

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

// Out of line: the writers call it for few tokens, and inside their loop it
// would take registers from the common path (core_bench's WriteHtml).
[[gnu::noinline]] void AppendEscapedHtml(TByteSink& Sink, std::string_view Text) {
  SplitEscapedHtml(Text, [&](std::string_view Bytes) { Sink.Append(Bytes); });
}

// Whether tokens drawn in the style get a span of its class.
bool HasSpan(const TStyleInfo& Info, const TStyleTable& Styles) {
  if (Info.Index == siDefault) return false;
  return Info.HtmlAlwaysSpan || !IsDefaultStyle(Styles[Info.Index], Styles);
}

void AppendStyleLine(TByteSink& Sink, const TStyleInfo& Info, const TTokenStyle& Style) {
  Sink.Append("    .");
  Sink.Append(Info.HtmlClass);
  Sink.Append(" {color: ");
  Sink.Append(ColorToHtml(Style.FgColor));
  Sink.Append("; background: ");
  Sink.Append(ColorToHtml(Style.BkColor));
  Sink.Append(";");
  // The default class carries colors only: its own bold and italic are the
  // line view's alone.
  if (Info.Index != siDefault) {
    if (Style.Bold) Sink.Append(" font-weight: bold;");
    if (Style.Italic) Sink.Append(" font-style: italic;");
  }
  Sink.Append("}");
  Sink.Append(CrLf);
}

// The body: one page line per source line. Consecutive tokens of one kind
// share a span, any other token closes it, and no span stays open across
// a line end. So the markup before a token depends only on the span open
// and the token's kind, and is looked up in a table made once per page.
class THtmlWriter {
public:
  THtmlWriter(TByteSink& Sink, const TStyleTable& Styles, const TSourceText& Source)
      : FSink(Sink), FSpecials(TokenBytes(Source)) {
    std::array<std::string, TokenKindCount> OpenTags; // empty for a kind written bare
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      const int Style = StyleByKind[static_cast<std::size_t>(Kind)];
      if (Style < 0 || !HasSpan(StyleInfos[static_cast<std::size_t>(Style)], Styles)) continue;
      OpenTags[static_cast<std::size_t>(Kind)] =
          "<span class=\"" + std::string(StyleInfos[static_cast<std::size_t>(Style)].HtmlClass) + "\">";
    }
    // tkIdentifier, which never gets a span, stands for none open.
    for (int Kind = 0; Kind < TokenKindCount; ++Kind)
      FAfter[static_cast<std::size_t>(Kind)] =
          OpenTags[static_cast<std::size_t>(Kind)].empty() ? tkIdentifier : static_cast<TTokenKind>(Kind);
    for (int Open = 0; Open < TokenKindCount; ++Open) {
      for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
        if (Kind == Open) continue;
        std::string& Markup = FMarkup[static_cast<std::size_t>(Open)][static_cast<std::size_t>(Kind)];
        if (Open != tkIdentifier) Markup = CloseTag;
        Markup += Kind == tkEndOfLine ? std::string(CrLf) : OpenTags[static_cast<std::size_t>(Kind)];
      }
    }
  }

  void Token(const TTokenView& Token) {
    AppendToken(FSink, FSpecials, Step(Token.Kind), Token.Text, AppendEscapedHtml);
  }

  void EndLine(const TTokenView&, bool) { FSink.Append(Step(tkEndOfLine)); }
  void Finish() {}

private:
  // The markup before a token of Kind; moves to the state after it.
  std::string_view Step(TTokenKind Kind) {
    const std::string_view Markup = FMarkup[FOpen][Kind];
    FOpen = FAfter[Kind];
    return Markup;
  }

  TByteSink& FSink;
  TSpecialScan<'"', '&', '<', '>'> FSpecials;
  std::array<std::array<std::string, TokenKindCount>, TokenKindCount> FMarkup; // [open span][next kind]
  std::array<TTokenKind, TokenKindCount> FAfter;                              // the span open after a kind
  TTokenKind FOpen = tkIdentifier;
};
static_assert(TokenWriter<THtmlWriter>);

void AppendLine(TByteSink& Sink, std::string_view Line) {
  Sink.Append(Line);
  Sink.Append(CrLf);
}

} // namespace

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

void WriteHtml(const TSourceText& Source, TByteSink& Sink, std::string_view Title, const TStyleTable& Styles) {
  AppendLine(Sink, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  AppendLine(Sink, "<html>");
  AppendLine(Sink, "<head>");
  Sink.Append("<title>");
  AppendEscapedHtml(Sink, Title);
  AppendLine(Sink, "</title>");
  AppendLine(Sink, "<STYLE type=\"text/css\">\t<!--");
  for (const TStyleIndex Index : StylesByHtmlLine) {
    const TStyleInfo& Info = StyleInfos[Index];
    if (Info.HtmlAlwaysClassLine || !IsDefaultStyle(Styles[Index], Styles))
      AppendStyleLine(Sink, Info, Styles[Index]);
  }
  Sink.Append("    .border {border: 1px solid Silver; background: ");
  Sink.Append(ColorToHtml(Styles[siDefault].BkColor));
  AppendLine(Sink, "; border-bottom: 1px solid Gray; border-right: 1px solid Gray;}");
  AppendLine(Sink, "--> </STYLE>");
  AppendLine(Sink, "</head>");
  AppendLine(Sink, "<body bgcolor=\"#EEEEEE\">");
  AppendLine(Sink, "<table class=\"border\" width=\"680\" align=\"center\" cellpadding=\"10\"><tr><td>");
  Sink.Append("\r\n\r\n\r\n");
  AppendLine(Sink, "<pre class=\"default\">");

  THtmlWriter Body(Sink, Styles, Source);
  FeedTokens(Source, Body);

  AppendLine(Sink, "</pre>");
  Sink.Append("\r\n\r\n\r\n");
  AppendLine(Sink, "</td></tr></table>");
  AppendLine(Sink, "</body>");
  AppendLine(Sink, "</html>");
  Sink.Flush();
}
