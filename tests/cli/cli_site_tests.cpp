// The browsable site of a source tree: the pages and indexes written, where
// every link leads, line anchors, breadcrumbs, bad input and refused
// command lines. The fixture tree tests/data/site has units in several
// folders, a dotted unit, include files (one with a blank in its name), a
// unit name two files answer to (Twin), names no file answers to (Missing,
// System.SysUtils, rtl), a package and a file in Windows-1252.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"
#include "tests/cli/site_link_check.h"
#include "tokenizer/LoadSource.h"

namespace fs = std::filesystem;

namespace {

// Runs the exporter as a separate program and judges it by its exit code, its error output and the
// bytes it leaves in a temporary folder. Many tests build the same site through WriteFixtureSite
// and then read pages back, while tests of odd input or options write small trees of their own.
// SourceOf leads from a page back to its source, so that line and byte figures are worked out from
// the source and not copied into the tests. LinesStartingWith and CrumbsOf cut out the part of a
// page to be compared. SourcePages ties the tests together: it lists the pages that the fixture
// and the lone file must yield.
const fs::path Fixture = fs::path(TW_TEST_DATA) / "site";
const fs::path LoneFile = fs::path(TW_TEST_DATA) / "Shapes.pas";

// The fixture and one file named on its own, written into Dir/www.
fs::path WriteFixtureSite(const TTempFolder& Dir, const std::string& Jobs = "4") {
  const fs::path Site = Dir / "www";
  // Both inputs land at the root of the site: the contents of the fixture folder without the
  // folder's own name, and Shapes.pas beside them. -q keeps progress and summary away, so that the
  // error output can be required to be empty.
  const TRunResult Run = RunExporter({"-q", "-j", Jobs, "--site", Site.string(), Fixture.string(), LoneFile.string()});
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "");
  return Site;
}

// The source behind a page of the fixture site.
fs::path SourceOf(const std::string& Page) {
  // Takes page names that end in .html only: "app/Forms.pas.html" becomes "app/Forms.pas". An
  // index page has no source, so its name must not be passed here.
  const std::string Source = Page.substr(0, Page.size() - 5);  // without ".html"
  // Shapes.pas is the one source that lies outside the fixture folder.
  return Source == "Shapes.pas" ? LoneFile : Fixture / Source;
}

// Returns the markup between the nav tags, links included. 20 is the length of the opening tag. A
// page without crumbs gives a text that equals no expected value, so the comparison fails with a
// readable message.
std::string CrumbsOf(const std::string& Html) {
  const std::size_t Begin = Html.find("<nav class=\"crumbs\">");
  const std::size_t End = Html.find("</nav>", Begin);
  if (Begin == std::string::npos || End == std::string::npos) return "(no crumbs)";
  return Html.substr(Begin + 20, End - Begin - 20);
}

// Splits at CR LF, so a lone LF stays inside its line, and returns the matching lines whole and in
// page order. The prefix counts only at the start of a line. A last line without a line end is
// looked at too; empty text gives no lines.
std::vector<std::string> LinesStartingWith(const std::string& Html, const std::string& Prefix) {
  std::vector<std::string> Lines;
  std::size_t Pos = 0;
  while (Pos < Html.size()) {
    const std::size_t End = Html.find("\r\n", Pos);
    const std::string Line = Html.substr(Pos, End == std::string::npos ? std::string::npos : End - Pos);
    if (Line.compare(0, Prefix.size(), Prefix) == 0) Lines.push_back(Line);
    if (End == std::string::npos) break;
    Pos = End + 2;
  }
  return Lines;
}

// Nine pages come from the fixture and one from the lone file. A source added to the fixture needs
// an entry here and a case in the link test, and the fixed counts of files, pages and links
// further down change with it.
const std::vector<std::string> SourcePages = {
    "Shapes.pas.html",        "app/Forms.pas.html",          "app/Main.dpr.html",
    "app/app defs.inc.html",  "app/sub/Twin.pas.html",       "inc/common.inc.html",
    "lib/Legacy.pas.html",    "lib/Shared.Utils.pas.html",   "lib/Twin.pas.html",
    "pkg/Tools.dpk.html",
};

TEST(Site, WritesAPagePerSourceAnIndexPerFolderAndOneStyleSheet) {
  TTempFolder Dir;
  const fs::path Site = WriteFixtureSite(Dir);
  std::vector<std::string> Expected = SourcePages;
  for (const char* Index : {"index.html", "app/index.html", "app/sub/index.html", "inc/index.html",
                            "lib/index.html", "pkg/index.html"})
    Expected.push_back(Index);
  // The search page and its scripts: the file list, one shard of the
  // fixture's few names, the page's own script.
  for (const char* Search : {"site.js", "style.css", "search.html", "search/files.js", "search/names-1.js",
                             "search/search.js"})
    Expected.push_back(Search);
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(FilesBelow(Site), Expected);
  // Every page and index has the box, which leads to the search page.
  for (const std::string& Page : Expected) {
    if (!Page.ends_with(".html") || Page == "search.html") continue;
    std::string Up;
    for (const char C : Page)
      if (C == '/') Up += "../";
    EXPECT_NE(ReadBytes(Site / Page).find("<form class=\"search\" action=\"" + Up + "search.html\">"), std::string::npos)
        << Page;
  }

  const std::string Css = ReadBytes(Site / "style.css");
  EXPECT_NE(Css.find("pre.default b {color: #000000; background: #FFFFFF; font-weight: bold;}"), std::string::npos) << Css;
  EXPECT_NE(Css.find("pre.default i {color: #000099; background: #E9E9E0; font-weight: bold;}"), std::string::npos) << Css;
  EXPECT_EQ(ReadBytes(Site / "site.js"), ReadBytes(fs::path(TW_SOURCE_DIR) / "export/site.js"));
  for (const std::string& Page : SourcePages) {
    const std::string Html = ReadBytes(Site / Page);
    EXPECT_EQ(Html.rfind("<!DOCTYPE html>\r\n", 0), 0u) << Page;
    // The classic page's own style sheet is not repeated in each page, nor
    // its class names.
    EXPECT_EQ(Html.find("<style"), std::string::npos) << Page;
    EXPECT_EQ(Html.find("<STYLE"), std::string::npos) << Page;
    EXPECT_EQ(Html.find("<span class="), std::string::npos) << Page;
  }
  const std::pair<std::string, std::string> Scripts[] = {
      {"Shapes.pas.html", "site.js"}, {"app/Main.dpr.html", "../site.js"}, {"app/sub/Twin.pas.html", "../../site.js"}};
  for (const auto& [Page, Src] : Scripts)
    EXPECT_NE(ReadBytes(Site / Page).find("<script src=\"" + Src + "\" defer></script>\r\n</head>"), std::string::npos)
        << Page;
}

// The text and target of one link as they stand in the page. googletest finds PrintTo by the type
// of its argument and uses it to show readable pairs when two lists differ.
struct TExpectedLink {
  std::string Text;
  std::string Href;
  bool operator==(const TExpectedLink&) const = default;
  friend void PrintTo(const TExpectedLink& L, std::ostream* Out) { *Out << L.Text << " -> " << L.Href; }
};

TEST(Site, EveryNameLinksToTheNearestFileOrStaysText) {
  TTempFolder Dir;
  const fs::path Site = WriteFixtureSite(Dir);
  const std::vector<std::pair<std::string, std::vector<TExpectedLink>>> Cases = {
      {"app/Main.dpr.html",
       {{"Forms", "Forms.pas.html"},
        {"Shared.Utils", "../lib/Shared.Utils.pas.html"},
        // Twin: app/sub shares the folder app, lib shares nothing.
        {"Twin", "sub/Twin.pas.html"},
        {"app defs.inc", "app%20defs.inc.html"},
        {"common.inc", "../inc/common.inc.html"}}},
      {"app/Forms.pas.html", {{"Twin", "sub/Twin.pas.html"}, {"shared.utils", "../lib/Shared.Utils.pas.html"}}},
      {"lib/Shared.Utils.pas.html", {{"Twin", "Twin.pas.html"}, {"../inc/common.inc", "../inc/common.inc.html"}}},
      {"pkg/Tools.dpk.html", {{"Forms", "../app/Forms.pas.html"}, {"Legacy", "../lib/Legacy.pas.html"}}},
      {"Shapes.pas.html", {}},
      {"app/app defs.inc.html", {}},
      {"app/sub/Twin.pas.html", {}},
      {"inc/common.inc.html", {}},
      {"lib/Legacy.pas.html", {}},
      {"lib/Twin.pas.html", {}},
  };
  ASSERT_EQ(Cases.size(), SourcePages.size());
  for (const auto& [Page, Expected] : Cases) {
    std::vector<TExpectedLink> Found;
    for (const TPageLink& Link : LinksOf(ReadBytes(Site / Page)))
      if (Link.Class == "ref") Found.push_back({Link.Text, Link.Href});
    EXPECT_EQ(Found, Expected) << Page;
  }
  // A link wraps the whole dotted name and nests with the spans inside it.
  EXPECT_NE(ReadBytes(Site / "app/Main.dpr.html")
                .find("<a class=\"ref\" href=\"../lib/Shared.Utils.pas.html\">Shared<s>.</s>Utils</a>"),
            std::string::npos);
  // An include's link covers the name inside the directive.
  EXPECT_NE(ReadBytes(Site / "app/Main.dpr.html")
                .find("<em>{$I '</em><a class=\"ref\" href=\"app%20defs.inc.html\"><em>app defs.inc</em></a><em>'}</em>"),
            std::string::npos);
}

// Each line opens with its anchor, which the style sheet numbers by
// counting them: one a line, in order, each its line's own.
TEST(Site, EveryLineHasItsAnchorAndNumber) {
  TTempFolder Dir;
  const fs::path Site = WriteFixtureSite(Dir);
  for (const std::string& Page : SourcePages) {
    const std::string Html = ReadBytes(Site / Page);
    const std::size_t Lines = LoadSource(SourceOf(Page).string()).LineCount();
    ASSERT_GT(Lines, 0u) << Page;
    std::vector<std::string> Ids, Gutters;
    for (std::size_t Line = 1; Line <= Lines; ++Line) {
      const std::string N = std::to_string(Line);
      Ids.push_back("L" + N);
      Gutters.push_back("<a id=L" + N + "></a>");
    }
    // The lines' ids among the declarations' (Site.DeclarationsCarryTheirAnchors), each once.
    std::vector<std::string> LineIds;
    std::set<std::string> Unique;
    for (const std::string& Id : IdsOf(Html)) {
      EXPECT_TRUE(Unique.insert(Id).second) << Page << ": " << Id;
      if (Id.size() > 1 && Id[0] == 'L' && std::all_of(Id.begin() + 1, Id.end(), [](char C) { return C >= '0' && C <= '9'; }))
        LineIds.push_back(Id);
    }
    EXPECT_EQ(LineIds, Ids) << Page;
    // One page line per source line, each opening with its number.
    std::vector<std::string> Starts;
    for (const std::string& Line : LinesStartingWith(Html, "<a id=L")) Starts.push_back(Line.substr(0, Line.find("</a>") + 4));
    EXPECT_EQ(Starts, Gutters) << Page;
  }
}

// An escaped reserved word and a number with its radix prefix read as one
// token each only by the modern rules.
TEST(Site, PagesAreReadByTheChosenSyntax) {
  TTempFolder Dir;
  const fs::path Source = Dir.Write("m.pas", "&begin:=&17;\n");
  const std::string Gutter = "<a id=L1></a>";
  struct TCase {
    std::vector<std::string> Syntax;
    std::string Line;
  };
  const TCase Cases[] = {
      {{"--syntax", "modern"}, "&amp;begin<s>:=</s><u>&amp;17</u><s>;</s>"},
      {{"--syntax=classic"}, "<s>&amp;</s><b>begin</b><s>:=&amp;</s><u>17</u><s>;</s>"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Syntax.back());
    const fs::path Site = Dir / ("www-" + Case.Syntax.back());
    std::vector<std::string> Args = {"-q"};
    Args.insert(Args.end(), Case.Syntax.begin(), Case.Syntax.end());
    Args.insert(Args.end(), {"--site", Site.string(), Source.string()});
    const TRunResult Run = RunExporter(Args);
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    EXPECT_EQ(LinesStartingWith(ReadBytes(Site / "m.pas.html"), Gutter),
              std::vector<std::string>{Gutter + Case.Line});
  }
}

// An include file has no {$mode} of its own: the site reads it in the
// dialect its includer has at the directive, through chains of includes,
// and every file of the name takes it; a file no one includes keeps its
// own (Delphi for .inc).
TEST(Site, IncludeFilesTakeTheirIncludersDialect) {
  TTempFolder Dir;
  const std::string Nested = "{ a { b } c }\n";
  Dir.Write("src/fpc.pas", "unit F;\n{$I one.inc}\n{$mode objfpc}\n{$I two.inc}\nend.\n");
  Dir.Write("src/one.inc", Nested);
  Dir.Write("src/two.inc", Nested + "{$I three.inc}\n");
  Dir.Write("src/linux/three.inc", Nested);
  Dir.Write("src/bsd/three.inc", Nested);
  Dir.Write("src/alone.inc", Nested);
  Dir.Write("src/prog.pp", "{$I four.inc}\n{$mode delphi}{$I five.inc}\n");
  Dir.Write("src/four.inc", Nested);
  Dir.Write("src/five.inc", Nested);
  const fs::path Site = Dir / "www";
  for (const std::string& Syntax : {"modern", "classic"}) {
    SCOPED_TRACE(Syntax);
    fs::remove_all(Site);
    const TRunResult Run = RunExporter({"-q", "--syntax", Syntax, "--site", Site.string(), (Dir / "src").string()});
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    struct TCase {
      const char* Page;
      bool Nests;
    };
    const TCase Cases[] = {{"one.inc", false},        {"two.inc", true},   {"linux/three.inc", true},
                           {"bsd/three.inc", true},   {"alone.inc", false}, {"four.inc", true},
                           {"five.inc", false}};
    for (const TCase& Case : Cases) {
      const std::string Html = ReadBytes(Site / (std::string(Case.Page) + ".html"));
      const bool Whole = Html.find("<i>{ a { b } c }</i>") != std::string::npos;
      EXPECT_EQ(Whole, Case.Nests && Syntax == "modern") << Case.Page;
    }
  }
}

TEST(Site, PagesShowTheirPathAsCrumbsAndTheirFigures) {
  TTempFolder Dir;
  const fs::path Site = WriteFixtureSite(Dir);
  // The first crumb is the name of the output folder. Each crumb before the last links to that
  // folder's index, one "../" per level to climb: from app/sub/Twin.pas.html the root is
  // "../../index.html" and sub is just "index.html". The last crumb is the page itself and stays
  // plain text.
  const std::pair<std::string, std::string> Crumbs[] = {
      {"index.html", "www"},
      {"Shapes.pas.html", "<a href=\"index.html\">www</a> / Shapes.pas"},
      {"app/index.html", "<a href=\"../index.html\">www</a> / app"},
      {"app/app defs.inc.html", "<a href=\"../index.html\">www</a> / <a href=\"index.html\">app</a> / app defs.inc"},
      {"app/sub/index.html", "<a href=\"../../index.html\">www</a> / <a href=\"../index.html\">app</a> / sub"},
      {"app/sub/Twin.pas.html",
       "<a href=\"../../index.html\">www</a> / <a href=\"../index.html\">app</a> / <a href=\"index.html\">sub</a> / "
       "Twin.pas"},
  };
  for (const auto& [Page, Expected] : Crumbs) EXPECT_EQ(CrumbsOf(ReadBytes(Site / Page)), Expected) << Page;

  for (const std::string& Page : SourcePages) {
    const fs::path Source = SourceOf(Page);
    // Size and line count are taken from the source file, not from the page. The text ends in a
    // blank because the up link follows on the same line.
    const std::string Facts = std::to_string(fs::file_size(Source)) + " bytes, " +
                              std::to_string(LoadSource(Source.string()).LineCount()) + " lines ";
    const std::string Html = ReadBytes(Site / Page);
    EXPECT_NE(Html.find("<p class=\"facts\">" + Facts + "<a class=\"up\" href=\"index.html\">up</a></p>"),
              std::string::npos)
        << Page;
    // The page of the Windows-1252 source declares that encoding; the others declare UTF-8.
    const std::string Charset = Page == "lib/Legacy.pas.html" ? "windows-1252" : "utf-8";
    EXPECT_NE(Html.find("<meta charset=\"" + Charset + "\">"), std::string::npos) << Page;
  }
}

// A file's row; UsedBy: the files that use or include it.
std::string Row(const std::string& Name, const std::string& Href, const fs::path& Source, int UsedBy) {
  return "<tr><td><a href=\"" + Href + "\">" + Name + "</a></td><td></td><td class=\"n\">" +
         std::to_string(LoadSource(Source.string()).LineCount()) + "</td><td class=\"n\">" +
         std::to_string(fs::file_size(Source)) + "</td><td class=\"n\">" + std::to_string(UsedBy) + "</td></tr>";
}

TEST(Site, IndexesListFoldersThenFilesWithTotals) {
  TTempFolder Dir;
  const fs::path Site = WriteFixtureSite(Dir);
  const fs::path Twin = Fixture / "app/sub/Twin.pas";
  const std::string App = ReadBytes(Site / "app/index.html");
  const std::uint64_t AppLines = LoadSource((Fixture / "app/Forms.pas").string()).LineCount() +
                                 LoadSource((Fixture / "app/Main.dpr").string()).LineCount() +
                                 LoadSource((Fixture / "app/app defs.inc").string()).LineCount() +
                                 LoadSource(Twin.string()).LineCount();
  const std::uint64_t AppBytes = fs::file_size(Fixture / "app/Forms.pas") + fs::file_size(Fixture / "app/Main.dpr") +
                                 fs::file_size(Fixture / "app/app defs.inc") + fs::file_size(Twin);
  EXPECT_EQ(LinesStartingWith(App, "<tr"),
            (std::vector<std::string>{
                "<tr><th>Name</th><th>Files</th><th>Lines</th><th>Bytes</th><th>Used by</th></tr>",
                "<tr class=\"folder\"><td><a href=\"sub/index.html\">sub/</a></td><td class=\"n\">1</td><td class=\"n\">" +
                    std::to_string(LoadSource(Twin.string()).LineCount()) + "</td><td class=\"n\">" +
                    std::to_string(fs::file_size(Twin)) + "</td><td></td></tr>",
                // Forms: Main.dpr and Tools.dpk; app defs.inc: Main.dpr.
                Row("Forms.pas", "Forms.pas.html", Fixture / "app/Forms.pas", 2),
                Row("Main.dpr", "Main.dpr.html", Fixture / "app/Main.dpr", 0),
                Row("app defs.inc", "app%20defs.inc.html", Fixture / "app/app defs.inc", 1),
            }));
  EXPECT_EQ(LinesStartingWith(App, "<p class=\"total\">"),
            std::vector<std::string>{"<p class=\"total\">4 files, " + std::to_string(AppLines) + " lines, " +
                                     std::to_string(AppBytes) + " bytes</p>"});
  EXPECT_EQ(LinesStartingWith(App, "<p class=\"facts\">"),
            std::vector<std::string>{"<p class=\"facts\"><a class=\"up\" href=\"../index.html\">up</a></p>"});

  const std::string Top = ReadBytes(Site / "index.html");
  EXPECT_EQ(LinesStartingWith(Top, "<p class=\"trees\">"),
            std::vector<std::string>{"<p class=\"trees\">Made from the trees <code>" + Fixture.string() +
                                     "</code>, <code>" + LoneFile.string() + "</code></p>"});
  std::vector<std::string> Names;
  for (const TPageLink& Link : LinksOf(Top))
    if (Link.Class.empty() && !Link.Text.empty()) Names.push_back(Link.Text);
  EXPECT_EQ(Names, (std::vector<std::string>{"app/", "inc/", "lib/", "pkg/", "Shapes.pas"}));
  std::uint64_t AllBytes = fs::file_size(LoneFile);
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Fixture))
    if (Entry.is_regular_file()) AllBytes += Entry.file_size();
  EXPECT_NE(Top.find("<p class=\"total\">10 files, "), std::string::npos);
  EXPECT_NE(Top.find(" lines, " + std::to_string(AllBytes) + " bytes</p>"), std::string::npos);
}

TEST(Site, EveryHrefResolvesToAFileAndAnchor) {
  TTempFolder Dir;
  const fs::path Site = WriteFixtureSite(Dir);
  // Receives the number of links the checker looked at. Without the lower bound on it below, a
  // checker that found no links at all would pass as well.
  std::size_t Checked = 0;
  EXPECT_EQ(CheckSiteLinks(Site, Checked), std::vector<std::string>{});
  // Every crumb, up link, style sheet, index row and reference.
  EXPECT_GT(Checked, 80u);
}

// The checker itself: each hand-written page has one fault it must name.
TEST(SiteLinkChecker, FindsEachKindOfBrokenLink) {
  struct TCase {
    std::string Html;
    std::string Problem;  // empty: nothing broken
  };
  const TCase Cases[] = {
      {"<a href=\"b/page.html\">b</a>", ""},
      {"<a class=\"x\" href=\"b/page.html#L2\">b</a>", ""},
      {"<a id=\"L1\" href=\"#L1\"></a>", ""},
      {"<a href=\"b/p%20q.html\">b</a>", ""},
      {"<a href=\"b/gone.html\">b</a>", "a.html: b/gone.html: no such file"},
      {"<a href=\"b/page.html#L9\">b</a>", "a.html: b/page.html#L9: no element with id L9"},
      {"<a href=\"#L3\"></a>", "a.html: #L3: no element with id L3"},
      {"<a href=\"b\">b</a>", "a.html: b: no such file"},
      {"<a href=\"../outside.html\">o</a>", "a.html: ../outside.html: leads out of the site"},
      {"<a href=\"b/p q.html%2\">o</a>", "a.html: b/p q.html%2: malformed percent escape"},
      {"<a href=\"http://example.org/\">o</a>", "a.html: http://example.org/: not a relative address"},
      {"<link rel=\"stylesheet\" href=\"style.css\">", "a.html: style.css: no such file"},
      {"<script src=\"b/gone.js\" defer></script>", "a.html: b/gone.js: no such file"},
      {"<img src='b/page.html#L5'>", "a.html: b/page.html#L5: no element with id L5"},
      {"<a href=b/page.html#L2>b</a>", ""},
      {"<a href=\"b/page.html?q=TStringList\">s</a>", ""},
      {"<a href=\"b/gone.html?q=x#L1\">s</a>", "a.html: b/gone.html?q=x#L1: no such file"},
      {"<a href=\"b/page.html#L1-L2\">r</a>", ""},
      {"<a href=\"b/page.html#L1-L7\">r</a>", "a.html: b/page.html#L1-L7: no element with id L7"},
      {"<a href=\"b/page.html#L2&amp;x\">b</a>", "a.html: b/page.html#L2&x: no element with id L2&x"},
      // What a script or a comment holds is not a link.
      {"<script>var s = '<a href=\"gone.html\">';</script><!-- <a href=\"gone.html\"> --><a href=\"#L3\">x</a>",
       "a.html: #L3: no element with id L3"},
      {"<a id=L7 href=\"b/page.html\">x</a><span id=\"L7\">", "a.html: id L7 given more than once"},
      {"<form action=\"search.html\"><input name=q></form>", "a.html: search.html: no such file"},
  };
  for (const TCase& Case : Cases) {
    TTempFolder Dir;
    Dir.Write("site/b/page.html", "<p id=\"L1\">1</p><a id=L2></a>");
    Dir.Write("site/b/p q.html", "");
    Dir.Write("outside.html", "");
    Dir.Write("site/a.html", Case.Html);
    std::size_t Checked = 0;
    const std::vector<std::string> Broken = CheckSiteLinks(Dir / "site", Checked);
    EXPECT_EQ(Broken, Case.Problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{Case.Problem})
        << Case.Html;
    EXPECT_EQ(Checked, 1u) << Case.Html;
  }
}

std::string OutlineOf(const std::string& Html) {
  const std::size_t Begin = Html.find("<details class=\"outline\">");
  const std::size_t End = Html.find("</details>\r\n", Begin);
  if (Begin == std::string::npos || End == std::string::npos) return "(no outline)";
  return Html.substr(Begin, End + 12 - Begin);
}

// The outline above a page's block: its types and routines, closed until a
// reader opens it, each once at its last declaration (a forward type and a
// routine's heading come before what they declare; a type and a routine of
// one name are two), names escaped, every entry leading to its anchor; a
// page that declares neither has none.
TEST(Site, PagesOutlineTheirTypesAndRoutines) {
  TTempFolder Dir;
  Dir.Write("src/U.pas",
            "unit U;\ninterface\ntype\n  TFwd = class;\n  TFwd = class\n    procedure M;\n  end;\n"
            "  TList = array of TFwd;\n  TRun = Integer;\nconst C = 1;\nprocedure Free(A: Integer);\n"
            "operator < (A, B: TFwd): Boolean;\nprocedure TRun;\n"
            "implementation\nprocedure Free(A: Integer); begin end;\nprocedure TFwd.M; begin end;\n"
            "operator < (A, B: TFwd): Boolean; begin Result := False; end;\nend.\n");
  Dir.Write("src/OneType.pas", "unit OneType;\ninterface\ntype TA = record end;\nimplementation\nend.\n");
  Dir.Write("src/c.inc", "const X = 1;\nvar V: Integer;\n");
  const fs::path Site = Dir / "www";
  const TRunResult Run = RunExporter({"-q", "--site", Site.string(), (Dir / "src").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  const std::pair<std::string, std::string> Cases[] = {
      {"U.pas.html",
       "<details class=\"outline\"><summary>Outline: 3 types, 4 routines</summary>\r\n"
       "<div class=\"group\">Types</div>\r\n<ul>\r\n"
       "<li><a href=\"#TFwd-2\">TFwd</a> <i>class</i>\r\n<li><a href=\"#TList\">TList</a> <i>type</i>\r\n"
       "<li><a href=\"#TRun\">TRun</a> <i>type</i>\r\n</ul>\r\n"
       "<div class=\"group\">Routines</div>\r\n<ul>\r\n"
       "<li><a href=\"#TRun-2\">TRun</a>\r\n<li><a href=\"#Free-2\">Free</a>\r\n<li><a href=\"#TFwd.M-2\">TFwd.M</a>\r\n"
       "<li><a href=\"#~3C-2\">&lt;</a>\r\n"
       "</ul>\r\n</details>\r\n"},
      {"OneType.pas.html",
       "<details class=\"outline\"><summary>Outline: 1 type</summary>\r\n<div class=\"group\">Types</div>\r\n<ul>\r\n"
       "<li><a href=\"#TA\">TA</a> <i>record</i>\r\n</ul>\r\n</details>\r\n"},
      {"c.inc.html", "(no outline)"},
  };
  for (const auto& [Page, Expected] : Cases) {
    const std::string Html = ReadBytes(Site / Page);
    EXPECT_EQ(OutlineOf(Html), Expected) << Page;
    // Between the page's figures and its block.
    if (Expected == "(no outline)") continue;
    EXPECT_LT(Html.find("<p class=\"facts\">"), Html.find("<details")) << Page;
    EXPECT_LT(Html.find("</details>"), Html.find("<pre")) << Page;
  }
  std::size_t Checked = 0;
  EXPECT_EQ(CheckSiteLinks(Site, Checked), std::vector<std::string>{});
}

// A name declared as "L2" would take the id of line 2 and its links would
// lead there: its anchor keeps off the lines' form, and every id of the
// page is its own.
TEST(Site, ANameLikeALinesAnchorKeepsOffTheLines) {
  TTempFolder Dir;
  Dir.Write("src/La.pas", "unit La;\ninterface\nconst L2 = 1;\nimplementation\nprocedure P;\nbegin\n  Writeln(L2);\nend;\nend.\n");
  const fs::path Site = Dir / "www";
  const TRunResult Run = RunExporter({"-q", "--site", Site.string(), (Dir / "src").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  const std::string Html = ReadBytes(Site / "La.pas.html");
  std::vector<std::string> Ids = IdsOf(Html);
  std::sort(Ids.begin(), Ids.end());
  EXPECT_EQ(std::adjacent_find(Ids.begin(), Ids.end()), Ids.end()) << Html;
  EXPECT_NE(Html.find("<a id=L3></a><b>const</b> <span id=\"~4C2\">L2</span>"), std::string::npos) << Html;
  EXPECT_NE(Html.find("Writeln<s>(</s><a href=\"#~4C2\">L2</a>"), std::string::npos) << Html;
}

// Both sites are called www in their own temporary folders. The name matters, because it shows as
// the first crumb and would otherwise make the pages differ.
TEST(Site, TheSameBytesWithOneJobAndWithEight) {
  TTempFolder One, Eight;
  const fs::path A = WriteFixtureSite(One, "1");
  const fs::path B = WriteFixtureSite(Eight, "8");
  const std::vector<std::string> Files = FilesBelow(A);
  // The lists are compared before the contents, since the loop walks only the files of the first
  // site and would not notice an extra one in the second.
  EXPECT_EQ(FilesBelow(B), Files);
  for (const std::string& File : Files) EXPECT_EQ(ReadBytes(B / File), ReadBytes(A / File)) << File;
}

TEST(Site, OnATerminalCountsItsPagesAndLinksUnlessQuiet) {
  TTempFolder Dir;
  // The exporter is made to see a terminal on its error output, where it shows progress. The quiet
  // run below uses the same options, so its silence comes from -q alone.
  TRunOptions OnTerminal;
  OnTerminal.StderrIsTerminal = true;
  const TRunResult Shown = RunExporter({"--site", (Dir / "a").string(), Fixture.string()}, OnTerminal);
  EXPECT_EQ(Shown.Exit, 0) << Shown.Err;
  // The carriage return lets each count overwrite the one before it. The lone file is not passed
  // here, which leaves nine sources.
  EXPECT_NE(Shown.Err.find("\r9 of 9 files, "), std::string::npos) << Shown.Err;
  std::uint64_t Bytes = 0;
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Fixture))
    if (Entry.is_regular_file()) Bytes += Entry.file_size();
  // Main.dpr 5, Forms.pas 2, Shared.Utils.pas 2, Tools.dpk 2.
  EXPECT_NE(Shown.Err.find("9 pages, 11 links, " + std::to_string(Bytes) + " bytes of source"), std::string::npos)
      << Shown.Err;
  // A second folder, so that this run does not write over the site of the first.
  const TRunResult Quiet = RunExporter({"-q", "--site", (Dir / "b").string(), Fixture.string()}, OnTerminal);
  EXPECT_EQ(Quiet.Exit, 0);
  EXPECT_EQ(Quiet.Err, "");
}

TEST(Site, UnreadableFilesAreListedReportedAndTheRestWritten) {
  TTempFolder Dir;
  Dir.Write("src/Good.pas", "unit Good;\ninterface\nuses Gone;\nend.\n");
  fs::create_symlink(Dir / "nowhere.pas", Dir / "src/Gone.pas");
  const fs::path Absent = Dir / "Absent.pas";
  const fs::path Site = Dir / "www";

  const TRunResult Run = RunExporter({"--site", Site.string(), (Dir / "src").string(), Absent.string()});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_EQ(Run.Err, "tintwell-export: " + (Dir / "src/Gone.pas").string() + ": No such file or directory\n"
                     "tintwell-export: " + Absent.string() + ": No such file or directory\n");
  EXPECT_EQ(FilesBelow(Site), (std::vector<std::string>{"Absent.pas.html", "Gone.pas.html", "Good.pas.html", "index.html",
                                                        "search.html", "search/files.js", "search/search.js",
                                                        "site.js", "style.css"}));
  // The search finds the unreadable files too: their pages say why.
  const std::string SearchFiles = ReadBytes(Site / "search/files.js");
  EXPECT_NE(SearchFiles.find("\"Absent.pas\",\n\"Gone.pas\",\n\"Good.pas\""), std::string::npos) << SearchFiles;
  const std::string Top = ReadBytes(Site / "index.html");
  EXPECT_NE(Top.find("<tr class=\"unreadable\"><td><a href=\"Gone.pas.html\">Gone.pas</a></td><td></td>"
                     "<td colspan=\"2\">unreadable: No such file or directory</td><td class=\"n\">1</td></tr>"),
            std::string::npos)
      << Top;
  EXPECT_NE(Top.find("3 files, 4 lines, " + std::to_string(fs::file_size(Dir / "src/Good.pas")) + " bytes, 2 unreadable"),
            std::string::npos)
      << Top;
  EXPECT_NE(ReadBytes(Site / "Gone.pas.html").find("could not be read: No such file or directory"), std::string::npos);
  // The link to the unreadable unit still leads to its page.
  std::size_t Checked = 0;
  EXPECT_EQ(CheckSiteLinks(Site, Checked), std::vector<std::string>{});
  EXPECT_NE(ReadBytes(Site / "Good.pas.html").find("<a class=\"ref\" href=\"Gone.pas.html\">Gone</a>"), std::string::npos);
}

// A unit's {$R *.dfm} leads to the page of its form beside it, "*" being
// the unit's name; a form of another folder, a compiled resource and the
// range check switch lead nowhere. A binary form gets the page of an
// unreadable file, which says why.
TEST(Site, UnitsLinkToTheirForms) {
  TTempFolder Dir;
  Dir.Write("src/Unit1.pas", "unit Unit1;\n{$R *.dfm}\n{$R *.res}\n{$R Shared.lfm}{$R+}\nend.\n");
  Dir.Write("src/Unit1.dfm", "object Form1: TForm1\n  Caption = 'x'\nend\n");
  Dir.Write("src/lib/Shared.lfm", "object S: TS\nend\n");
  Dir.Write("src/lib/Unit2.pas", "unit Unit2;\n{$R *.dfm}\nend.\n");
  Dir.Write("src/Old.dfm", std::string("TPF0\x06TForm1\0\0", 13));
  const fs::path Site = Dir / "www";

  const TRunResult Run = RunExporter({"-q", "--site", Site.string(), (Dir / "src").string()});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_EQ(Run.Err, "tintwell-export: " + (Dir / "src/Old.dfm").string() +
                         ": A binary form (TPF0); convert it to text first\n");
  EXPECT_EQ(FilesBelow(Site),
            (std::vector<std::string>{"Old.dfm.html", "Unit1.dfm.html", "Unit1.pas.html", "index.html",
                                      "lib/Shared.lfm.html", "lib/Unit2.pas.html", "lib/index.html", "search.html",
                                      "search/files.js", "search/search.js", "site.js", "style.css"}));
  const std::string Unit = ReadBytes(Site / "Unit1.pas.html");
  EXPECT_EQ(LinesStartingWith(Unit, "<a id=L2>"),
            std::vector<std::string>{"<a id=L2></a><em>{$R </em><a class=\"ref\" href=\"Unit1.dfm.html\"><em>*.dfm</em></a>"
                                     "<em>}</em>"});
  EXPECT_NE(Unit.find("<a class=\"ref\" href=\"lib/Shared.lfm.html\">"), std::string::npos) << Unit;
  EXPECT_EQ(Unit.find(".res.html"), std::string::npos) << Unit;
  EXPECT_EQ(ReadBytes(Site / "lib/Unit2.pas.html").find("class=\"ref\""), std::string::npos);
  EXPECT_NE(ReadBytes(Site / "Unit1.dfm.html").find("<b>object</b> Form1"), std::string::npos);
  EXPECT_NE(ReadBytes(Site / "Old.dfm.html").find("could not be read: A binary form (TPF0)"), std::string::npos);
  std::size_t Checked = 0;
  EXPECT_EQ(CheckSiteLinks(Site, Checked), std::vector<std::string>{});
  EXPECT_GE(Checked, 2u);
}

// What a link brings in from outside the trees given stays out of the site
// unless asked for; links within them are published as the files.
TEST(Site, LeavesOutLinksThatLeadOutOfTheTreesGiven) {
  TTempFolder Dir;
  const auto Secret = Dir.Write("private/secret.txt", "password = 'hunter2';\n");
  const auto Lone = Dir.Write("lone/Lone.pas", "unit Lone;");
  Dir.Write("other/Other.pas", "unit Other;");
  Dir.Write("tree/a.pas", "unit a;");
  fs::create_symlink(Secret, Dir / "tree/passwd.pas");
  fs::create_symlink("../a.pas", Dir.Write("tree/sub/.keep", "").parent_path() / "up.pas");
  fs::create_symlink(Dir / "other/Other.pas", Dir / "tree/other.pas");
  fs::create_symlink(Lone, Dir / "tree/lone.pas");
  const std::vector<std::string> Paths = {(Dir / "tree").string(), (Dir / "other").string(), Lone.string()};
  // The tree's files at the top, beside the other PATHs'.
  const std::vector<std::string> Published = {"Lone.pas.html",   "Other.pas.html",  "a.pas.html",
                                              "index.html",      "lone.pas.html",   "other.pas.html",
                                              "search.html",     "search/files.js", "search/search.js",
                                              "site.js",         "style.css",       "sub/index.html",
                                              "sub/up.pas.html"};

  std::vector<std::string> Args = {"--site", (Dir / "www").string()};
  Args.insert(Args.end(), Paths.begin(), Paths.end());
  const TRunResult Run = RunExporter(Args);
  EXPECT_EQ(Run.Exit, 0);
  EXPECT_EQ(Run.Err, "tintwell-export: " + (Dir / "tree/passwd.pas").string() + ": skipped, a link to " +
                         fs::canonical(Secret).string() + " outside the trees given (--follow-links publishes it)\n");
  EXPECT_EQ(FilesBelow(Dir / "www"), Published);
  for (const std::string& File : FilesBelow(Dir / "www"))
    EXPECT_EQ(ReadBytes(Dir / "www" / File).find("hunter2"), std::string::npos) << File;
  // Nor does the search name it.
  EXPECT_EQ(ReadBytes(Dir / "www/search/files.js").find("passwd"), std::string::npos);

  Args = {"--site", (Dir / "all").string(), "--follow-links"};
  Args.insert(Args.end(), Paths.begin(), Paths.end());
  const TRunResult Followed = RunExporter(Args);
  EXPECT_EQ(Followed.Exit, 0);
  EXPECT_EQ(Followed.Err, "");
  std::vector<std::string> All = Published;
  All.push_back("passwd.pas.html");
  All.push_back("search/names-1.js");  // what passwd.pas declares
  std::sort(All.begin(), All.end());
  EXPECT_EQ(FilesBelow(Dir / "all"), All);
  EXPECT_NE(ReadBytes(Dir / "all/passwd.pas.html").find("hunter2"), std::string::npos);
}

TEST(Site, RefusesCommandLinesItCannotCarryOut) {
  TTempFolder Dir;
  Dir.Write("tree/sub/a.pas", "unit a;");
  Dir.Write("other/sub/a.pas", "unit a;");
  Dir.Write("lone/a.pas", "unit a;");
  Dir.Write("lone/index", "unit index;");
  fs::create_directory_symlink(Dir / "tree/sub", Dir / "linked");
  // Trees with a folder where the site writes a file of its own.
  Dir.Write("clash/top/index.html/a.pas", "unit a;");
  Dir.Write("clash/css/style.css/b.pas", "unit b;");
  Dir.Write("clash/js/site.js/b.pas", "unit b;");
  Dir.Write("clash/page/a.pas", "unit a;");
  Dir.Write("clash/page/a.pas.html/c.pas", "unit c;");
  Dir.Write("clash/deep/sub/index.html/d.pas", "unit d;");
  Dir.Write("lone/search", "unit search;");
  Dir.Write("clash/find/search.html/e.pas", "unit e;");
  Dir.Write("clash/shard/search/names-1.js/f.pas", "unit f;");
  struct TCase {
    std::vector<std::string> Args;
    std::string ErrorPart;
    fs::path NotWritten;
  };
  const std::string Tree = (Dir / "tree").string();
  const TCase Cases[] = {
      {{"--site", (Dir / "tree/out").string(), Tree}, "lies inside the tree", Dir / "tree/out"},
      {{"--site", Tree, Tree}, "lies inside the tree", Dir / "tree/index.html"},
      {{"--site", (Dir / "linked/www").string(), Tree}, "lies inside the tree", Dir / "tree/sub/www"},
      {{"--site", (Dir / "tree/sub/../out").string(), Tree}, "lies inside the tree", Dir / "tree/out"},
      {{"--site", (Dir / "www").string(), Tree, (Dir / "other").string()}, "would both be written to", Dir / "www"},
      {{"--site", (Dir / "www").string(), (Dir / "tree/sub").string(), (Dir / "lone/a.pas").string()},
       "would both be written to", Dir / "www"},
      {{"--site", (Dir / "www").string(), Tree, (Dir / "lone/index").string()}, "would be written over the index",
       Dir / "www"},
      {{"--site", (Dir / "www").string(), (Dir / "clash/top").string()},
       (Dir / "clash/top/index.html/a.pas").string() + " needs a folder " + (Dir / "www/index.html").string() +
           " where the site writes the index of " + (Dir / "www/").string(),
       Dir / "www"},
      {{"--site", (Dir / "www").string(), (Dir / "clash/css").string()},
       "needs a folder " + (Dir / "www/style.css").string() + " where the site writes its style sheet", Dir / "www"},
      {{"--site", (Dir / "www").string(), (Dir / "clash/js").string()},
       "needs a folder " + (Dir / "www/site.js").string() + " where the site writes its script", Dir / "www"},
      {{"--site", (Dir / "www").string(), (Dir / "clash/page").string()},
       (Dir / "clash/page/a.pas.html/c.pas").string() + " needs a folder " + (Dir / "www/a.pas.html").string() +
           " where the site writes the page of " + (Dir / "clash/page/a.pas").string(),
       Dir / "www"},
      {{"--site", (Dir / "www").string(), (Dir / "clash/deep").string()},
       "needs a folder " + (Dir / "www/sub/index.html").string() + " where the site writes the index of " +
           (Dir / "www/sub").string() + ";",
       Dir / "www"},
      {{"--site", (Dir / "www").string(), Tree, (Dir / "lone/search").string()},
       "would be written over the search page " + (Dir / "www/search.html").string(), Dir / "www"},
      {{"--site", (Dir / "www").string(), (Dir / "clash/find").string()},
       "needs a folder " + (Dir / "www/search.html").string() + " where the site writes its search page", Dir / "www"},
      {{"--site", (Dir / "www").string(), (Dir / "clash/shard").string()},
       (Dir / "clash/shard/search/names-1.js/f.pas").string() + " needs a folder " +
           (Dir / "www/search/names-1.js").string() + " where the site writes its search index",
       Dir / "www"},
      {{"--site", (Dir / "www").string(), "-o", (Dir / "x.html").string(), Tree}, "--site cannot be used with -o or -d",
       Dir / "www"},
      {{"--site", (Dir / "www").string(), "-d", (Dir / "d").string(), Tree}, "--site cannot be used with -o or -d",
       Dir / "www"},
      {{"--site", (Dir / "www").string(), "-f", "rtf", Tree}, "--site writes HTML pages", Dir / "www"},
      {{"--follow-links", "-d", (Dir / "www").string(), Tree}, "--follow-links is for --site", Dir / "www"},
      {{"--site", (Dir / "www").string(), "--title", "T", Tree}, "--title cannot be used", Dir / "www"},
      {{"--site", (Dir / "www").string(), "-n", Tree}, "layout options cannot be used", Dir / "www"},
      {{"--site", (Dir / "www").string(), "--site", (Dir / "w2").string(), Tree}, "--site given twice", Dir / "www"},
      {{"--site=", Tree}, "--site needs a non-empty path", Dir / "www"},
      {{"--site", (Dir / "www").string()}, "no input files", Dir / "www"},
  };
  for (const TCase& Case : Cases) {
    const TRunResult Run = RunExporter(Case.Args);
    EXPECT_EQ(Run.Exit, 2) << Case.Args[1];
    EXPECT_NE(Run.Err.find(Case.ErrorPart), std::string::npos) << Run.Err;
    EXPECT_FALSE(fs::exists(Case.NotWritten)) << Case.NotWritten;
  }
}

// Names linked to their declarations, on the fixture tree tests/data/sitenames:
// a unit (core/Base.pas) whose class lies in an include of its interface
// and whose method bodies lie in an include of its implementation, a unit
// that declares Limit as Base does (core/Extra.pas), two users that name
// them in the two orders (app/Main.pas, app/Other.pas), and one unit name
// two files answer to (os/amiga/Plat.pas, os/unix/Plat.pas).
const fs::path NamesFixture = fs::path(TW_TEST_DATA) / "sitenames";

fs::path WriteNamesSite(const TTempFolder& Dir, const std::vector<std::string>& More = {}) {
  const fs::path Site = Dir / "www";
  fs::remove_all(Site);
  std::vector<std::string> Args = {"-q", "--site", Site.string()};
  Args.insert(Args.end(), More.begin(), More.end());
  Args.push_back(NamesFixture.string());
  const TRunResult Run = RunExporter(Args);
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_EQ(Run.Err, "");
  return Site;
}

// The links of a page's block that a name makes (no class), in order.
std::vector<TExpectedLink> NameLinksOf(const std::string& Html) {
  std::vector<TExpectedLink> Found;
  const std::size_t Block = Html.find("<pre");
  for (const TPageLink& Link : LinksOf(Html.substr(Block == std::string::npos ? Html.size() : Block)))
    if (Link.Class.empty()) Found.push_back({Link.Text, Link.Href});
  return Found;
}

std::vector<std::string> NameIdsOf(const std::string& Html) {
  std::vector<std::string> Ids;
  for (const std::string& Id : IdsOf(Html))
    if (!(Id.size() > 1 && Id[0] == 'L' && std::isdigit(static_cast<unsigned char>(Id[1])))) Ids.push_back(Id);
  return Ids;
}

TEST(Site, DeclarationsCarryTheirAnchors) {
  TTempFolder Dir;
  const fs::path Site = WriteNamesSite(Dir);
  const std::pair<std::string, std::vector<std::string>> Cases[] = {
      {"core/basetypes.inc.html", {"TThing", "TThing.FCount", "TThing.Run"}},
      {"core/basebodies.inc.html", {"TThing.Run"}},
      // The heading keeps the bare anchor, its body is the second Log.
      {"core/Base.pas.html", {"Limit", "Log", "Log-2"}},
      {"core/Extra.pas.html", {"Limit", "TOther", "Hidden"}},
      {"app/Main.pas.html", {"Thing", "Local"}},
  };
  for (const auto& [Page, Ids] : Cases) EXPECT_EQ(NameIdsOf(ReadBytes(Site / Page)), Ids) << Page;
  // The id sits on the declaring token itself.
  EXPECT_NE(ReadBytes(Site / "core/basetypes.inc.html").find("<span id=\"TThing.FCount\">FCount</span>"),
            std::string::npos);
}

TEST(Site, NamesLinkToTheirDeclarations) {
  TTempFolder Dir;
  const fs::path Site = WriteNamesSite(Dir);
  const std::pair<std::string, std::vector<TExpectedLink>> Cases[] = {
      // The used units' interfaces: Extra is used after Base, so its Limit
      // wins; Hidden (Extra's implementation) and Unknown stay plain; a
      // variable's uses lead to its declaration in the page.
      {"app/Main.pas.html",
       {{"TThing", "../core/basetypes.inc.html#TThing"},
        {"TOther", "../core/Extra.pas.html#TOther"},
        {"Thing", "#Thing"},
        {"TThing", "../core/basetypes.inc.html#TThing"},
        {"Log", "../core/Base.pas.html#Log"},
        {"Limit", "../core/Extra.pas.html#Limit"},
        {"PlatName", "../os/amiga/Plat.pas.html#PlatName"},
        // A used unit's name before the dot picks that unit's Limit; a
        // variable's does not, and nothing here knows its type.
        {"Limit", "../core/Base.pas.html#Limit"},
        {"Limit", "../core/Extra.pas.html#Limit"},
        {"Thing", "#Thing"}}},
      // The other order: Base's Limit.
      {"app/Other.pas.html", {{"Limit", "../core/Base.pas.html#Limit"}}},
      // An include is read as part of its unit: its class from the other
      // include, its members, the unit's routine; the body's name leads to
      // its heading and back.
      {"core/basebodies.inc.html",
       {{"TThing", "basetypes.inc.html#TThing"},
        {"Run", "basetypes.inc.html#TThing.Run"},
        {"FCount", "basetypes.inc.html#TThing.FCount"},
        {"FCount", "basetypes.inc.html#TThing.FCount"},
        {"Log", "Base.pas.html#Log"}}},
      {"core/basetypes.inc.html", {{"Run", "basebodies.inc.html#TThing.Run"}}},
      // Within a page, a heading and its body lead to each other.
      {"core/Base.pas.html", {{"Log", "#Log-2"}, {"Log", "#Log"}}},
      {"core/Extra.pas.html", {}},
  };
  for (const auto& [Page, Expected] : Cases) EXPECT_EQ(NameLinksOf(ReadBytes(Site / Page)), Expected) << Page;
  // A name stays one link around its token, the rest of the line as before.
  EXPECT_NE(ReadBytes(Site / "app/Main.pas.html").find("<a href=\"../core/Base.pas.html#Log\">Log</a>"),
            std::string::npos);
  std::size_t Checked = 0;
  EXPECT_EQ(CheckSiteLinks(Site, Checked), std::vector<std::string>{});
}

TEST(Site, PagesListWhoUsesAndIncludesThemAndIndexesCountThem) {
  TTempFolder Dir;
  const fs::path Site = WriteNamesSite(Dir);
  const std::pair<std::string, std::vector<std::string>> Cases[] = {
      {"core/Base.pas.html",
       {"<p class=\"used\">Used by 2: <a href=\"../app/Main.pas.html\">app/Main.pas</a>, "
        "<a href=\"../app/Other.pas.html\">app/Other.pas</a></p>"}},
      {"core/basetypes.inc.html", {"<p class=\"used\">Included by 1: <a href=\"Base.pas.html\">core/Base.pas</a></p>"}},
      {"app/Main.pas.html", {}},
  };
  for (const auto& [Page, Expected] : Cases)
    EXPECT_EQ(LinesStartingWith(ReadBytes(Site / Page), "<p class=\"used\">"), Expected) << Page;
  const std::string Core = ReadBytes(Site / "core/index.html");
  for (const auto& [File, Count] : std::vector<std::pair<std::string, int>>{
           {"Base.pas", 2}, {"Extra.pas", 2}, {"basebodies.inc", 1}, {"basetypes.inc", 1}}) {
    const std::string Row = "<tr><td><a href=\"" + File + ".html\">" + File + "</a></td>";
    const std::vector<std::string> Rows = LinesStartingWith(Core, Row);
    ASSERT_EQ(Rows.size(), 1u) << File;
    const std::string End = "</td><td class=\"n\">" + std::to_string(Count) + "</td></tr>";
    EXPECT_EQ(Rows[0].substr(Rows[0].size() - End.size()), End) << Rows[0];
  }
}

TEST(Site, TheUnitPathDecidesBetweenFilesOfOneUnitName) {
  TTempFolder Dir;
  struct TCase {
    std::vector<std::string> Args;
    std::string Plat;  // where Main's Plat and PlatName lead
  };
  const TCase Cases[] = {
      // Neither is nearer to app: the first by path.
      {{}, "../os/amiga/Plat.pas.html"},
      {{"--unit-path", "os/unix"}, "../os/unix/Plat.pas.html"},
      {{"--unit-path", (NamesFixture / "os/unix").string() + ":os/amiga"}, "../os/unix/Plat.pas.html"},
      {{"--unit-path", "core:os/amiga", "--unit-path", "os/unix"}, "../os/amiga/Plat.pas.html"},
      // A unit path folder counts, not the folders below it.
      {{"--unit-path", "os"}, "../os/amiga/Plat.pas.html"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Args.empty() ? std::string("no unit path") : Case.Args.back());
    const fs::path Site = WriteNamesSite(Dir, Case.Args);
    const std::string Main = ReadBytes(Site / "app/Main.pas.html");
    const std::string Other = Case.Plat.find("amiga") != std::string::npos ? "os/unix/Plat.pas" : "os/amiga/Plat.pas";
    EXPECT_NE(Main.find("<a class=\"ref\" href=\"" + Case.Plat + "\" title=\"2 files answer to Plat; also " + Other +
                        "\">Plat</a>"),
              std::string::npos);
    const std::vector<TExpectedLink> Links = NameLinksOf(Main);
    const auto Plat = std::find_if(Links.begin(), Links.end(), [](const TExpectedLink& L) { return L.Text == "PlatName"; });
    ASSERT_NE(Plat, Links.end());
    EXPECT_EQ(Plat->Href, Case.Plat + "#PlatName");
  }
  // Each file of the name lists the other.
  const fs::path Site = WriteNamesSite(Dir);
  EXPECT_EQ(LinesStartingWith(ReadBytes(Site / "os/unix/Plat.pas.html"), "<p class=\"same\">"),
            std::vector<std::string>{"<p class=\"same\">Other files of this unit name 1: "
                                     "<a href=\"../amiga/Plat.pas.html\">os/amiga/Plat.pas</a></p>"});

  for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
           {"--unit-path", "nowhere"}, {"--unit-path", Dir.Write("x/y.pas", "").parent_path().string()},
           {"--unit-path", "os/unix:"}}) {
    const TRunResult Run = RunExporter({"--site", (Dir / "bad").string(), Args[0], Args[1], NamesFixture.string()});
    EXPECT_EQ(Run.Exit, 2) << Args[1];
    EXPECT_NE(Run.Err.find("--unit-path"), std::string::npos) << Run.Err;
    EXPECT_FALSE(fs::exists(Dir / "bad")) << Args[1];
  }
  const TRunResult Alone = RunExporter({"--unit-path", "os", "-d", (Dir / "d").string(), NamesFixture.string()});
  EXPECT_EQ(Alone.Exit, 2);
  EXPECT_NE(Alone.Err.find("--unit-path is for --site"), std::string::npos) << Alone.Err;
}

} // namespace
