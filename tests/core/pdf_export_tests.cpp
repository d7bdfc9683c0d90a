// Pages and PDF files: rows and wraps, the page count, a file whose
// cross-reference finds every object, fonts that cannot be had. What a
// reader makes of the file is in tests/cli/cli_readers_tests.cpp.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "export/PageLayout.h"
#include "export/PdfExport.h"
#include "files/FileError.h"
#include "styles/TokenStyles.h"
#include "tests/support/temp_folder.h"

namespace {

std::string Pdf(const std::string& Text, const TPageGeometry& Geometry = {}) {
  TMemorySink Sink;
  WritePdf(TSourceText::FromText(Text), Sink, "t.pas", DefaultStyles(), Geometry);
  return Sink.Bytes();
}

std::vector<TPage> Pages(const std::string& Text, const TPageGeometry& Geometry, TPageFacts& Facts) {
  const TSourceText Source = TSourceText::FromText(Text);
  Facts = MeasurePages(Source, Geometry);
  std::vector<TPage> All;
  LayOutPages(Source, Geometry, Facts, [&](const TPage& Page) { All.push_back(Page); });
  return All;
}

std::u32string RowText(const TPage& Page, const TPageRow& Row) {
  std::u32string Text;
  for (std::uint32_t K = 0; K < Row.RunCount; ++K) Text += Page.TextOf(Page.Runs[Row.FirstRun + K]);
  return Text;
}

TEST(PageLayout, LongLinesWrapAtTheEdgeAndTabsGoToTheirStops) {
  TPageGeometry Geometry;
  Geometry.Width = 2 * Geometry.Margin + 30 * Geometry.FontSize * Geometry.Advance;  // 30 cells
  TPageFacts Facts;
  const std::string Long(70, 'x');
  const std::vector<TPage> All = Pages("a\tb\n" + Long + "\n{ c }\n", Geometry, Facts);
  // Three digits' gutter at most for 3 lines: one digit and a blank.
  EXPECT_EQ(Facts.GutterCells, 2);
  EXPECT_EQ(Facts.Columns, 28);
  ASSERT_EQ(All.size(), 1u);
  const TPage& P = All[0];
  ASSERT_EQ(P.Rows.size(), 5u);
  EXPECT_EQ(RowText(P, P.Rows[0]), U"a       b");
  // 70 cells in rows of 28: 28, 28, 14; the later ones continue line 2.
  for (int R = 1; R <= 3; ++R) {
    EXPECT_EQ(P.Rows[R].Line, 1);
    EXPECT_EQ(P.Rows[R].Continued, R > 1);
    EXPECT_EQ(RowText(P, P.Rows[R]), std::u32string(R < 3 ? 28 : 14, U'x'));
  }
  // The comment is one run in the comment style.
  ASSERT_EQ(P.Rows[4].RunCount, 1u);
  EXPECT_EQ(P.Runs[P.Rows[4].FirstRun].Style, siCom);
}

TEST(PageLayout, PagesHoldTheirRowsAndTheCountIsKnownFirst) {
  TPageGeometry Geometry;
  Geometry.Height = 2 * Geometry.Margin + 12 * Geometry.FontSize * Geometry.LineHeight;  // 10 rows after the header
  std::string Text;
  for (int Line = 0; Line < 25; ++Line) Text += "x := " + std::to_string(Line) + ";\n";
  TPageFacts Facts;
  const std::vector<TPage> All = Pages(Text, Geometry, Facts);
  EXPECT_EQ(Facts.RowsPerPage, 10);
  EXPECT_EQ(Facts.Pages, 3);
  ASSERT_EQ(All.size(), 3u);
  EXPECT_EQ(All[2].Number, 3);
  EXPECT_EQ(All[2].Rows.size(), 5u);
  EXPECT_EQ(All[2].Rows[0].Line, 20);
  // Control characters are shown as replacement characters, not sent raw.
  const std::vector<TPage> Odd = Pages("'\x01'\n", {}, Facts);
  EXPECT_EQ(RowText(Odd[0], Odd[0].Rows[0]), U"'\uFFFD'");
}

// An excerpt's pages hold its lines alone, as the whole document's pages
// have them (a comment opened above still a comment), numbered by their
// real numbers in a gutter as wide as the last; the page count is its own.
TEST(PageLayout, AnExcerptHoldsItsLinesAsTheWholeHasThemAndMarksItsMarkedRows) {
  std::string Text = "{ open\n";
  for (int Line = 2; Line <= 120; ++Line) Text += Line == 3 ? "} x := 3;\n" : "y := " + std::to_string(Line) + ";\n";
  TPageGeometry Whole;
  Whole.Height = 2 * Whole.Margin + 12 * Whole.FontSize * Whole.LineHeight;  // 10 rows after the header
  TPageFacts WholeFacts;
  const std::vector<TPage> All = Pages(Text, Whole, WholeFacts);
  EXPECT_EQ(WholeFacts.GutterCells, 4);

  TPageGeometry Part = Whole;
  Part.Lines = {{2, 3}, {9, 20}};
  Part.MarkLines = {{3, 3}, {10, 11}, {40, 50}};
  TPageFacts Facts;
  const std::vector<TPage> Excerpt = Pages(Text, Part, Facts);
  EXPECT_EQ(Facts.GutterCells, 3);
  EXPECT_EQ(Facts.Pages, 2);
  ASSERT_EQ(Excerpt.size(), 2u);
  std::vector<std::int64_t> Lines;
  for (const TPage& Page : Excerpt) {
    for (const TPageRow& Row : Page.Rows) {
      Lines.push_back(Row.Line);
      const TPage& From = All[static_cast<std::size_t>(Row.Line / 10)];
      const TPageRow& Same = From.Rows[static_cast<std::size_t>(Row.Line % 10)];
      EXPECT_EQ(RowText(Page, Row), RowText(From, Same)) << Row.Line;
      EXPECT_EQ(Page.Runs[Row.FirstRun].Style, From.Runs[Same.FirstRun].Style) << Row.Line;
      EXPECT_EQ(Row.Marked, Row.Line == 2 || Row.Line == 9 || Row.Line == 10) << Row.Line;
      EXPECT_FALSE(Same.Marked);
    }
  }
  std::vector<std::int64_t> Want = {1, 2};
  for (std::int64_t Line = 8; Line < 20; ++Line) Want.push_back(Line);
  EXPECT_EQ(Lines, Want);
  EXPECT_EQ(Excerpt[0].Runs[Excerpt[0].Rows[0].FirstRun].Style, siCom);
}

TEST(PdfFile, TheCrossReferenceFindsEveryObject) {
  if (FindPdfFonts().Regular.empty()) GTEST_SKIP() << "no monospace TrueType font (fonts-liberation)";
  std::string Text;
  for (int Line = 0; Line < 200; ++Line) Text += "x := 'caf\xC3\xA9'; { (\\) }\n";
  const std::string File = Pdf(Text);
  ASSERT_EQ(File.rfind("%PDF-1.4\n", 0), 0u);
  const std::size_t StartXref = File.rfind("startxref\n");
  ASSERT_NE(StartXref, std::string::npos);
  const std::size_t Xref = std::stoull(File.substr(StartXref + 10));
  ASSERT_EQ(File.compare(Xref, 5, "xref\n"), 0);
  std::smatch Head;
  const std::string Table = File.substr(Xref);
  ASSERT_TRUE(std::regex_search(Table, Head, std::regex("^xref\n0 ([0-9]+)\n")));
  const int Count = std::stoi(Head[1]);
  std::size_t At = Xref + Head.length(0);
  int InUse = 0;
  for (int Object = 0; Object < Count; ++Object, At += 20) {
    const std::string Entry = File.substr(At, 20);
    ASSERT_EQ(Entry.size(), 20u);
    if (Entry[17] != 'n') continue;
    ++InUse;
    const std::size_t Offset = std::stoull(Entry.substr(0, 10));
    EXPECT_EQ(File.compare(Offset, std::to_string(Object).size() + 7, std::to_string(Object) + " 0 obj\n"), 0)
        << "object " << Object;
  }
  // Catalog, page tree, two faces (plain and bold) of five objects, and
  // two objects a page.
  const TPageFacts Facts = MeasurePages(TSourceText::FromText(Text), {});
  ASSERT_EQ(Facts.Pages, 3);
  EXPECT_EQ(InUse, 2 + 2 * 5 + 3 * 2);
  EXPECT_NE(File.find("/Count 3 "), std::string::npos);
}

TEST(PdfFile, AFontThatCannotBeHadIsNamed) {
  TTempFolder Dir;
  TMemorySink Sink;
  const TSourceText Source = TSourceText::FromText("x\n");
  try {
    WritePdf(Source, Sink, "t", DefaultStyles(), {}, {Dir.File("missing.ttf"), "", "", ""});
    FAIL() << "a missing font was taken";
  } catch (const EFileError& E) {
    EXPECT_EQ(E.FileName(), Dir.File("missing.ttf"));
  }
  const std::string NotAFont = Dir.Write("fake.ttf", "this is no font at all, only text").string();
  try {
    WritePdf(Source, Sink, "t", DefaultStyles(), {}, {NotAFont, "", "", ""});
    FAIL() << "a text file was taken for a font";
  } catch (const EFileError& E) {
    EXPECT_EQ(E.FileName(), NotAFont);
    EXPECT_NE(E.Reason().find("TrueType"), std::string::npos) << E.Reason();
  }
  EXPECT_THROW(WritePdf(Source, Sink, "t", DefaultStyles(), {}, TPdfFonts{}), EFOpenError);
}

} // namespace
