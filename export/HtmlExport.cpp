#include "export/HtmlExport.h"

#include <array>

#include "export/StreamError.h"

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

void AppendEscapedHtml(std::string& Out, std::string_view Text) {
  std::size_t Run = 0; // start of the bytes not yet appended
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const std::string_view Entity = HtmlEntities[static_cast<unsigned char>(Text[I])];
    if (Entity.empty()) continue;
    Out.append(Text.data() + Run, I - Run);
    Out.append(Entity);
    Run = I + 1;
  }
  Out.append(Text.data() + Run, Text.size() - Run);
}

void AppendLine(std::string& Out, std::string_view Line) {
  Out.append(Line);
  Out.append(CrLf);
}

void AppendStyleLine(std::string& Out, std::string_view ClassName, const TTokenStyle& Style) {
  Out.append("    .").append(ClassName).append(" {color: ").append(ColorToHtml(Style.FgColor));
  Out.append("; background: ").append(ColorToHtml(Style.BkColor)).append(";");
  if (Style.Bold) Out.append(" font-weight: bold;");
  if (Style.Italic) Out.append(" font-style: italic;");
  Out.append("}").append(CrLf);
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
  TDelphiParser Parser(Lines);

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

  std::size_t SourceSize = 0;
  for (const auto& Line : Lines) SourceSize += Line.size() + 2;
  std::string Page;
  // Tags make the page several times the size of the source (four to five
  // times for real code); reserving for that saves copying it while it grows.
  Page.reserve(4096 + 4 * SourceSize);

  AppendLine(Page, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
  AppendLine(Page, "<html>");
  AppendLine(Page, "<head>");
  // The title is escaped: a file name may hold "<", "&" or a quote.
  Page.append("<title>");
  AppendEscapedHtml(Page, Title);
  AppendLine(Page, "</title>");
  AppendLine(Page, "<STYLE type=\"text/css\">\t<!--");
  const TTokenStyle& Default = Styles[siDefault];
  Page.append("    .default {color: ").append(ColorToHtml(Default.FgColor));
  Page.append("; background: ").append(ColorToHtml(Default.BkColor)).append(";}").append(CrLf);
  AppendStyleLine(Page, "comment", Styles[siCom]);
  AppendStyleLine(Page, "precompiler", Styles[siPre]);
  if (Differs(siStr)) AppendStyleLine(Page, "string", Styles[siStr]);
  if (Differs(siNum)) AppendStyleLine(Page, "number", Styles[siNum]);
  if (Differs(siAsm)) AppendStyleLine(Page, "assembler", Styles[siAsm]);
  if (Differs(siSym)) AppendStyleLine(Page, "symbol", Styles[siSym]);
  AppendStyleLine(Page, "reserved", Styles[siRes]);
  Page.append("    .border {border: 1px solid Silver; background: ").append(ColorToHtml(Default.BkColor));
  Page.append("; border-bottom: 1px solid Gray; border-right: 1px solid Gray;}").append(CrLf);
  AppendLine(Page, "--> </STYLE>");
  AppendLine(Page, "</head>");
  AppendLine(Page, "<body bgcolor=\"#EEEEEE\">");
  AppendLine(Page, "<table class=\"border\" width=\"680\" align=\"center\" cellpadding=\"10\"><tr><td>");
  Page.append("\r\n\r\n\r\n");
  AppendLine(Page, "<pre class=\"default\">");

  // The body goes straight into the page: each source line becomes one page
  // line, and a span never stays open across a line end.
  constexpr std::string_view CloseTag = "</span>";
  TTokenKind OpenSpan = tkIdentifier; // tkIdentifier: no span open
  TToken Token;
  while (!Parser.Eof()) {
    Parser.NextToken(Token);
    if (Token.Kind == tkEndOfLine) {
      if (OpenSpan != tkIdentifier) Page.append(CloseTag);
      OpenSpan = tkIdentifier;
      Page.append(CrLf);
      continue;
    }
    if (Token.Kind != OpenSpan) {
      if (OpenSpan != tkIdentifier) Page.append(CloseTag);
      const std::string_view Tag = SpanTags[Token.Kind];
      Page.append(Tag);
      OpenSpan = Tag.empty() ? tkIdentifier : Token.Kind;
    }
    switch (Token.Kind) {
    case tkIdentifier:
    case tkReserved:
    case tkNumber:
    case tkSpace:
      // Letters, digits, "$", "." and bytes below 33 only: nothing to escape.
      Page.append(Token.Text);
      break;
    case tkSymbol: {
      const std::string_view Entity = HtmlEntities[static_cast<unsigned char>(Token.Text[0])];
      if (Entity.empty()) Page.push_back(Token.Text[0]);
      else Page.append(Entity);
      break;
    }
    default:
      AppendEscapedHtml(Page, Token.Text);
      break;
    }
  }

  AppendLine(Page, "</pre>");
  Page.append("\r\n\r\n\r\n");
  AppendLine(Page, "</td></tr></table>");
  AppendLine(Page, "</body>");
  AppendLine(Page, "</html>");

  WriteAll(Stream, Page);
}
