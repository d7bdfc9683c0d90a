// Hidden characters in the writers' outputs: each bidirectional control and
// invisible character of a UTF-8 source as its mark, inside the markup of
// the token it lies in; no change at all to a source without them, to the
// token list, or with the marks switched off; the same whole or in pieces.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "export/AnsiExport.h"
#include "export/ByteSink.h"
#include "export/HtmlExport.h"
#include "export/LatexExport.h"
#include "export/PieceExport.h"
#include "export/RtfExport.h"
#include "export/TokenList.h"
#include "tests/support/file_bytes.h"
#include "tokenizer/HiddenChars.h"
#include "tokenizer/SourceReferences.h"

namespace {

struct TFormat {
  const char* Name;
  std::function<std::unique_ptr<TDocumentWriter>(const TSourceText&, const TDocumentOptions&)> Make;
};

const TFormat Formats[] = {
    {"Html", [](const TSourceText& S, const TDocumentOptions& O) { return HtmlDocument(S, "t.pas", DefaultStyles(), O); }},
    {"Rtf", [](const TSourceText& S, const TDocumentOptions& O) { return RtfDocument(S, DefaultStyles(), O); }},
    {"Ansi", [](const TSourceText& S, const TDocumentOptions& O) {
       return AnsiDocument(S, DefaultStyles(), TAnsiColors::Xterm256, O);
     }},
    {"Latex", [](const TSourceText& S, const TDocumentOptions& O) { return LatexDocument(S, DefaultStyles(), O); }},
};

std::string Written(const TFormat& Format, const TSourceText& Source, const TDocumentOptions& Options = {}) {
  TMemorySink Out;
  WriteWhole(*Format.Make(Source, Options), Out);
  return Out.Bytes();
}

TDocumentOptions Fragment() {
  TDocumentOptions Options;
  Options.Fragment = true;
  return Options;
}

// A symbol outside strings (its bytes three tokens), in a comment, in a
// string, and one beginning a line.
const TSourceText Trojan = TSourceText::FromText(std::string("a\xE2\x80\xAE" "b { c\xE2\x80\x8B" "d }\r\ns := '\xE2\x81\xA6ok';\r\n\xEF\xBB\xBF" "end."));

TEST(HiddenMarks, HtmlKeepsTheCharacterInTheMarksTitle) {
  const std::string Mark202E = "<span style=\"color: #FFFFFF; background: #C00000;\" title=\"&#x202E;\">&lt;U+202E&gt;</span>";
  const std::string Mark200B = "<span style=\"color: #FFFFFF; background: #C00000;\" title=\"&#x200B;\">&lt;U+200B&gt;</span>";
  const std::string Mark2066 = "<span style=\"color: #FFFFFF; background: #C00000;\" title=\"&#x2066;\">&lt;U+2066&gt;</span>";
  const std::string MarkFEFF = "<span style=\"color: #FFFFFF; background: #C00000;\" title=\"&#xFEFF;\">&lt;U+FEFF&gt;</span>";
  EXPECT_EQ(Written(Formats[0], Trojan, Fragment()),
            "<pre class=\"default\">\r\n"
            "a<span class=\"symbol\">" + Mark202E + "</span>b <span class=\"comment\">{ c" + Mark200B + "d }</span>\r\n"
            "s <span class=\"symbol\">:=</span> <span class=\"string\">'" + Mark2066 + "ok'</span><span class=\"symbol\">;</span>\r\n"
            "<span class=\"symbol\">" + MarkFEFF + "</span><span class=\"reserved\">end</span><span class=\"symbol\">.</span>\r\n"
            "</pre>\r\n");
}

TEST(HiddenMarks, AnsiBoxesTheMarkInReverseVideo) {
  const std::string Ansi = Written(Formats[2], Trojan);
  EXPECT_EQ(Ansi.substr(0, Ansi.find('\n')),
            "a\x1b[0;1m\x1b[7m<U+202E>\x1b[27m\x1b[0mb \x1b[0;1;38;5;18;48;5;254m{ c\x1b[7m<U+200B>\x1b[27md }\x1b[0m");
  EXPECT_NE(Ansi.find("'\x1b[7m<U+2066>\x1b[27mok'"), std::string::npos) << Ansi;
}

TEST(HiddenMarks, RtfAndLatexWriteTheMarkAsTheText) {
  // Inside comments and strings, where the mark is one token's text: the
  // document reads as one that holds the marks as text (an e acute keeps
  // both beyond ASCII).
  const TSourceText Hidden = TSourceText::FromText(std::string("{ \xC3\xA9 \xE2\x80\xAE }\ns := 'x\xE2\x81\xA9\xE2\x80\x8D';"));
  const TSourceText Spelt = TSourceText::FromText(std::string("{ \xC3\xA9 <U+202E> }\ns := 'x<U+2069><U+200D>';"));
  for (const TFormat& Format : {Formats[1], Formats[3]}) {
    SCOPED_TRACE(Format.Name);
    EXPECT_EQ(Written(Format, Hidden), Written(Format, Spelt));
  }
  EXPECT_NE(Written(Formats[1], Trojan).find("\\b <U+202E>\\b0 b"), std::string::npos);
  EXPECT_NE(Written(Formats[3], Trojan).find("a\\textbf{<U+202E>}b"), std::string::npos);
}

TEST(HiddenMarks, NoMarkWithoutThemOrWithTheMarksOff) {
  TDocumentOptions Off;
  Off.HiddenMarks = false;
  // Neighbours with the same lead bytes, a leading byte order mark, and
  // Windows-1252 (the stray 0xE9) where the same bytes are letters.
  const TSourceText Plain = TSourceText::FromText(std::string("\xEF\xBB\xBF{ \xE2\x80\x94 \xE2\x82\xAC \xEF\xBC\x81 }\nx := 1;"));
  const TSourceText Cp1252 = TSourceText::FromText(std::string("{ \xE2\x80\xAE \xE9 }"));
  for (const TFormat& Format : Formats) {
    SCOPED_TRACE(Format.Name);
    EXPECT_EQ(Written(Format, Plain), Written(Format, Plain, Off));
    EXPECT_EQ(Written(Format, Cp1252), Written(Format, Cp1252, Off));
    const std::string Raw = Written(Format, Trojan, Off);
    EXPECT_EQ(Raw.find("U+"), std::string::npos);
    EXPECT_NE(Raw, Written(Format, Trojan));
  }
  EXPECT_NE(Written(Formats[0], Trojan, Off).find("\xE2\x80\xAE"), std::string::npos);
}

TEST(HiddenMarks, TabStopsCountTheMarksColumns) {
  // A tab after a mark stops where it does after eight characters.
  TDocumentOptions Tabs = Fragment();
  Tabs.TabWidth = 3;
  const TSourceText Marked = TSourceText::FromText("{ a\xE2\x80\xAE\tx }");
  const TSourceText Spelt = TSourceText::FromText("{ a<U+202E>\tx \xC3\xA9}");
  for (const TFormat& Format : {Formats[1], Formats[3]}) {
    SCOPED_TRACE(Format.Name);
    const std::string Text = Written(Format, Marked, Tabs);
    EXPECT_NE(Text.find("a<U+202E> x"), std::string::npos) << Text;
    EXPECT_NE(Written(Format, Spelt, Tabs).find("a<U+202E> x"), std::string::npos);
  }
  EXPECT_NE(Written(Formats[0], Marked, Tabs).find("&lt;U+202E&gt;</span> x"), std::string::npos);
  EXPECT_NE(Written(Formats[2], Marked, Tabs).find("<U+202E>\x1b[27m x"), std::string::npos);
}

TEST(HiddenMarks, TheTokenListKeepsTheBytes) {
  TMemorySink Out;
  WriteTokenList(Trojan, Out);
  const std::string List = Out.Bytes();
  EXPECT_EQ(List.find("U+"), std::string::npos);
  EXPECT_NE(List.find("\t{ c\\xe2\\x80\\x8bd }\n"), std::string::npos) << List;
  EXPECT_NE(List.find("\ttkSymbol\t\\xef\n"), std::string::npos) << List;
}

// A unit with every hidden character, in strings, comments, names and
// between tokens, beside a dash that is none, against its outputs beside
// it. Kept out of the sources the other golden tests and core_bench read,
// so that their figures stay comparable.
TEST(HiddenMarks, EveryFormatMatchesItsGoldenFile) {
  const std::string Folder = std::string(TW_TEST_DATA) + "/hidden/";
  const TSourceText Source = TSourceText::FromText(ReadBytes(Folder + "Trojan.source"));
  const struct {
    const TFormat& Format;
    const char* Golden;
  } Cases[] = {{Formats[0], "Trojan.html"}, {Formats[1], "Trojan.rtf"}, {Formats[2], "Trojan.ansi"}, {Formats[3], "Trojan.tex"}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Golden);
    const std::string Path = Folder + Case.Golden;
    const std::string Actual = Written(Case.Format, Source);
    if (!std::filesystem::exists(Path) || ReadBytes(Path) != Actual) {
      std::ofstream(Path + ".new", std::ios::binary) << Actual;
      ADD_FAILURE() << Path << " differs or is missing; the output is in " << Path << ".new";
    }
  }
}

TEST(HiddenMarks, PiecesWriteWhatTheWholeDocumentWrites) {
  // Pieces of about 64 bytes cut the text everywhere, also next to marks
  // and inside the comment that holds them.
  std::string Text;
  for (int Line = 0; Line < 300; ++Line) {
    Text += Line % 7 == 0 ? "{ open \xE2\x80\xAE\n" : Line % 7 == 3 ? "  \xE2\x81\xA7 } x\xE2\x80\x8B := 1;\n" : "y := 'z';\n";
  }
  const TSourceText Source = TSourceText::FromText(Text);
  for (const TFormat& Format : Formats) {
    SCOPED_TRACE(Format.Name);
    const std::unique_ptr<TDocumentWriter> Document = Format.Make(Source, {});
    TMemorySink InPieces;
    WriteInPieces(*Document, InPieces, 4, 64);
    EXPECT_EQ(InPieces.Bytes(), Written(Format, Source));
  }
}

TEST(HiddenMarks, ASitePageMarksThemToo) {
  std::vector<TTokenView> Tokens;
  ReadAllTokens(Trojan, Tokens);
  TMemorySink Out;
  WriteHtmlBlock(Trojan, Tokens, Out, DefaultStyles(), {}, TTextEncoding::Utf8, {});
  TMemorySink Fragment;
  WriteHtml(Trojan, Fragment, "t.pas", DefaultStyles(), ::Fragment());
  EXPECT_EQ(Out.Bytes(), Fragment.Bytes());
}

struct TFindCase {
  const char* Name;
  std::string Text;
  std::size_t First; // the offset FindHiddenChar gives, or the text's size
  char32_t Code;
};

class FindHiddenCharTest : public ::testing::TestWithParam<TFindCase> {};

TEST_P(FindHiddenCharTest, FindsTheFirstOne) {
  const std::string& Text = GetParam().Text;
  const char* const End = Text.data() + Text.size();
  const char* const Found = FindHiddenChar(Text.data(), End, Text.data(), End);
  EXPECT_EQ(static_cast<std::size_t>(Found - Text.data()), GetParam().First);
  if (Found != End) {
    EXPECT_EQ(HiddenCharAt(Found, End), GetParam().Code);
  }
  EXPECT_EQ(HasHiddenChars(Text, Text.data()), Found != End);
}

const std::string Long(40, 'x'); // past a 16-byte step

INSTANTIATE_TEST_SUITE_P(
    Cases, FindHiddenCharTest,
    ::testing::Values(TFindCase{"None", "abc", 3, 0},
                      TFindCase{"LeadingByteOrderMark", "\xEF\xBB\xBF" "abc", 6, 0},
                      TFindCase{"SecondByteOrderMark", "\xEF\xBB\xBF\xEF\xBB\xBF", 3, 0xFEFF},
                      TFindCase{"AfterLookAlikes", Long + "\xE2\x80\x94\xE2\x80\xAF\xE2\x81\xA5\xE2\x80\xAE", 49, 0x202E},
                      TFindCase{"LastOfTheInvisible", "\xE2\x80\x8D", 0, 0x200D},
                      TFindCase{"FirstOfTheIsolates", Long + "\xE2\x81\xA6", 40, 0x2066},
                      TFindCase{"WordJoiner", "\xE2\x81\xA0", 0, 0x2060},
                      TFindCase{"CutShort", "ab\xE2\x80", 4, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
