#include "export/HtmlExport.h"

#include <array>

#include "export/ByteSearch.h"
#include "export/OutputBuffer.h"
#include "export/TokenWriter.h"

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

// Calls Plain(Stretch) and Entity(Entity) in turn for Text escaped.
template <class TPlain, class TEntity>
void SplitEscapedHtml(std::string_view Text, TPlain&& Plain, TEntity&& Entity) {
  SplitAtAnyOf<'"', '&', '<', '>'>(Text, Plain, [&](char C) { Entity(HtmlEntities[static_cast<unsigned char>(C)]); });
}

void AppendEscapedHtml(TOutputBuffer& Out, std::string_view Text) {
  const auto Append = [&](std::string_view Bytes) { Out.Append(Bytes); };
  SplitEscapedHtml(Text, Append, Append);
}

struct THtmlText {
  static bool HasSpecial(const char* P, std::size_t Length) { return AnyOfIn32<'"', '&', '<', '>'>(P, Length); }
  static bool HasSpecialIn(std::string_view Bytes) {
    return FindAnyOf<'"', '&', '<', '>'>(Bytes.data(), Bytes.data() + Bytes.size()) != Bytes.data() + Bytes.size();
  }
  static void AppendEscaped(TOutputBuffer& Out, std::string_view Text) { AppendEscapedHtml(Out, Text); }
};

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
  const auto Append = [&](std::string_view Bytes) { Result.append(Bytes); };
  SplitEscapedHtml(Text, Append, Append);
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
  // across a line end. The state is the kind whose span is open, with
  // tkIdentifier (never given a span) for none.
  constexpr std::string_view CloseTag = "</span>";
  TTransitionTable<TokenKindCount> Table;
  for (int Kind = 0; Kind < TokenKindCount; ++Kind)
    Table.After[Kind] = static_cast<std::uint8_t>(SpanTags[Kind].empty() ? tkIdentifier : Kind);
  for (int Open = 0; Open < TokenKindCount; ++Open) {
    for (int Kind = 0; Kind < TokenKindCount; ++Kind) {
      TTransition& Step = Table.Steps[Open][Kind];
      if (Kind == Open) continue;
      if (Open != tkIdentifier) Step.Append(CloseTag);
      Step.Append(Kind == tkEndOfLine ? CrLf : SpanTags[Kind]);
    }
  }
  TDelphiParser Parser(Source);
  TTokenWriter<THtmlText, TokenKindCount>(Page, Table).Write(Parser, TLastLineEnd::Written);

  AppendLine(Page, "</pre>");
  Page.Append("\r\n\r\n\r\n");
  AppendLine(Page, "</td></tr></table>");
  AppendLine(Page, "</body>");
  AppendLine(Page, "</html>");
  Page.Flush();
}
