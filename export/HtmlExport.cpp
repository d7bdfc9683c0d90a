#include "export/HtmlExport.h"

#include <array>
#include <span>

#include "export/ByteSearch.h"
#include "export/OutputBuffer.h"

namespace {

constexpr std::string_view CrLf = "\r\n";

// Entity for each byte that needs one; empty for bytes copied as they are.
constexpr std::array<std::string_view, 256> MakeHtmlEntities() {
  std::array<std::string_view, 256> Entities{};
  Entities['"'] = "&quot;";
  Entities['&'] = "&amp;";
  Entities['<'] = "&lt;";
  Entities['>'] = "&gt;";
  return Entities;
}
constexpr std::array<std::string_view, 256> HtmlEntities = MakeHtmlEntities();

void AppendTo(std::string& Out, std::string_view Bytes) { Out.append(Bytes); }
void AppendTo(TOutputBuffer& Out, std::string_view Bytes) { Out.Append(Bytes); }

template <class TOut>
void AppendEscapedHtml(TOut& Out, std::string_view Text) {
  const char* P = Text.data();
  const char* const End = P + Text.size();
  for (;;) {
    const char* const Special = FindAnyOf<'"', '&', '<', '>'>(P, End);
    AppendTo(Out, std::string_view(P, static_cast<std::size_t>(Special - P)));
    if (Special == End) return;
    AppendTo(Out, HtmlEntities[static_cast<unsigned char>(*Special)]);
    P = Special + 1;
  }
}

void AppendLine(TOutputBuffer& Out, std::string_view Line) {
  Out.Append(Line);
  Out.Append(CrLf);
}

void AppendStyleLine(TOutputBuffer& Out, std::string_view ClassName, const TTokenStyle& Style) {
  Out.Append("    .");
  Out.Append(ClassName);
  Out.Append(" {color: ");
  Out.Append(ColorToHtml(Style.FgColor));
  Out.Append("; background: ");
  Out.Append(ColorToHtml(Style.BkColor));
  Out.Append(";");
  if (Style.Bold) Out.Append(" font-weight: bold;");
  if (Style.Italic) Out.Append(" font-style: italic;");
  Out.Append("}");
  Out.Append(CrLf);
}

} // namespace

std::string EscapeHtml(std::string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  AppendEscapedHtml(Result, Text);
  return Result;
}

bool IsDefaultStyle(const TTokenStyle& Style, const TStyleTable& Styles) {
  const TTokenStyle& Default = Styles[siDefault];
  return Style.BkColor == Default.BkColor && Style.FgColor == Default.FgColor &&
         Style.Bold == Default.Bold && Style.Italic == Default.Italic;
}

void WriteHtml(const TStrings& Lines, std::ostream& Stream, std::string_view Title,
               const TStyleTable& Styles) {
  WriteHtml(TSourceText(Lines), Stream, Title, Styles);
}

void WriteHtml(const TSourceText& Source, std::ostream& Stream, std::string_view Title,
               const TStyleTable& Styles) {
  const auto Differs = [&](TStyleIndex Index) { return !IsDefaultStyle(Styles[Index], Styles); };

  // Opening tag per token kind; empty where the kind is written bare.
  std::array<std::string_view, TokenKindCount> SpanTags{};
  SpanTags[tkReserved] = "<span class=\"reserved\">";
  SpanTags[tkComment] = "<span class=\"comment\">";
  if (Differs(siAsm)) SpanTags[tkAssembler] = "<span class=\"assembler\">";
  if (Differs(siStr)) SpanTags[tkString] = "<span class=\"string\">";
  if (Differs(siSym)) SpanTags[tkSymbol] = "<span class=\"symbol\">";
  if (Differs(siNum)) SpanTags[tkNumber] = "<span class=\"number\">";
  if (Differs(siPre)) SpanTags[tkPreprocessor] = "<span class=\"precompiler\">";

  TOutputBuffer Page(Stream);
  AppendLine(Page, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  AppendLine(Page, "<html>");
  AppendLine(Page, "<head>");
  // The title is escaped: a file name may hold "<", "&" or a quote.
  Page.Append("<title>");
  AppendEscapedHtml(Page, Title);
  AppendLine(Page, "</title>");
  AppendLine(Page, "<STYLE type=\"text/css\">\t<!--");
  const TTokenStyle& Default = Styles[siDefault];
  Page.Append("    .default {color: ");
  Page.Append(ColorToHtml(Default.FgColor));
  Page.Append("; background: ");
  Page.Append(ColorToHtml(Default.BkColor));
  Page.Append(";}");
  Page.Append(CrLf);
  AppendStyleLine(Page, "comment", Styles[siCom]);
  AppendStyleLine(Page, "precompiler", Styles[siPre]);
  if (Differs(siStr)) AppendStyleLine(Page, "string", Styles[siStr]);
  if (Differs(siNum)) AppendStyleLine(Page, "number", Styles[siNum]);
  if (Differs(siAsm)) AppendStyleLine(Page, "assembler", Styles[siAsm]);
  if (Differs(siSym)) AppendStyleLine(Page, "symbol", Styles[siSym]);
  AppendStyleLine(Page, "reserved", Styles[siRes]);
  Page.Append("    .border {border: 1px solid Silver; background: ");
  Page.Append(ColorToHtml(Default.BkColor));
  Page.Append("; border-bottom: 1px solid Gray; border-right: 1px solid Gray;}");
  Page.Append(CrLf);
  AppendLine(Page, "--> </STYLE>");
  AppendLine(Page, "</head>");
  AppendLine(Page, "<body bgcolor=\"#EEEEEE\">");
  AppendLine(Page, "<table class=\"border\" width=\"680\" align=\"center\" cellpadding=\"10\"><tr><td>");
  Page.Append("\r\n\r\n\r\n");
  AppendLine(Page, "<pre class=\"default\">");

  // Each source line becomes one page line, and a span never stays open
  // across a line end. Tokens lie back to back in their line, so most of a
  // line reaches the page as one stretch of source bytes: Run is where the
  // bytes not yet appended start, and a stretch ends only where a tag, an
  // entity or a line break goes in.
  constexpr std::string_view CloseTag = "</span>";
  TTokenKind OpenSpan = tkIdentifier; // tkIdentifier: no span open
  const auto LineStart = [&](std::size_t Line) { return Source.Data() + Source.Spans()[Line].Start; };
  const char* Run = Source.Empty() ? Source.Data() : LineStart(0);
  const auto AppendRun = [&](const char* Upto) { Page.Append(std::string_view(Run, static_cast<std::size_t>(Upto - Run))); };

  TDelphiParser Parser(Source);
  TTokenView Batch[64];
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch))) {
    for (const TTokenView& Token : std::span(Batch, Count)) {
      const char* const At = Token.Text.data();
      if (Token.Kind == tkEndOfLine) {
        AppendRun(At);
        if (OpenSpan != tkIdentifier) Page.Append(CloseTag);
        OpenSpan = tkIdentifier;
        Page.Append(CrLf);
        const auto Next = static_cast<std::size_t>(Token.Line) + 1;
        if (Next < Source.LineCount()) Run = LineStart(Next);
        continue;
      }
      if (Token.Kind != OpenSpan) {
        const std::string_view Tag = SpanTags[Token.Kind];
        if (OpenSpan != tkIdentifier || !Tag.empty()) {
          AppendRun(At);
          Run = At;
          if (OpenSpan != tkIdentifier) Page.Append(CloseTag);
          Page.Append(Tag);
          OpenSpan = Tag.empty() ? tkIdentifier : Token.Kind;
        }
      }
      switch (Token.Kind) {
      case tkIdentifier:
      case tkReserved:
      case tkNumber:
      case tkSpace:
        // Letters, digits, "$", "." and bytes below 33 only: nothing to escape.
        break;
      case tkSymbol: {
        const std::string_view Entity = HtmlEntities[static_cast<unsigned char>(*At)];
        if (!Entity.empty()) {
          AppendRun(At);
          Page.Append(Entity);
          Run = At + 1;
        }
        break;
      }
      default: {
        const char* const End = At + Token.Text.size();
        for (const char* P = At; (P = FindAnyOf<'"', '&', '<', '>'>(P, End)) != End; Run = ++P) {
          AppendRun(P);
          Page.Append(HtmlEntities[static_cast<unsigned char>(*P)]);
        }
        break;
      }
      }
    }
  }

  AppendLine(Page, "</pre>");
  Page.Append("\r\n\r\n\r\n");
  AppendLine(Page, "</td></tr></table>");
  AppendLine(Page, "</body>");
  AppendLine(Page, "</html>");
  Page.Flush();
}
