// The clipboard forms of a selection: the plain text as shown, the HTML
// fragment with inline styles, and the RTF writer's document cut to the
// selection, on a highlighted fixture whose selection starts inside a
// comment opened on an earlier line.

#include <gtest/gtest.h>

#include <QMimeData>

#include "view_test_support.h"
#include "view/Highlight.h"
#include "view/SelectionCopy.h"

namespace {

// Styles that tell every kind apart: navy bold reserved words, green italic
// comments on a light yellow, red strings.
TStyleTable FixtureStyles() {
  TStyleTable Styles = DefaultStyles();
  for (TTokenStyle& Style : Styles) {
    Style.BkColor = clWhite;
    Style.FgColor = clBlack;
    Style.Bold = Style.Italic = false;
  }
  Styles[siRes].FgColor = 0x800000;
  Styles[siRes].Bold = true;
  Styles[siCom].FgColor = 0x008000;
  Styles[siCom].BkColor = 0xE0FFFF;
  Styles[siCom].Italic = true;
  Styles[siStr].FgColor = 0x0000FF;
  return Styles;
}

class SelectionCopyTest : public ::testing::Test {
protected:
  void SetUp() override {
    View = MakeView(400, 200);
    Styles = FixtureStyles();
  }
  void Show(const TStrings& Lines) {
    Source = TSourceText(Lines);
    HighlightLines(*View, Source, Styles);
  }
  // The view's selection of the document shown.
  TSelection Sel() const { return {Source, View->SelStart(), View->SelEnd(), View->IsUtf8()}; }
  TSourceText Source;
  std::unique_ptr<TSourceView> View;
  TStyleTable Styles{};
};

const TStrings Fixture = {"{ note", "  still } begin x := 'a<b';", "end"};

TEST_F(SelectionCopyTest, HtmlKeepsEveryStyleInlineFromInsideAComment) {
  Show(Fixture);
  View->SetSelection({1, 2}, {2, 3});
  EXPECT_EQ(SelectionHtml(Sel(), "Mono", Styles).toStdString(),
            "<meta charset=\"utf-8\"><pre style=\"font-family: 'Mono', monospace; color: #000000; "
            "background: #FFFFFF\">"
            "<span style=\"color: #008000; background: #FFFFE0; font-style: italic\">still }</span> "
            "<span style=\"color: #000080; font-weight: bold\">begin</span> x := "
            "<span style=\"color: #FF0000\">'a&lt;b'</span>;\n"
            "<span style=\"color: #000080; font-weight: bold\">end</span></pre>");
}

// The copy reads the document by its own rules, also when it stops short
// of the last line: here Free Pascal's nesting comment and a member named
// like a directive.
TEST_F(SelectionCopyTest, KeepsTheDocumentsSyntaxAndDialect) {
  Source = TSourceText::FromText("{ a { b\n} c } x.Read := 1;\ny\n")
               .WithSyntax(TSyntax::Modern)
               .WithDialect(DialectDefaults(TDialect::FreePascal));
  HighlightLines(*View, Source, Styles);
  View->SetSelection({1, 0}, {1, 18});
  EXPECT_EQ(SelectionHtml(Sel(), "Mono", Styles).toStdString(),
            "<meta charset=\"utf-8\"><pre style=\"font-family: 'Mono', monospace; color: #000000; "
            "background: #FFFFFF\">"
            "<span style=\"color: #008000; background: #FFFFE0; font-style: italic\">} c }</span> x.Read := 1;"
            "</pre>");
  // One run of the comment's style: its braces are escaped, nothing between them.
  const std::string Rtf = SelectionRtf(Sel(), Styles).toStdString();
  EXPECT_NE(Rtf.find("\\} c \\}"), std::string::npos) << Rtf;
}

TEST_F(SelectionCopyTest, RtfIsTheWritersDocumentCutToTheSelection) {
  Show(Fixture);
  View->SetSelection({1, 2}, {2, 3});
  const std::string Rtf = SelectionRtf(Sel(), Styles).toStdString();
  // The writer's header with the styles' color table, foregrounds then
  // backgrounds, as the saved RTF has them ...
  EXPECT_EQ(Rtf.substr(0, Rtf.find("\\viewkind4")),
            "{\\rtf1\\ansi\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern Courier New;}}\r\n"
            "{\\colortbl \\red0\\green0\\blue0;\\red0\\green0\\blue128;\\red255\\green0\\blue0;"
            "\\red0\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue0;\\red0\\green0\\blue0;"
            "\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green255\\blue255;"
            "\\red255\\green255\\blue255;\\red255\\green255\\blue255;\\red255\\green255\\blue224;"
            "\\red255\\green255\\blue255;\\red255\\green255\\blue255;\\red255\\green255\\blue255;}\r\n");
  // ... then the selection only: the comment's color, background and
  // italics although the comment began two lines up, braces escaped.
  EXPECT_EQ(Rtf.substr(Rtf.find("\\viewkind4")),
            "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 \\cf4\\i\\chshdng0\\chcbpat12\\cb12 still \\} "
            "\\cf1\\b\\i0\\chshdng0\\chcbpat9\\cb9 begin \\cf0\\b0 x := \\cf2 'a<b'\\cf6 ;\r\n\\par \\cf1\\b end}\r\n");
}

TEST_F(SelectionCopyTest, RtfPassesWholeLinesBeforeTheSelection) {
  Show({"a", "", "{ x", "y }", "z"});
  View->SetSelection({3, 0}, {4, 1});
  const std::string Rtf = SelectionRtf(Sel(), Styles).toStdString();
  EXPECT_EQ(Rtf.substr(Rtf.find("\\viewkind4")),
            "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 \\cf4\\i\\chshdng0\\chcbpat12\\cb12 y \\}\\cf0\\i0"
            "\\chshdng0\\chcbpat8\\cb8 \r\n\\par z}\r\n");
}

struct TPlainCase {
  const char* Name;
  TStrings Lines;
  TTextPos From, To;
  std::string Text; // UTF-8
};

class PlainTextTest : public SelectionCopyTest, public ::testing::WithParamInterface<TPlainCase> {};

TEST_P(PlainTextTest, IsTheSelectionAsShown) {
  Show(GetParam().Lines);
  View->SetSelection(GetParam().From, GetParam().To);
  EXPECT_EQ(SelectionPlainText(Sel()), GetParam().Text);
  EXPECT_EQ(SelectionPlainText(*View), GetParam().Text) << "what the primary selection gets";
  // The RTF holds the same characters, non-ASCII ones as escapes.
  EXPECT_EQ(SelectionRtf(Sel(), Styles).toStdString().empty(), GetParam().Text.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainTextTest,
    ::testing::Values(
        TPlainCase{"InsideALine", {"begin end"}, {0, 2}, {0, 7}, "gin e"},
        TPlainCase{"Backwards", {"begin end"}, {0, 7}, {0, 2}, "gin e"},
        TPlainCase{"AcrossLinesWithTab", {"a\tb", "", "cd"}, {0, 0}, {2, 1}, "a\tb\n\nc"},
        TPlainCase{"WithTheLastBreak", {"ab", "cd"}, {0, 1}, {1, 0}, "b\n"},
        TPlainCase{"Utf8AsItIs", {"x := '\xC3\xA9t\xC3\xA9';"}, {0, 6}, {0, 11}, "\xC3\xA9t\xC3\xA9"},
        // One byte that is not UTF-8 makes the document Windows-1252.
        TPlainCase{"Cp1252Decoded", {"x := '\xE9t\x80';"}, {0, 6}, {0, 9}, "\xC3\xA9t\xE2\x82\xAC"},
        TPlainCase{"Nothing", {"abc"}, {0, 1}, {0, 1}, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SelectionCopyTest, RtfEscapesCharactersBeyondAscii) {
  Show({"s := '\xC3\xA9\xF0\x9F\x98\x80';"});
  View->SelectAll();
  const std::string Utf8 = SelectionRtf(Sel(), Styles).toStdString();
  // The writer's fallback for each character is its Windows-1252 byte where
  // there is one.
  EXPECT_NE(Utf8.find("'\\u233\\'e9\\u-10179?\\u-8704?'"), std::string::npos) << Utf8;
  // A cut after the first character: the bytes of every escape are counted
  // as the source character they stand for.
  TSelection Tail = Sel();
  Tail.Start = {0, 8};
  const std::string Cut = SelectionRtf(Tail, Styles).toStdString();
  EXPECT_NE(Cut.find("\\cf2 \\u-10179?\\u-8704?'"), std::string::npos) << Cut;
  EXPECT_EQ(Cut.find("\\u233"), std::string::npos) << Cut;
  Show({"s := '\xE9';"});
  View->SelectAll();
  const std::string Cp1252 = SelectionRtf(Sel(), Styles).toStdString();
  EXPECT_NE(Cp1252.find("'\\'e9'"), std::string::npos) << Cp1252;
}

TEST_F(SelectionCopyTest, MimeDataCarriesAllThreeFormsAsTheyWereAtTheCopy) {
  Show(Fixture);
  View->SetSelection({2, 0}, {2, 3});
  const std::unique_ptr<QMimeData> Data = SelectionMimeData(Sel(), "Mono", Styles);
  const std::string Html = SelectionHtml(Sel(), "Mono", Styles).toStdString();
  const std::string Rtf = SelectionRtf(Sel(), Styles).toStdString();
  // Another document and other styles after the copy change nothing.
  Styles[siRes].FgColor = 0x00FF00;
  Show({"program Other;"});
  EXPECT_EQ(Data->formats(), (QStringList{"text/plain", "text/html", "text/rtf"}));
  EXPECT_EQ(Data->text(), "end");
  EXPECT_EQ(Data->data("text/html").toStdString(), Html);
  EXPECT_EQ(Data->data("text/rtf").toStdString(), Rtf);
  EXPECT_TRUE(Data->data("text/rtf").contains("\\cf1\\b end"));
}

// Limits too small for a form make it fail the way an allocation that
// memory ran out for does, inside the conversion a program asks for.
struct TLimitCase {
  const char* Name;
  TClipboardLimits Limits;
  const char* Asked; // the form asked for first
  QStringList Offered; // before it is asked for
  bool Made;           // it came back whole
};

class ClipboardLimitTest : public SelectionCopyTest, public ::testing::WithParamInterface<TLimitCase> {};

TEST_P(ClipboardLimitTest, TextSurvivesAStyledFormThatCannotBeMade) {
  const TLimitCase& Case = GetParam();
  Show(Fixture);
  View->SelectAll();
  const std::unique_ptr<QMimeData> Data = SelectionMimeData(Sel(), "Mono", Styles, Case.Limits);
  EXPECT_EQ(Data->formats(), Case.Offered);
  const QByteArray Form = Data->data(Case.Asked);
  const QByteArray Whole = QString(Case.Asked) == "text/html" ? SelectionHtml(Sel(), "Mono", Styles)
                                                              : SelectionRtf(Sel(), Styles);
  if (Case.Made) {
    EXPECT_EQ(Form, Whole);
    EXPECT_EQ(Data->formats(), (QStringList{"text/plain", "text/html", "text/rtf"}));
  } else {
    EXPECT_TRUE(Form.isEmpty());
    // From then on the text alone is offered, and it is whole.
    EXPECT_EQ(Data->formats(), QStringList{"text/plain"});
    EXPECT_TRUE(Data->data("text/html").isEmpty());
    EXPECT_TRUE(Data->data("text/rtf").isEmpty());
  }
  EXPECT_EQ(Data->text().toStdString(), SelectionPlainText(Sel()));
  EXPECT_EQ(Data->data("text/plain").toStdString(), SelectionPlainText(Sel()));
}

// The three lines' bytes: a text made from a list of lines holds no breaks.
const std::size_t FixtureBytes = 6 + 27 + 3;
const QStringList AllForms{"text/plain", "text/html", "text/rtf"};
const QStringList TextAlone{"text/plain"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardLimitTest,
    ::testing::Values(TLimitCase{"HtmlOutOfMemory", {FixtureBytes, 100}, "text/html", AllForms, false},
                      TLimitCase{"RtfOutOfMemory", {FixtureBytes, 150}, "text/rtf", AllForms, false},
                      TLimitCase{"HtmlWithinBothLimits", {FixtureBytes, 4096}, "text/html", AllForms, true},
                      TLimitCase{"RtfWithinBothLimits", {FixtureBytes, 4096}, "text/rtf", AllForms, true},
                      TLimitCase{"SelectionAboveTheBound", {FixtureBytes - 1, 4096}, "text/html", TextAlone, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SelectionCopyTest, AFormIsMadeAgainWhenAskedAgain) {
  // Nothing is kept once served: each request makes the form anew, from
  // the selection as it was at the copy.
  Show(Fixture);
  View->SelectAll();
  const std::unique_ptr<QMimeData> Data = SelectionMimeData(Sel(), "Mono", Styles);
  const QByteArray First = Data->data("text/html");
  const QByteArray Again = Data->data("text/html");
  EXPECT_FALSE(First.isEmpty());
  EXPECT_EQ(First, Again);
  EXPECT_NE(First.constData(), Again.constData()) << "a second request made a second copy";
}

TEST_F(SelectionCopyTest, StyledFormsCostWhatTheSelectedLinesCostNotTheDocument) {
  // A comment opened on the first of 20,000 lines: the last line, selected,
  // is still inside it, and its forms fit in a few hundred bytes.
  TStrings Lines{"{ open"};
  for (int Line = 1; Line < 20000; ++Line) Lines.push_back("still comment " + std::to_string(Line));
  Lines.push_back("} begin");
  Show(Lines);
  View->SetSelection({20000, 0}, {20000, 7});
  const TClipboardLimits Small{64, 1024};
  const std::string Rtf = SelectionRtf(Sel(), Styles, Small.FormBytes).toStdString();
  EXPECT_EQ(Rtf.substr(Rtf.find("\\viewkind4")), "\\viewkind4\\uc1\\pard\\f0\\fs20\\cf0 \\cf4\\i\\chshdng0\\chcbpat12\\cb12 \\} "
                                                 "\\cf1\\b\\i0\\chshdng0\\chcbpat9\\cb9 begin}\r\n");
  const std::string Html = SelectionHtml(Sel(), "Mono", Styles, Small.FormBytes).toStdString();
  EXPECT_NE(Html.find("<span style=\"color: #008000; background: #FFFFE0; font-style: italic\">}</span> "
                      "<span style=\"color: #000080; font-weight: bold\">begin</span>"),
            std::string::npos)
      << Html;
  const std::unique_ptr<QMimeData> Data = SelectionMimeData(Sel(), "Mono", Styles, Small);
  EXPECT_EQ(Data->data("text/rtf").toStdString(), Rtf);
}

} // namespace

