// Exported files read back by the programs people read them with: a
// browser for HTML, an office suite for RTF, pdflatex for LaTeX. Each test skips when its reader is not installed
// (tests/readers.sh installs them).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include <unistd.h>
#include <sys/wait.h>
#include <array>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files/ReadFile.h"
#include "styles/LineMarkStyle.h"
#include "styles/TokenStyles.h"
#include "tests/cli/cli_test_support.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

// The full path of Program on PATH, or empty.
std::string FindProgram(const std::string& Program) {
  const char* Path = std::getenv("PATH");
  std::string Dirs = Path ? Path : "/usr/bin:/bin";
  for (std::size_t Pos = 0; Pos <= Dirs.size();) {
    const std::size_t End = std::min(Dirs.find(':', Pos), Dirs.size());
    const fs::path Candidate = fs::path(Dirs.substr(Pos, End - Pos)) / Program;
    if (::access(Candidate.c_str(), X_OK) == 0) return Candidate.string();
    Pos = End + 1;
  }
  return {};
}

std::string Quote(const std::string& Word) {
  std::string Quoted = "'";
  for (const char C : Word) Quoted += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Quoted + "'";
}

// Runs a shell command line; its standard output, and its exit status in Exit.
std::string Shell(const std::string& Command, int& Exit) {
  std::string Out;
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (!Pipe) {
    Exit = -1;
    return Out;
  }
  char Buffer[4096];
  for (std::size_t Got; (Got = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;) Out.append(Buffer, Got);
  const int Status = ::pclose(Pipe);
  Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return Out;
}

std::string Unescape(std::string Text) {
  const std::pair<const char*, const char*> Entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [From, To] : Entities)
    for (std::size_t At = 0; (At = Text.find(From, At)) != std::string::npos; At += std::strlen(To))
      Text.replace(At, std::strlen(From), To);
  return Text;
}

// The text of <textarea id="Id"> in a dumped DOM.
std::string TextArea(const std::string& Dom, const std::string& Id) {
  const std::string Open = "<textarea id=\"" + Id + "\">";
  const std::size_t From = Dom.find(Open);
  if (From == std::string::npos) return "(no " + Id + ")";
  const std::size_t To = Dom.find("</textarea>", From);
  return Unescape(Dom.substr(From + Open.size(), To - From - Open.size()));
}

// The document a headless Chromium builds from the file Page, after its
// scripts ran; Chromium's exit status in Exit.
std::string DumpDom(const std::string& Chromium, const fs::path& Page, int& Exit) {
  return Shell(Quote(Chromium) + " --headless --no-sandbox --disable-gpu --dump-dom " +
                   Quote("file://" + Page.string()) + " 2>/dev/null",
               Exit);
}

// The end of a probe page: it selects the page's block as a reader would
// with the mouse, reports the selection as "selected" and runs Extra; each
// report(id, text) leaves its text in the document for --dump-dom to show.
std::string ProbeScript(const std::string& Extra) {
  return "<script>\n"
         "var range = document.createRange(); range.selectNodeContents(document.querySelector('pre'));\n"
         "var selection = window.getSelection(); selection.removeAllRanges(); selection.addRange(range);\n"
         "function report(id, text) { var t = document.createElement('textarea'); t.id = id; t.textContent = text; document.body.appendChild(t); }\n"
         "report('selected', selection.toString());\n" +
         Extra + "</script>\n";
}

TEST(BrowserReadsHtml, LineNumbersStayOutOfTheSelectedText) {
  const std::string Chromium = !FindProgram("chromium").empty() ? FindProgram("chromium") : FindProgram("chromium-browser");
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  std::string Source, Expected;
  for (int Line = 1; Line <= 11; ++Line) {
    const std::string Text = "x" + std::to_string(Line) + " := '<&>'; { caf\xC3\xA9 }";
    Source += Text + "\n";
    Expected += Text + "\n";
  }
  Source += "end.\n";
  Expected += "end.";
  Dir.Write("u.pas", Source);
  const TRunResult Run = RunExporter({"-n", "--anchors", "-o", (Dir / "u.html").string(), (Dir / "u.pas").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;

  std::string Page = ReadBytes(Dir / "u.html");
  Page += ProbeScript(
      "var boxes = []; document.querySelectorAll('.gutter').forEach(function (g) {\n"
      "  boxes.push(g.id + '=' + getComputedStyle(g, '::before').content + '@' + g.getBoundingClientRect().width); });\n"
      "report('gutters', boxes.join(' '));\n");
  int Exit = 0;
  const std::string Dom = DumpDom(Chromium, Dir.Write("probe.html", Page), Exit);
  ASSERT_EQ(Exit, 0) << Dom;
  // The selection is the source, characters and all, without a number.
  EXPECT_EQ(TextArea(Dom, "selected"), Expected);

  // Every line has its anchor and its number, in boxes of one width.
  const std::string Gutters = TextArea(Dom, "gutters");
  std::string Width;
  for (int Line = 1; Line <= 12; ++Line) {
    const std::string Entry = "L" + std::to_string(Line) + "=\"" + std::to_string(Line) + "\"@";
    const std::size_t At = Gutters.find(Entry);
    ASSERT_NE(At, std::string::npos) << Entry << " in " << Gutters;
    const std::string ThisWidth = Gutters.substr(At + Entry.size(), Gutters.find(' ', At) - At - Entry.size());
    if (Width.empty()) Width = ThisWidth;
    EXPECT_EQ(ThisWidth, Width) << "line " << Line;
  }
}

// A site page as a browser builds it: the links around unit and include
// names survive parsing in place (misnested markup would be moved), and a
// selection of the block is the source text alone.
TEST(BrowserReadsHtml, SitePageKeepsItsLinksAndLeavesNumbersOutOfTheSelection) {
  const std::string Chromium = !FindProgram("chromium").empty() ? FindProgram("chromium") : FindProgram("chromium-browser");
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const fs::path Tree = fs::path(TW_TEST_DATA) / "site";
  const TRunResult Run = RunExporter({"-q", "--site", (Dir / "www").string(), Tree.string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;

  std::string Page = ReadBytes(Dir / "www/app/Main.dpr.html");
  Page += ProbeScript(
      "var refs = []; document.querySelectorAll('pre a.ref').forEach(function (a) {\n"
      "  refs.push(a.textContent + '>' + a.getAttribute('href')); });\n"
      "report('refs', refs.join(' '));\n");
  int Exit = 0;
  // Beside the page, so that its relative links to the style sheet hold.
  const std::string Dom = DumpDom(Chromium, Dir.Write("www/app/probe.html", Page), Exit);
  ASSERT_EQ(Exit, 0) << Dom;
  std::string Expected;
  for (const char C : ReadBytes(Tree / "app/Main.dpr"))
    if (C != '\r') Expected += C;
  if (!Expected.empty() && Expected.back() == '\n') Expected.pop_back();
  EXPECT_EQ(TextArea(Dom, "selected"), Expected);
  EXPECT_EQ(TextArea(Dom, "refs"),
            "Forms>Forms.pas.html Shared.Utils>../lib/Shared.Utils.pas.html Twin>sub/Twin.pas.html "
            "app defs.inc>app%20defs.inc.html common.inc>../inc/common.inc.html");
}

// The fixture site written into Dir/www; the path of its page of app/Main.dpr.
fs::path FixtureSiteMain(const TTempFolder& Dir) {
  const TRunResult Run = RunExporter({"-q", "--site", (Dir / "www").string(), (fs::path(TW_TEST_DATA) / "site").string()});
  EXPECT_EQ(Run.Exit, 0) << Run.Err;
  return Dir / "www/app/Main.dpr.html";
}

// Which lines of a site page are marked, after the address and after each
// click on a number (with Shift where asked): "#ADDRESS n n ...", one row
// each. A line counts as marked when its layer lies over the whole width of
// the block, at the line's own height; a layer anywhere else is shown as
// "n?" with where it lies.
std::string MarkedLines(const std::string& Chromium, const TTempFolder& Dir, const std::string& Page,
                        const std::string& Hash, const std::vector<std::pair<int, bool>>& Clicks, int& Exit) {
  std::string Steps;
  for (const auto& [Line, Shift] : Clicks)
    Steps += "click(" + std::to_string(Line) + ", " + (Shift ? "true" : "false") + "); steps.push(marks());\n";
  const std::string Probe =
      "<script>\n"
      "function report(id, text) { var t = document.createElement('textarea'); t.id = id; t.textContent = text; document.body.appendChild(t); }\n"
      "function marks() {\n"
      "  var pre = document.querySelector('pre'), box = pre.getBoundingClientRect(), found = [];\n"
      "  for (var n = 1, a; (a = document.getElementById('L' + n)); ++n) {\n"
      "    var layer = getComputedStyle(a, '::after');\n"
      "    if (layer.backgroundColor === 'rgba(0, 0, 0, 0)') continue;\n"
      "    var top = a.getBoundingClientRect().top - box.top - pre.clientTop;\n"
      "    var whole = parseFloat(layer.width) === pre.clientWidth && Math.abs(parseFloat(layer.top) - top) <= 1.5 &&\n"
      "                parseFloat(layer.height) > 0 && layer.backgroundColor === 'rgb(255, 255, 153)';\n"
      "    found.push(whole ? String(n) : n + '?' + layer.backgroundColor + '@' + layer.top + ',' + layer.width);\n"
      "  }\n"
      "  return [location.hash].concat(found).join(' ');\n"
      "}\n"
      "function click(n, shift) {\n"
      "  document.getElementById('L' + n).dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, shiftKey: shift}));\n"
      "}\n"
      "window.addEventListener('load', function () {\n"
      "  var steps = [marks()];\n" +
      Steps +
      "  report('marks', steps.join('\\n'));\n"
      "});\n"
      "</script>\n";
  const fs::path ProbePage = Dir.Write("www/app/probe.html", Page + Probe);
  const std::string Dom = Shell(Quote(Chromium) + " --headless --no-sandbox --disable-gpu --dump-dom " +
                                    Quote("file://" + ProbePage.string() + Hash) + " 2>/dev/null",
                                Exit);
  return TextArea(Dom, "marks");
}

// Line permalinks in a real browser: an address with a range marks its
// lines whole, a click on a number marks its line and puts it in the
// address, a click with Shift extends the mark either way; the address of
// a declaration marks its line. Without the script an address's single
// line is still marked by the style sheet.
TEST(BrowserReadsHtml, SitePermalinksMarkTheirLinesWhole) {
  const std::string Chromium = !FindProgram("chromium").empty() ? FindProgram("chromium") : FindProgram("chromium-browser");
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const std::string Page = ReadBytes(FixtureSiteMain(Dir));
  const std::string Defs = ReadBytes(Dir / "www/app/app defs.inc.html");  // "const Name = 'app';" on line 2
  const std::string ScriptTag = "<script src=\"../site.js\" defer></script>\r\n";
  ASSERT_NE(Page.find(ScriptTag), std::string::npos);
  std::string WithoutScript = Page;
  WithoutScript.erase(WithoutScript.find(ScriptTag), ScriptTag.size());

  struct TCase {
    const char* Name;
    const std::string& Page;
    std::string Hash;
    std::vector<std::pair<int, bool>> Clicks;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"range, then clicks", Page, "#L3-L5", {{8, false}, {10, true}, {6, true}},
       "#L3-L5 3 4 5\n#L8 8\n#L8-L10 8 9 10\n#L6-L8 6 7 8"},
      {"one line", Page, "#L12", {}, "#L12 12"},
      {"a range given last line first, past the end", Page, "#L40-L11", {}, "#L40-L11 11 12"},
      {"Shift before any mark", Page, "", {{4, true}}, "\n#L4 4"},
      {"no such line", Page, "#L99", {}, "#L99"},
      // The form of a name's second anchor ("X-2"), not a range.
      {"L3-2 is no range", Page, "#L3-2", {}, "#L3-2"},
      {"a declaration", Defs, "#Name", {{1, true}}, "#Name 2\n#L1-L2 1 2"},
      {"no such name, a bad escape", Defs, "#Gone%", {}, "#Gone%"},
      {"one line without the script", WithoutScript, "#L4", {}, "#L4 4"},
      {"a range without the script", WithoutScript, "#L3-L5", {}, "#L3-L5"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    int Exit = 0;
    const std::string Marks = MarkedLines(Chromium, Dir, Case.Page, Case.Hash, Case.Clicks, Exit);
    ASSERT_EQ(Exit, 0);
    EXPECT_EQ(Marks, Case.Expected);
  }
}

// The numbers of a site page's lines are the style sheet's, counted, and
// not in its text: printed, each line shows its own number beside it.
TEST(BrowserReadsHtml, SitePagePrintsEachLinesNumber) {
  const std::string Chromium = !FindProgram("chromium").empty() ? FindProgram("chromium") : FindProgram("chromium-browser");
  const std::string PdfToText = FindProgram("pdftotext");
  if (Chromium.empty() || PdfToText.empty())
    GTEST_SKIP() << "chromium or pdftotext is not installed (tests/readers.sh installs them)";
  TTempFolder Dir;
  const fs::path Page = FixtureSiteMain(Dir);
  int Exit = 0;
  Shell(Quote(Chromium) + " --headless --no-sandbox --disable-gpu --no-pdf-header-footer --print-to-pdf=" +
            Quote((Dir / "page.pdf").string()) + " " + Quote("file://" + Page.string()) + " 2>/dev/null",
        Exit);
  ASSERT_EQ(Exit, 0);
  const std::string Text = Shell(Quote(PdfToText) + " -layout " + Quote((Dir / "page.pdf").string()) + " -", Exit);
  ASSERT_EQ(Exit, 0);
  std::vector<std::string> Numbered;
  std::istringstream Lines(Text);
  for (std::string Line; std::getline(Lines, Line);) {
    static const std::regex NumberThenText(R"(^ *([0-9]+)(  +(.*))?$)");
    std::smatch Match;
    if (std::regex_match(Line, Match, NumberThenText)) Numbered.push_back(Match[1].str() + " " + Match[3].str());
  }
  std::vector<std::string> Expected;
  std::istringstream Source(ReadBytes(fs::path(TW_TEST_DATA) / "site/app/Main.dpr"));
  int N = 0;
  for (std::string Line; std::getline(Source, Line);) {
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    const std::size_t Start = Line.find_first_not_of(' ');
    Expected.push_back(std::to_string(++N) + " " + (Start == std::string::npos ? "" : Line.substr(Start)));
  }
  EXPECT_EQ(Numbered, Expected);
}

// The site's search as a browser runs it from the disk, through the page's
// own script and the index the site ships: each test writes a site and
// reads back what the search page shows.

std::string ChromiumProgram() {
  return !FindProgram("chromium").empty() ? FindProgram("chromium") : FindProgram("chromium-browser");
}

// Site/probe.html: the search page with Script run after the page's own
// start (both wait for the document), so that it sees the page as a reader
// does; report(id, text) as in ProbeScript. Returns the dumped document.
std::string RunSearchProbe(const std::string& Chromium, const fs::path& Site, const std::string& Script, int& Exit) {
  const std::string Page =
      ReadBytes(Site / "search.html") +
      "<script>\n"
      "function report(id, text) { var t = document.createElement('textarea'); t.id = id; t.textContent = text; document.body.appendChild(t); }\n"
      "document.addEventListener('DOMContentLoaded', function () {\n" +
      Script + "});\n</script>\n";
  WriteFileBytes((Site / "probe.html").string(), Page);
  return DumpDom(Chromium, Site / "probe.html", Exit);
}

// The search page's list as text: per row its link's text, kind, place and
// address, one row a line.
const std::string ListedRows =
    "function listed() { var rows = []; document.querySelectorAll('#search-results li').forEach(function (li) {\n"
    "  var a = li.querySelector('a');\n"
    "  rows.push(a.textContent + ' | ' + li.querySelector('.kind').textContent + ' | ' +\n"
    "            li.querySelector('.where').textContent + ' | ' + a.getAttribute('href')); });\n"
    "  return rows.join('\\n'); }\n";

// A copy of the RTL's classesh.inc where the Free Pascal sources are
// installed, else a small stand-in.
fs::path ClassesSource() {
  const fs::path Real = "/usr/share/fpcsrc/3.2.2/rtl/objpas/classes/classesh.inc";
  return fs::exists(Real) ? Real : fs::path(TW_TEST_DATA) / "search/classesh.inc";
}

// The first line of Text (from 1) that declares TStringList a class.
int ClassLine(const std::string& Text) {
  std::istringstream Lines(Text);
  const std::regex Declaration(R"(^\s*TStringList\s*=\s*class\b)", std::regex::icase);
  int Number = 0;
  for (std::string Line; std::getline(Lines, Line);) {
    ++Number;
    if (std::regex_search(Line, Declaration)) return Number;
  }
  return 0;
}

TEST(BrowserSearchesSite, TypedIntoTheBoxFindsTStringListInClassesh) {
  const std::string Chromium = ChromiumProgram();
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const std::string Classes = ReadBytes(ClassesSource());
  const int Line = ClassLine(Classes);
  ASSERT_GT(Line, 0) << ClassesSource();
  Dir.Write("tree/rtl/objpas/classes/classesh.inc", Classes);
  Dir.Write("tree/rank/Ranked.pas", ReadBytes(fs::path(TW_TEST_DATA) / "search/rank/Ranked.pas"));
  const TRunResult Run = RunExporter({"-q", "--site", (Dir / "www").string(), (Dir / "tree").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;

  int Exit = 0;
  const std::string Dom = RunSearchProbe(Chromium, Dir / "www",
      ListedRows +
      "var box = document.getElementById('search-query');\n"
      "var firsts = [];\n"
      "'TStringL'.split('').forEach(function (c) {\n"
      "  box.value += c; box.dispatchEvent(new Event('input', {bubbles: true}));\n"
      "  var first = document.querySelector('#search-results a'); firsts.push(first ? first.textContent : '(none)'); });\n"
      "report('firsts', firsts.join(' '));\n"
      "report('rows', listed());\n"
      "report('status', document.getElementById('search-status').textContent);\n"
      "report('address', location.search);\n",
      Exit);
  ASSERT_EQ(Exit, 0) << Dom;
  // The address follows the box, for the way back from a result.
  EXPECT_EQ(TextArea(Dom, "address"), "?q=TStringL");
  // Every keystroke showed results; the last ones lead with the class.
  const std::string Firsts = TextArea(Dom, "firsts");
  EXPECT_EQ(Firsts.find("(none)"), std::string::npos) << Firsts;
  EXPECT_TRUE(Firsts.ends_with(" TStringList")) << Firsts;
  const std::string Rows = TextArea(Dom, "rows");
  const std::string Expected = "TStringList | class | rtl/objpas/classes/classesh.inc:" + std::to_string(Line) +
                               " | rtl/objpas/classes/classesh.inc.html#TStringList";
  EXPECT_EQ(Rows.substr(0, Rows.find('\n')), Expected) << Rows;
  // Its own members match the prefix as well, shown with their class.
  EXPECT_NE(Rows.find("TStringListSortCompare | type | rtl/objpas/classes/classesh.inc:"), std::string::npos) << Rows;
  EXPECT_NE(TextArea(Dom, "status").find("match"), std::string::npos);
  // The link leads to the declaration's anchor on the page.
  EXPECT_NE(ReadBytes(Dir / "www/rtl/objpas/classes/classesh.inc.html").find(" id=\"TStringList\""), std::string::npos);
}

TEST(BrowserSearchesSite, TheSearchPageTakesItsQueryFromItsAddress) {
  const std::string Chromium = ChromiumProgram();
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  Dir.Write("tree/classes/classesh.inc", ReadBytes(ClassesSource()));
  const TRunResult Run = RunExporter({"-q", "--site", (Dir / "www").string(), (Dir / "tree").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  const fs::path Page = Dir / "www/search.html";
  struct TCase {
    const char* Query;      // as the address carries it
    std::string FirstLink;  // the first result's link, as the dumped document writes it
    const char* Status;
  };
  const TCase Cases[] = {
      {"TStringList", "<a href=\"classes/classesh.inc.html#TStringList\">TStringList</a>", "match"},
      // Initials of the words, in other letters.
      {"tsl", "<a href=\"classes/classesh.inc.html#TStringList\">TStringList</a>", "match"},
      // A qualified name: the scope by its letters in order.
      {"TStringList.Sort", "<a href=\"classes/classesh.inc.html#TStringList.Sort\"><span class=\"scope\">TStringList.</span>Sort</a>", "match"},
      {"tsl.sort", "<a href=\"classes/classesh.inc.html#TStringList.Sort\"><span class=\"scope\">TStringList.</span>Sort</a>", "match"},
      {"%3C%2Fscript%3E%3Cb%3E", "(none)", "Nothing matches."},
      {"%E0%A4", "(none)", "Nothing matches."},  // not UTF-8 once decoded
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Query);
    int Exit = 0;
    const std::string Dom = Shell(Quote(Chromium) + " --headless --no-sandbox --disable-gpu --dump-dom " +
                                      Quote("file://" + Page.string() + "?q=" + Case.Query) + " 2>/dev/null",
                                  Exit);
    ASSERT_EQ(Exit, 0) << Dom;
    const std::size_t List = Dom.find("<ol class=\"results\" id=\"search-results\">");
    ASSERT_NE(List, std::string::npos) << Dom;
    const std::size_t Link = Dom.find("<a ", List), ListEnd = Dom.find("</ol>", List);
    const std::string First = Link > ListEnd ? std::string("(none)")
                                             : Dom.substr(Link, Dom.find("</a>", Link) + 4 - Link);
    EXPECT_EQ(First, Case.FirstLink);
    EXPECT_NE(Dom.find(Case.Status), std::string::npos) << Dom;
  }
}

TEST(BrowserSearchesSite, RanksTheSameTextFirstThenPrefixesThenPartsThenLetters) {
  const std::string Chromium = ChromiumProgram();
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const fs::path Fixture = fs::path(TW_TEST_DATA) / "search";
  const TRunResult Run = RunExporter({"-q", "--site", (Dir / "www").string(), (Fixture / "rank/Ranked.pas").string(),
                                      (Fixture / "lists.inc").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  // The classes of single texts, best first: 0 the same text, 1 the same in
  // other letters, 2 a prefix, 3 a part that begins a word, 4 the initials
  // of words, 5 a part inside a word, 6 the letters in order; -1 none.
  struct TCase {
    const char* Query;
    const char* Text;
    int Class;
  };
  const TCase Cases[] = {
      {"TStringList", "TStringList", 0}, {"tstringlist", "TStringList", 1}, {"tstr", "TStringList", 2},
      {"stringlist", "TStringList", 3},  {"list", "TStringList", 3},        {"parser", "HTMLParser", 3},
      {"2d", "Vector2D", 3},             {"name", "Open_file_name", 3},     {"tsl", "TStringList", 4},
      {"hp", "HTMLParser", 4},           {"sl", "TStringList", 4},          {"ringl", "TStringList", 5},
      {"tgl", "TStringList", 6},         {"x", "TStringList", -1},          {"TStringLists", "TStringList", -1},
      // One character matches as a prefix alone.
      {"t", "TStringList", 2},           {"s", "TStringList", -1},          {"T", "T", 0},
  };
  std::string Table = "var cases = [";
  for (const TCase& Case : Cases) Table += "['" + std::string(Case.Query) + "', '" + Case.Text + "'], ";
  Table += "];\n";
  int Exit = 0;
  const std::string Dom = RunSearchProbe(Chromium, Dir / "www",
      Table +
      "report('classes', cases.map(function (c) { return c[0] + '/' + c[1] + '=' + tintwellSearch.matchClass(c[0], c[1]); }).join(' '));\n"
      "var index = new tintwellSearch.Index(self.tintwellIndex);\n"
      "report('ranked', index.rows('List', 50).rows.map(function (r) { return r.text; }).join(' '));\n",
      Exit);
  ASSERT_EQ(Exit, 0) << Dom;
  std::string Expected;
  for (const TCase& Case : Cases)
    Expected += std::string(Expected.empty() ? "" : " ") + Case.Query + "/" + Case.Text + "=" + std::to_string(Case.Class);
  EXPECT_EQ(TextArea(Dom, "classes"), Expected);
  // Over a site: within a class the shorter first, a file before a name of
  // its length; "Lis" is too short to match.
  EXPECT_EQ(TextArea(Dom, "ranked"), "List LIST ListBox lists.inc TStringList LoadIndexSaveTable Blisters LightSet");
}

std::string PercentDecoded(const std::string& Href) {
  std::string Out;
  for (std::size_t I = 0; I < Href.size(); ++I) {
    if (Href[I] == '%' && I + 2 < Href.size()) {
      Out += static_cast<char>(std::stoi(Href.substr(I + 1, 2), nullptr, 16));
      I += 2;
    } else {
      Out += Href[I];
    }
  }
  return Out;
}

TEST(BrowserSearchesSite, FileNamesOfAnyCharactersShowAsTheyAreAndLeadToTheirPages) {
  const std::string Chromium = ChromiumProgram();
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  struct TCase {
    const char* Query;
    std::string Path;   // in the tree, bytes
    std::string Shown;  // the row's text | kind | place, UTF-8
  };
  const TCase Cases[] = {
      {"uote", "q\"uote's\\back.pas", "q\"uote's\\back.pas | file | q\"uote's\\back.pas"},
      // Folders "x<" and "<b>x<" make paths that read as markup.
      {"script>y", "x</script>y.pas", "script>y.pas | file | x</script>y.pas"},
      {"b>.pas", "<b>x</b>.pas", "b>.pas | file | <b>x</b>.pas"},
      // Not UTF-8: shown as Windows-1252, the address of its own bytes.
      {"caf", "caf\xE9.pas", "caf\xC3\xA9.pas | file | caf\xC3\xA9.pas"},
  };
  std::string Queries = "var queries = [";
  for (const TCase& Case : Cases) {
    Dir.Write("tree/" + Case.Path, "unit u;\n");
    Queries += "'" + std::string(Case.Query) + "', ";
  }
  Queries += "];\n";
  const TRunResult Run = RunExporter({"-q", "--site", (Dir / "www").string(), (Dir / "tree").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  int Exit = 0;
  const std::string Dom = RunSearchProbe(Chromium, Dir / "www",
      ListedRows + Queries +
      "var box = document.getElementById('search-query');\n"
      "var marked = 0;\n"
      "queries.forEach(function (q, i) {\n"
      "  box.value = q; box.dispatchEvent(new Event('input', {bubbles: true}));\n"
      "  marked += document.querySelectorAll('#search-results b, #search-results script').length;\n"
      "  report('rows' + i, listed()); });\n"
      "report('marked', String(marked));\n",
      Exit);
  ASSERT_EQ(Exit, 0) << Dom;
  EXPECT_EQ(TextArea(Dom, "marked"), "0");
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Cases[I].Query);
    const std::string Rows = TextArea(Dom, "rows" + std::to_string(I));
    ASSERT_EQ(Rows.find('\n'), std::string::npos) << Rows;
    const std::size_t HrefAt = Rows.rfind(" | ");
    ASSERT_NE(HrefAt, std::string::npos) << Rows;
    EXPECT_EQ(Rows.substr(0, HrefAt), Cases[I].Shown);
    EXPECT_EQ(PercentDecoded(Rows.substr(HrefAt + 3)), Cases[I].Path + ".html");
  }
}

// "rgb(R, G, B)", as a browser gives a computed colour, of the colour
// after "Selector {Property: #" in Sheet.
std::string SheetColor(const std::string& Sheet, const std::string& Selector, const std::string& Property) {
  const std::size_t Rule = Sheet.find(Selector + " {");
  const std::size_t At = Rule == std::string::npos ? Rule : Sheet.find(Property + ": #", Rule);
  if (At == std::string::npos) return "(no " + Selector + " " + Property + ")";
  const std::string Hex = Sheet.substr(At + Property.size() + 3, 6);
  return "rgb(" + std::to_string(std::stoi(Hex.substr(0, 2), nullptr, 16)) + ", " +
         std::to_string(std::stoi(Hex.substr(2, 2), nullptr, 16)) + ", " +
         std::to_string(std::stoi(Hex.substr(4, 2), nullptr, 16)) + ")";
}

// Two fragments of two schemes in one page, each beside its own style
// sheet, one with prefixed classes: each block keeps its own colours,
// where plain classes would take the later sheet's for both.
TEST(BrowserReadsHtml, APrefixedFragmentBesideAPlainOneKeepsItsColours) {
  const std::string Chromium = !FindProgram("chromium").empty() ? FindProgram("chromium") : FindProgram("chromium-browser");
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const fs::path Source = Dir.Write("u.pas", "x := 1; { comment }\n");
  const TRunResult Sheet = RunExporter({"--print-style", "-n"});
  const TRunResult Block = RunExporter({"--fragment", "-n", Source.string()});
  const TRunResult DarkSheet = RunExporter({"--print-style", "-n", "--scheme", "dark", "--class-prefix", "dk"});
  const TRunResult DarkBlock = RunExporter({"--fragment", "-n", "--scheme", "dark", "--class-prefix", "dk", Source.string()});
  for (const TRunResult* Run : {&Sheet, &Block, &DarkSheet, &DarkBlock}) ASSERT_EQ(Run->Exit, 0) << Run->Err;
  const std::string Page = "<!DOCTYPE html>\n<html><head><style>\n" + Sheet.Out + DarkSheet.Out +
                           "</style></head><body>\n" + Block.Out + DarkBlock.Out +
                           ProbeScript("var looks = []; document.querySelectorAll('pre').forEach(function (pre) {\n"
                                       "  var c = pre.querySelector('span[class$=\"comment\"]');\n"
                                       "  looks.push(getComputedStyle(pre).backgroundColor + '/' + getComputedStyle(c).color); });\n"
                                       "report('looks', looks.join(' '));\n") +
                           "</body></html>\n";
  int Exit = 0;
  const std::string Dom = DumpDom(Chromium, Dir.Write("two.html", Page), Exit);
  ASSERT_EQ(Exit, 0) << Dom;
  const std::string Plain = SheetColor(Sheet.Out, ".default", "background") + "/" + SheetColor(Sheet.Out, ".comment", "color");
  const std::string Dark =
      SheetColor(DarkSheet.Out, ".dk-default", "background") + "/" + SheetColor(DarkSheet.Out, ".dk-comment", "color");
  ASSERT_NE(Plain, Dark);
  EXPECT_EQ(TextArea(Dom, "looks"), Plain + " " + Dark);
}

// The samples of one text in UTF-16 LE, UTF-16 BE and Windows-1251: the
// browser shows that text, in its characters, for each page.
struct TEncodedSample {
  const char* File;
  std::vector<std::string> Options;
};
const TEncodedSample EncodedSamples[] = {
    {"Cyrillic.utf16le.pas", {}},
    {"Cyrillic.utf16be.pas", {}},
    {"Cyrillic.cp1251.pas", {"--encoding", "cp1251"}},
};

// The sample's text as UTF-8 with LF line ends and no break at its end, as
// a reader gives it back.
std::string SampleText() {
  std::string Text;
  for (const char C : ReadBytes(fs::path(TW_TEST_DATA) / "encodings/Cyrillic.utf8.pas"))
    if (C != '\r') Text += C;
  if (!Text.empty() && Text.back() == '\n') Text.pop_back();
  return Text;
}

TEST(BrowserReadsHtml, SourcesInUtf16AndCp1251ShowTheirCharacters) {
  const std::string Chromium = !FindProgram("chromium").empty() ? FindProgram("chromium") : FindProgram("chromium-browser");
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  const std::string Expected = SampleText();
  ASSERT_NE(Expected.find("\xD0\x97\xD0\xB4\xD1\x80"), std::string::npos) << "the sample's Cyrillic";
  TTempFolder Dir;
  for (const TEncodedSample& Sample : EncodedSamples) {
    SCOPED_TRACE(Sample.File);
    const fs::path Html = Dir / (std::string(Sample.File) + ".html");
    std::vector<std::string> Args = Sample.Options;
    Args.insert(Args.end(), {"-o", Html.string(), (fs::path(TW_TEST_DATA) / "encodings" / Sample.File).string()});
    const TRunResult Run = RunExporter(Args);
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    int Exit = 0;
    const std::string Dom =
        DumpDom(Chromium, Dir.Write(std::string(Sample.File) + ".probe.html", ReadBytes(Html) + ProbeScript("")), Exit);
    ASSERT_EQ(Exit, 0) << Dom;
    EXPECT_EQ(TextArea(Dom, "selected"), Expected);
  }
}

// Converts In with LibreOffice into Dir, as Filter ("txt:Text", "html");
// returns the converted file's bytes.
std::string OfficeConvert(const std::string& Office, const TTempFolder& Dir, const fs::path& In, const std::string& Filter,
                          const std::string& Extension) {
  int Exit = 0;
  // A profile of its own, so that runs side by side do not wait on each other.
  const std::string Output = Shell(Quote(Office) + " -env:UserInstallation=" + Quote("file://" + (Dir / "profile").string()) +
                                       " --headless --convert-to " + Quote(Filter) + " --outdir " +
                                       Quote((Dir / "converted").string()) + " " + Quote(In.string()) + " 2>&1",
                                   Exit);
  const fs::path Out = Dir / "converted" / (In.stem().string() + Extension);
  if (Exit != 0 || !fs::exists(Out)) return "(conversion failed: " + Output + ")";
  std::string Text = ReadBytes(Out);
  if (Text.rfind("\xEF\xBB\xBF", 0) == 0) Text.erase(0, 3);
  return Text;
}

TEST(OfficeReadsRtf, CharactersOfUtf8AndWindows1252Sources) {
  const std::string Office = FindProgram("soffice");
  if (Office.empty()) GTEST_SKIP() << "soffice is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  struct {
    const char* Name;
    std::string Source;
  } const Cases[] = {
      {"utf8", "x := 'caf\xC3\xA9 \xE2\x82\xAC \xE2\x86\x92 \xF0\x9F\x98\x80'; { na\xC3\xAFve \xCE\xB1 }\n"},
      {"cp1252", "x := 'caf\xE9 \x80 \x84'; { na\xEFve }\n"},
  };
  // What the viewer shows for each, as UTF-8.
  const std::string Shown[] = {"x := 'caf\xC3\xA9 \xE2\x82\xAC \xE2\x86\x92 \xF0\x9F\x98\x80'; { na\xC3\xAFve \xCE\xB1 }\n",
                               "x := 'caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9E'; { na\xC3\xAFve }\n"};
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    SCOPED_TRACE(Cases[I].Name);
    const fs::path Source = Dir.Write(std::string(Cases[I].Name) + ".pas", Cases[I].Source);
    const fs::path Rtf = Dir / (std::string(Cases[I].Name) + ".rtf");
    const TRunResult Run = RunExporter({"-f", "rtf", "-o", Rtf.string(), Source.string()});
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    EXPECT_EQ(OfficeConvert(Office, Dir, Rtf, "txt:Text", ".txt"), Shown[I]);
  }
}

TEST(OfficeReadsRtf, SourcesInUtf16AndCp1251ShowTheirCharacters) {
  const std::string Office = FindProgram("soffice");
  if (Office.empty()) GTEST_SKIP() << "soffice is not installed (tests/readers.sh installs it)";
  const std::string Expected = SampleText() + "\n";
  TTempFolder Dir;
  for (const TEncodedSample& Sample : EncodedSamples) {
    SCOPED_TRACE(Sample.File);
    const fs::path Rtf = Dir / (std::string(Sample.File) + ".rtf");
    std::vector<std::string> Args = Sample.Options;
    Args.insert(Args.end(), {"-f", "rtf", "-o", Rtf.string(), (fs::path(TW_TEST_DATA) / "encodings" / Sample.File).string()});
    const TRunResult Run = RunExporter(Args);
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    EXPECT_EQ(OfficeConvert(Office, Dir, Rtf, "txt:Text", ".txt"), Expected);
  }
}

TEST(OfficeReadsRtf, BackgroundsNumbersAndFont) {
  const std::string Office = FindProgram("soffice");
  if (Office.empty()) GTEST_SKIP() << "soffice is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const fs::path Source = Dir.Write("bk.pas", "x := 1; { comment }\nend.\n");
  const fs::path Rtf = Dir / "bk.rtf";
  const TRunResult Run = RunExporter({"-f", "rtf", "--backgrounds", "-n", "--font", "Liberation Mono", "--font-size",
                                      "14", "-o", Rtf.string(), Source.string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  std::string Page = OfficeConvert(Office, Dir, Rtf, "html", ".html");
  for (char& C : Page) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  // The comment's background, the default comment one.
  EXPECT_NE(Page.find("#e9e9e0"), std::string::npos) << Page;
  EXPECT_NE(Page.find("liberation mono"), std::string::npos) << Page;
  EXPECT_NE(Page.find("14pt"), std::string::npos) << Page;
  EXPECT_EQ(OfficeConvert(Office, Dir, Rtf, "txt:Text", ".txt"), "1 x := 1; { comment }\n2 end.\n");
}

// Runs pdflatex on Tex in its folder; empty when it made a PDF without an
// error, else what went wrong.
std::string CompileLatex(const std::string& PdfLatex, const fs::path& Tex) {
  int Exit = 0;
  const std::string Output = Shell("cd " + Quote(Tex.parent_path().string()) + " && " + Quote(PdfLatex) +
                                       " -interaction=nonstopmode -halt-on-error " + Quote(Tex.filename().string()) +
                                       " </dev/null 2>&1",
                                   Exit);
  fs::path Pdf = Tex;
  Pdf.replace_extension(".pdf");
  if (Exit != 0 || !fs::exists(Pdf)) return "pdflatex failed on " + Tex.string() + ":\n" + Output;
  return {};
}

TEST(PdfLatexCompiles, EverySampleAndTheFragmentInADocument) {
  const std::string PdfLatex = FindProgram("pdflatex");
  if (PdfLatex.empty()) GTEST_SKIP() << "pdflatex is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  std::vector<fs::path> Sources;
  for (const auto& Entry : fs::directory_iterator(TW_TEST_DATA))
    if (Entry.path().extension() == ".pas") Sources.push_back(Entry.path());
  ASSERT_FALSE(Sources.empty());
  // Beyond the samples: characters the fonts lack, controls, and every byte.
  std::string Bytes;
  for (int B = 1; B < 256; ++B) Bytes += B == '\n' || B == '\r' ? ' ' : static_cast<char>(B);
  Sources.push_back(Dir.Write("exotic.pas", "{ \xCE\xB1\xCE\xB2 \xF0\x9F\x98\x80 \xC2\x85 \xE2\x82\xAC }\n'\x1b\x01\t%#$&~^_\\'\n"));
  Sources.push_back(Dir.Write("allbytes.pas", "{ " + Bytes + " }\n'" + Bytes + "'\n" + Bytes + "\n"));
  for (const fs::path& Source : Sources) {
    SCOPED_TRACE(Source.string());
    const fs::path Tex = Dir / (Source.stem().string() + ".tex");
    const TRunResult Run = RunExporter({"-f", "latex", "-o", Tex.string(), Source.string()});
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    EXPECT_EQ(CompileLatex(PdfLatex, Tex), "");
  }
  // Every line marked, every byte in a marked line's box, and an excerpt.
  for (const fs::path& Source : {Sources.front(), Sources[Sources.size() - 2], Sources.back()}) {
    SCOPED_TRACE(Source.string() + " marked");
    const fs::path Tex = Dir / (Source.stem().string() + ".marked.tex");
    const TRunResult Run =
        RunExporter({"-f", "latex", "--lines", "2:", "--mark-lines", "1-1000", "-o", Tex.string(), Source.string()});
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    EXPECT_EQ(CompileLatex(PdfLatex, Tex), "");
  }
  // The fragment in a document of the reader's own.
  const TRunResult Fragment = RunExporter({"-f", "latex", "--fragment", Sources.front().string()});
  ASSERT_EQ(Fragment.Exit, 0) << Fragment.Err;
  const fs::path Tex = Dir.Write("mine.tex", "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n\\usepackage{fancyvrb}\n"
                                             "\\usepackage{xcolor}\n\\begin{document}\nSome text.\n" +
                                                 Fragment.Out + "More text.\n\\end{document}\n");
  EXPECT_EQ(CompileLatex(PdfLatex, Tex), "");
}

// The fonts of a compiled LaTeX document: outlines all (no Type 3 bitmap
// font), embedded, and a bold face exactly when a style is bold.
TEST(PdfLatexCompiles, InOutlineFontsWithABoldFaceForBoldStyles) {
  const std::string PdfLatex = FindProgram("pdflatex");
  const std::string PdfFonts = FindProgram("pdffonts");
  if (PdfLatex.empty() || PdfFonts.empty())
    GTEST_SKIP() << "pdflatex or pdffonts is not installed (tests/readers.sh installs them)";
  TTempFolder Dir;
  const fs::path Source = Dir.Write("u.pas", "unit U; { caf\xC3\xA9 \xE2\x82\xAC }\ninterface\nconst S = 'x';\nend.\n");
  const fs::path NoBold = Dir.Write("nobold.ini", "[Styles]\nresBold=0\nasmBold=0\ncomBold=0\nstrBold=0\nnumBold=0\n"
                                                  "symBold=0\nPreBold=0\n");
  struct {
    const char* Name;
    std::vector<std::string> Args;
    bool Bold;
  } const Cases[] = {{"bold", {}, true}, {"plain", {"--settings", NoBold.string()}, false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const fs::path Tex = Dir / (std::string(Case.Name) + ".tex");
    std::vector<std::string> Args = Case.Args;
    Args.insert(Args.end(), {"-f", "latex", "-o", Tex.string(), Source.string()});
    const TRunResult Run = RunExporter(Args);
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    ASSERT_EQ(CompileLatex(PdfLatex, Tex), "");
    int Exit = 0;
    fs::path Pdf = Tex;
    const std::string Fonts = Shell(Quote(PdfFonts) + " " + Quote(Pdf.replace_extension(".pdf").string()), Exit);
    ASSERT_EQ(Exit, 0) << Fonts;
    // After the two heading lines, one line a font: name, type, encoding, emb ...
    std::istringstream Lines(Fonts);
    std::string Line;
    std::getline(Lines, Line);
    std::getline(Lines, Line);
    int Count = 0;
    bool BoldFace = false;
    while (std::getline(Lines, Line)) {
      ++Count;
      EXPECT_EQ(Line.find("Type 3"), std::string::npos) << Fonts;
      EXPECT_NE(Line.find(" Type 1 "), std::string::npos) << Line;
      EXPECT_NE(Line.find(" yes "), std::string::npos) << "not embedded: " << Line;
      BoldFace = BoldFace || Line.find("Bold") != std::string::npos;
    }
    EXPECT_GT(Count, 0) << Fonts;
    EXPECT_EQ(BoldFace, Case.Bold) << Fonts;
  }
}

// A tags file of a tree read by Vim, started from a folder of its own:
// each :tag lands on the declaration's line of the right file.
TEST(VimReadsTags, TagJumpsLandOnTheDeclarations) {
  const std::string Vim = FindProgram("vim");
  if (Vim.empty()) GTEST_SKIP() << "vim is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  Dir.Write("src/lib/Lists.pas", "unit Lists;\ninterface\ntype\n  TStringList = class;\n  TStrings = class\n  end;\n"
                                 "  TStringList = class(TStrings)\n    procedure Sort; virtual;\n  end;\n"
                                 "implementation\nprocedure TStringList.Sort;\nbegin\nend;\nend.\n");
  Dir.Write("src/old/Legacy.pas", "unit Legacy;\ninterface\ntype\n  TStringList = object\n  end;\nimplementation\nend.\n");
  fs::create_directories(Dir / "work");
  const TRunResult Run = RunExporter({"-f", "tags", "-o", (Dir / "tags").string(), (Dir / "src").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;

  struct TCase {
    const char* Tag;
    const char* File;
    int Line;
  };
  const TCase Cases[] = {
      {"TStringList", "src/lib/Lists.pas", 7},  // the class, not its forward declaration nor the object
      {"TStrings", "src/lib/Lists.pas", 5},
      {"Sort", "src/lib/Lists.pas", 8},         // the declaration before the body
      {"Legacy", "src/old/Legacy.pas", 1},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Tag);
    const fs::path Result = Dir / "work" / "result";
    fs::remove(Result);
    int Exit = 0;
    Shell("cd " + Quote((Dir / "work").string()) + " && " + Quote(Vim) +
              " -es -N -u NONE -i NONE -c 'set tags=../tags' -c " + Quote(std::string("tag ") + Case.Tag) +
              " -c 'call writefile([expand(\"%:p\"), line(\".\")], \"result\")' -c 'qa!' </dev/null 2>&1",
          Exit);
    const std::string Written = ReadBytes(Result.string());
    EXPECT_EQ(Written, fs::weakly_canonical(Dir / Case.File).string() + "\n" + std::to_string(Case.Line) + "\n");
  }
}

} // namespace

namespace {

// Text lines with their runs of blanks made one and the ends trimmed.
std::string Squeezed(const std::string& Line) {
  std::string Out;
  for (const char C : Line) {
    const bool Blank = C == ' ' || C == '\t' || C == '\f' || C == '\r';
    if (Blank && (Out.empty() || Out.back() == ' ')) continue;
    Out += Blank ? ' ' : C;
  }
  while (!Out.empty() && Out.back() == ' ') Out.pop_back();
  return Out;
}

std::vector<std::string> SqueezedLines(const std::string& Text, bool DropHeaders) {
  std::vector<std::string> Lines;
  std::size_t At = 0;
  const std::regex Header("^\\S+ page [0-9]+ of [0-9]+$");
  while (At <= Text.size()) {
    const std::size_t End = std::min(Text.find('\n', At), Text.size());
    const std::string Line = Squeezed(Text.substr(At, End - At));
    if (!Line.empty() && !(DropHeaders && std::regex_match(Line, Header))) Lines.push_back(Line);
    At = End + 1;
  }
  return Lines;
}

// The colour at (X, Y) of a binary PPM image.
std::array<int, 3> PixelOf(const std::string& Ppm, int X, int Y) {
  std::istringstream In(Ppm);
  std::string Magic;
  int Width = 0, Height = 0, Max = 0;
  In >> Magic >> Width >> Height >> Max;
  In.get();
  const std::size_t Start = static_cast<std::size_t>(In.tellg());
  const std::size_t At = Start + 3 * (static_cast<std::size_t>(Y) * Width + X);
  if (Magic != "P6" || X >= Width || Y >= Height || At + 3 > Ppm.size()) return {-1, -1, -1};
  return {static_cast<unsigned char>(Ppm[At]), static_cast<unsigned char>(Ppm[At + 1]),
          static_cast<unsigned char>(Ppm[At + 2])};
}

} // namespace

// A PDF read back by poppler: its text is the source's (blanks aside: a
// reader lays words out by their places), its fonts are embedded TrueType,
// and a page drawn shows the comment's background where the comment is.
TEST(PopplerReadsPdf, TextFontsAndTheCommentsBackground) {
  const std::string PdfToText = FindProgram("pdftotext");
  const std::string PdfFonts = FindProgram("pdffonts");
  const std::string PdfToPpm = FindProgram("pdftoppm");
  if (PdfToText.empty() || PdfFonts.empty() || PdfToPpm.empty())
    GTEST_SKIP() << "poppler-utils is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const std::vector<fs::path> Sources = {
      fs::path(TW_TEST_DATA) / "Shapes.pas", fs::path(TW_TEST_DATA) / "AsmDemo.pas",
      Dir.Write("Text.pas", "{ caf\xC3\xA9, \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 }\nconst S = '\xE2\x82\xAC';\n" +
                                std::string(300, 'x') + "\n")};
  for (const fs::path& Source : Sources) {
    SCOPED_TRACE(Source.string());
    const fs::path Pdf = Dir / (Source.stem().string() + ".pdf");
    const TRunResult Run = RunExporter({"-f", "pdf", "-o", Pdf.string(), Source.string()});
    ASSERT_EQ(Run.Exit, 0) << Run.Err;
    int Exit = 0;
    const std::string Text = Shell(Quote(PdfToText) + " -layout " + Quote(Pdf.string()) + " -", Exit);
    ASSERT_EQ(Exit, 0);
    std::vector<std::string> Expected = SqueezedLines(ReadFileText(Source.string(), TFileKinds::RegularOnly, 1 << 20), false);
    std::vector<std::string> Read = SqueezedLines(Text, true);
    // A line wider than the page comes back in the rows it was cut into.
    if (Source.stem() == "Text") {
      ASSERT_GE(Read.size(), 3u);
      std::string Joined;
      while (Read.size() > 2) {
        Joined = Read.back() + Joined;
        Read.pop_back();
      }
      Read.push_back(Joined);
    }
    EXPECT_EQ(Read, Expected);

    const std::string Fonts = Shell(Quote(PdfFonts) + ' ' + Quote(Pdf.string()), Exit);
    ASSERT_EQ(Exit, 0);
    const std::vector<std::string> Rows = SqueezedLines(Fonts, false);
    ASSERT_GE(Rows.size(), 3u) << Fonts;
    for (std::size_t R = 2; R < Rows.size(); ++R) {
      EXPECT_NE(Rows[R].find("CID TrueType Identity-H yes"), std::string::npos) << Rows[R];
      EXPECT_EQ(Rows[R].find("Type 3"), std::string::npos) << Rows[R];
    }
  }
  // Shapes.pas, line 3 (the third row below the header's two): "// Geometry"
  // in the comment's background, its third cell a blank; "unit Shapes;" on
  // the paper. Points are pixels at 72 dpi.
  int Exit = 0;
  const std::string Page = Shell(Quote(PdfToPpm) + " -r 72 -f 1 -l 1 " + Quote((Dir / "Shapes.pdf").string()), Exit);
  ASSERT_EQ(Exit, 0);
  const double Margin = 42.52, Cell = 9 * 0.6, Row = 9 * 1.2;
  const auto At = [&](int Line, int Column) {
    return PixelOf(Page, static_cast<int>(Margin + (Column + 0.5) * Cell),
                   static_cast<int>(Margin + (2 + Line + 0.5) * Row));
  };
  const TColor Back = DefaultStyles()[siCom].BkColor;
  const std::array<int, 3> Comment{static_cast<int>(Back & 0xFF), static_cast<int>((Back >> 8) & 0xFF),
                                   static_cast<int>((Back >> 16) & 0xFF)};
  EXPECT_EQ(At(2, 2), Comment);
  EXPECT_EQ(At(0, 4), (std::array<int, 3>{255, 255, 255}));
}

namespace {

std::array<int, 3> RgbOf(TColor Color) {
  return {static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF), static_cast<int>((Color >> 16) & 0xFF)};
}

} // namespace

// An excerpt's pages read back as its lines with their own numbers, and a
// marked row is drawn in the mark's colour past its text, an unmarked one
// on the paper.
TEST(PopplerReadsPdf, AnExcerptsLinesAndItsMarkedRow) {
  const std::string PdfToText = FindProgram("pdftotext");
  const std::string PdfToPpm = FindProgram("pdftoppm");
  if (PdfToText.empty() || PdfToPpm.empty()) GTEST_SKIP() << "poppler-utils is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const fs::path Source = Dir.Write("Ex.pas", "{ one\ntwo\nthree }\nx := 4;\ny := 5;\n");
  const fs::path Pdf = Dir / "Ex.pdf";
  const TRunResult Run =
      RunExporter({"-f", "pdf", "-n", "--lines", "2:3", "--lines", "5", "--mark-lines", "3", "-o", Pdf.string(), Source.string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  int Exit = 0;
  const std::string Text = Shell(Quote(PdfToText) + " -layout " + Quote(Pdf.string()) + " -", Exit);
  ASSERT_EQ(Exit, 0);
  EXPECT_EQ(SqueezedLines(Text, true), (std::vector<std::string>{"2 two", "3 three }", "5 y := 5;"}));
  const std::string Page = Shell(Quote(PdfToPpm) + " -r 72 -f 1 -l 1 " + Quote(Pdf.string()), Exit);
  ASSERT_EQ(Exit, 0);
  const double Margin = 42.52, Cell = 9 * 0.6, Row = 9 * 1.2;
  // Column 20 of the text, past every line's end, after a gutter of two cells.
  const auto At = [&](int Shown) {
    return PixelOf(Page, static_cast<int>(Margin + (2 + 20 + 0.5) * Cell), static_cast<int>(Margin + (2 + Shown + 0.5) * Row));
  };
  EXPECT_EQ(At(0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(At(1), RgbOf(LineMarkColor(DefaultStyles())));
  EXPECT_EQ(At(2), (std::array<int, 3>{255, 255, 255}));
}

// A marked paragraph is shaded in the mark's colour, the others are not.
TEST(OfficeReadsRtf, MarkedLinesAreShadedParagraphs) {
  const std::string Office = FindProgram("soffice");
  if (Office.empty()) GTEST_SKIP() << "soffice is not installed (tests/readers.sh installs it)";
  TTempFolder Dir;
  const fs::path Source = Dir.Write("mk.pas", "first := 1;\n{ marked }\nend.\n");
  const fs::path Rtf = Dir / "mk.rtf";
  const TRunResult Run = RunExporter({"-f", "rtf", "-n", "--mark-lines", "2", "-o", Rtf.string(), Source.string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  std::string Page = OfficeConvert(Office, Dir, Rtf, "html", ".html");
  for (char& C : Page) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  std::string Mark = ColorToHtml(LineMarkColor(DefaultStyles()));
  for (char& C : Mark) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  const std::size_t Shaded = Page.find(Mark);
  ASSERT_NE(Shaded, std::string::npos) << Page;
  EXPECT_EQ(Page.find(Mark, Shaded + 1), std::string::npos) << "one paragraph only: " << Page;
  EXPECT_LT(Shaded, Page.find("marked"));
  EXPECT_GT(Shaded, Page.find("first"));
  EXPECT_EQ(OfficeConvert(Office, Dir, Rtf, "txt:Text", ".txt"), "1 first := 1;\n2 { marked }\n3 end.\n");
}
