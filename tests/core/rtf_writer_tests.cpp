#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/RtfExport.h"
#include "export/StreamError.h"
#include "tests/core/tokenizer_support.h"

namespace {

const std::string Header = "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern Courier New;}}\r\n";
const std::string DefaultColorTable =
    "{\\colortbl \\red0\\green0\\blue0;\\red0\\green0\\blue0;\\red51\\green51\\blue255;\\red0\\green153\\blue0;"
    "\\red0\\green0\\blue153;\\red204\\green0\\blue0;\\red0\\green0\\blue0;\\red0\\green153\\blue0;}\r\n";
const std::string FirstPar = "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 ";

std::string Rtf(const TStrings& Lines, const TStyleTable& Styles = DefaultStyles()) {
  TMemorySink Out;
  WriteRtf(TSourceText(Lines), Out, Styles);
  return Out.Bytes();
}

// The document's text after the color table.
std::string Body(const std::string& Document) { return Document.substr(Document.find(FirstPar)); }

TEST(WriteRtf, WorkedExampleByteForByte) {
  EXPECT_EQ(Header.size(), 67u);
  const std::string Expected =
      Header + DefaultColorTable +
      "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 \\b if \\b0 x\\b <>\\cf2 'a&b' \\cf1 then \\cf4 \\{ cmt\\cf0\\b0 \r\n"
      "\\par \\cf4\\b   end \\} \\cf0\\b0 x \\b := \\cf3 10\\cf6 ;}\r\n";
  EXPECT_EQ(Rtf({"if x<>'a&b' then { cmt", "  end } x := 10;"}), Expected);
}

TEST(WriteRtf, EmptyAndOneLineDocuments) {
  EXPECT_EQ(Rtf({}), Header + DefaultColorTable + FirstPar + "\r\n\\par }\r\n");
  EXPECT_EQ(Rtf({"x"}), Header + DefaultColorTable + FirstPar + "x}\r\n");
  // No paragraph mark and no closing reset on a single line.
  EXPECT_EQ(Body(Rtf({"begin"})), FirstPar + "\\b begin}\r\n");
  // The first token is always handled, so a single empty line gets the
  // paragraph mark of its end, like a document of two empty lines.
  EXPECT_EQ(Body(Rtf({""})), FirstPar + "\r\n\\par }\r\n");
  EXPECT_EQ(Body(Rtf({"", ""})), FirstPar + "\r\n\\par }\r\n");
}

TEST(WriteRtf, FormatSwitching) {
  struct TCase {
    const char* Name;
    TStrings Lines;
    std::string Body;
  };
  const TCase Cases[] = {
      // Blanks keep the format before them: one bold stretch.
      {"BlankKeepsFormat", {"begin end"}, FirstPar + "\\b begin end}\r\n"},
      {"SameStyleTwiceWritesNothing", {"));"}, FirstPar + "\\b ));}\r\n"},
      {"BackslashesAndBraces", {"'a\\b{}' { a }"}, FirstPar + "\\cf2\\b 'a\\\\b\\{\\}' \\cf4 \\{ a \\}}\r\n"},
      {"CommentContinuesWithItsGroup", {"x (* a", "b *) y"},
       FirstPar + "x \\cf4\\b (* a\\cf0\\b0 \r\n\\par \\cf4\\b b *) \\cf0\\b0 y}\r\n"},
      {"LineEndingInDefaultFormatHasNoGroup", {"a", "b", "c"}, FirstPar + "a\r\n\\par b\r\n\\par c}\r\n"},
      {"AsmAndDirective", {"asm mov end {$R+}"},
       FirstPar + "\\b asm \\cf5 mov \\cf1 end \\cf7 \\{$R+\\}}\r\n"},
      // Not UTF-8, so Windows-1252: each byte above 127 as its code page escape.
      {"BytesAboveAsciiEscapedTabsUnchanged", {"\t'\xE9\xFF'\t\x80"},
       FirstPar + "\t\\cf2\\b '\\'e9\\'ff'\t\\cf6 \\'80}\r\n"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(Body(Rtf(Case.Lines)), Case.Body) << Case.Name;
}

TEST(WriteRtf, ItalicAndPlainStyles) {
  TStyleTable Styles = DefaultStyles();
  Styles[siRes].Italic = true;
  Styles[siStr].Bold = false;
  Styles[siStr].Italic = true;
  Styles[siNum].Bold = false;
  // Reserved (bold italic), string (italic, other color), number (plain),
  // identifier resets.
  EXPECT_EQ(Body(Rtf({"begin'a'1 x", "y"}, Styles)),
            FirstPar + "\\b\\i begin\\cf2\\b0 'a'\\cf3\\i0 1 \\cf0 x\r\n\\par y}\r\n");
  // The default style's own bold and italic are never written.
  Styles = DefaultStyles();
  Styles[siDefault].Bold = true;
  Styles[siDefault].Italic = true;
  EXPECT_EQ(Body(Rtf({"x begin y"}, Styles)), FirstPar + "x \\b begin \\b0 y}\r\n");
}

TEST(WriteRtf, ColorsComparedByValueNotIndex) {
  TStyleTable Styles = DefaultStyles();
  Styles[siSym].FgColor = Styles[siStr].FgColor; // same color, other index
  EXPECT_EQ(Body(Rtf({"'a';"}, Styles)), FirstPar + "\\cf2\\b 'a';}\r\n");
}

// A table made field by field rather than from DefaultStyles: the color
// table and the body's \cf numbers agree, whatever the table holds, since
// both come from one place.
TEST(WriteRtf, HandBuiltStyleTableGetsMatchingColorNumbers) {
  TStyleTable Styles{};
  for (int Style = 0; Style < StyleCount; ++Style)
    Styles[static_cast<std::size_t>(Style)].FgColor = 0x101010 * (Style + 1);
  const std::string Document = Rtf({"x begin 'a' 1 ; {c} {$R+} asm mov end"}, Styles);
  // The entries of the color table, in order.
  const std::size_t TableStart = Document.find("{\\colortbl ") + 11;
  const std::string Table = Document.substr(TableStart, Document.find('}', TableStart) - TableStart);
  std::vector<std::string> Entries;
  for (std::size_t From = 0, To; (To = Table.find(';', From)) != std::string::npos; From = To + 1)
    Entries.push_back(Table.substr(From, To - From));
  ASSERT_EQ(Entries.size(), 8u) << Table;
  const struct {
    const char* Text;
    TStyleIndex Style;
  } Cases[] = {{"begin", siRes}, {"'a'", siStr}, {"1", siNum}, {";", siSym}, {"\\{c\\}", siCom},
               {"\\{$R+\\}", siPre}, {"mov", siAsm}};
  const std::string Text = Body(Document);
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    const std::size_t At = Text.find(std::string(" ") + Case.Text);
    ASSERT_NE(At, std::string::npos) << Text;
    const std::size_t Cf = Text.rfind("\\cf", At);
    ASSERT_NE(Cf, std::string::npos);
    const std::size_t Number = std::stoul(Text.substr(Cf + 3));
    ASSERT_LT(Number, Entries.size());
    EXPECT_EQ(Entries[Number], ColorToRtf(Styles[Case.Style].FgColor)) << Text;
  }
  // Identifiers go back to the default style's entry.
  EXPECT_EQ(Entries[0], ColorToRtf(Styles[siDefault].FgColor));
}

TEST(WriteRtf, LargeDocumentIsComplete) {
  // Far more than one write's worth, so the text crosses every flush.
  const int Count = 20000;
  const TStrings Lines(Count, "x := 1;");
  const std::string Line = "x \\b := \\cf3 1\\cf6 ;";
  // The symbol's color is the default one, so the reset only ends bold.
  std::string Expected = Header + DefaultColorTable + FirstPar + Line + "\\b0 \r\n";
  for (int I = 1; I < Count - 1; ++I) Expected += "\\par " + Line + "\\b0 \r\n";
  Expected += "\\par " + Line + "}\r\n";
  EXPECT_TRUE(Rtf(Lines) == Expected);
}

TEST(WriteRtf, RefusedBytesRaiseTheSinksErrorAndKeepWhatWasWritten) {
  const TStrings Lines(20000, "x := 1; { comment }");
  const std::string Full = Rtf(Lines);
  for (const std::size_t Capacity : {std::size_t{0}, std::size_t{50}, std::size_t{100000}, Full.size() - 1}) {
    TLimitedSink Sink(Capacity);
    try {
      WriteRtf(TSourceText(Lines), Sink, DefaultStyles());
      ADD_FAILURE() << "no error for capacity " << Capacity;
    } catch (const EStreamError& Error) {
      EXPECT_EQ(Error.Reason(), "No space left on device");
    }
    EXPECT_EQ(Sink.Stored(), Full.substr(0, Capacity));
  }
}

TEST(ColorToRtf, ComponentsInDecimal) {
  const std::pair<TColor, std::string> Cases[] = {
      {0x000000, "\\red0\\green0\\blue0"},
      {0xFF3333, "\\red51\\green51\\blue255"},
      {0x0000CC, "\\red204\\green0\\blue0"},
      {0x010203, "\\red3\\green2\\blue1"},
      {0xFFFFFF, "\\red255\\green255\\blue255"},
      {clWindow, "\\red255\\green255\\blue255"},
      {clWindowText, "\\red0\\green0\\blue0"},
  };
  for (const auto& [Color, Text] : Cases) EXPECT_EQ(ColorToRtf(Color), Text) << Color;
}

TEST(EscapeRtf, BackslashAndBraces) {
  const std::pair<std::string, std::string> Cases[] = {
      {"", ""},
      {"plain\t\xE9", "plain\t\xE9"},
      {"{ a }", "\\{ a \\}"},
      {"\\", "\\\\"},
      {"{{\\}}", "\\{\\{\\\\\\}\\}"},
  };
  for (const auto& [Text, Escaped] : Cases) EXPECT_EQ(EscapeRtf(Text), Escaped) << Text;
}

} // namespace
