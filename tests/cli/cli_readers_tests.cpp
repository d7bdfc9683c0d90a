// Exported files read back by the programs people read them with: a
// browser for HTML. Each test skips when its reader is not installed
// (tests/readers.sh installs them).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>
#include <sys/wait.h>
#include <string>

#include "tests/cli/CliTestSupport.h"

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
  TTempDir Dir;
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
  Dir.Write("probe.html", Page);
  int Exit = 0;
  const std::string Dom = Shell(Quote(Chromium) + " --headless --no-sandbox --disable-gpu --dump-dom " +
                                    Quote("file://" + (Dir / "probe.html").string()) + " 2>/dev/null",
                                Exit);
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
// names survive parsing in place (misnested markup would be moved), the
// numbers show, and a selection of the block is the source text alone.
TEST(BrowserReadsHtml, SitePageKeepsItsLinksAndLeavesNumbersOutOfTheSelection) {
  const std::string Chromium = !FindProgram("chromium").empty() ? FindProgram("chromium") : FindProgram("chromium-browser");
  if (Chromium.empty()) GTEST_SKIP() << "chromium is not installed (tests/readers.sh installs it)";
  TTempDir Dir;
  const fs::path Tree = fs::path(TW_TEST_DATA) / "site";
  const TRunResult Run = RunExporter({"-q", "--site", (Dir / "www").string(), Tree.string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;

  std::string Page = ReadBytes(Dir / "www/app/Main.dpr.html");
  Page += ProbeScript(
      "var refs = []; document.querySelectorAll('pre a.ref').forEach(function (a) {\n"
      "  refs.push(a.textContent + '>' + a.getAttribute('href')); });\n"
      "report('refs', refs.join(' '));\n"
      "report('number', getComputedStyle(document.getElementById('L12'), '::before').content);\n");
  Dir.Write("www/app/probe.html", Page);
  int Exit = 0;
  const std::string Dom = Shell(Quote(Chromium) + " --headless --no-sandbox --disable-gpu --dump-dom " +
                                    Quote("file://" + (Dir / "www/app/probe.html").string()) + " 2>/dev/null",
                                Exit);
  ASSERT_EQ(Exit, 0) << Dom;
  std::string Expected;
  for (const char C : ReadBytes(Tree / "app/Main.dpr"))
    if (C != '\r') Expected += C;
  if (!Expected.empty() && Expected.back() == '\n') Expected.pop_back();
  EXPECT_EQ(TextArea(Dom, "selected"), Expected);
  EXPECT_EQ(TextArea(Dom, "refs"),
            "Forms>Forms.pas.html Shared.Utils>../lib/Shared.Utils.pas.html Twin>sub/Twin.pas.html "
            "app defs.inc>app%20defs.inc.html common.inc>../inc/common.inc.html");
  EXPECT_EQ(TextArea(Dom, "number"), "\"12\"");
}

} // namespace
