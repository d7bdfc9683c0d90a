// The bash completion of tintwell-export offers what the program takes: a
// list kept by hand beside the program must not drift from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>

#include "files/Names.h"
#include "styles/ColorSchemes.h"
#include "tests/cli/cli_test_support.h"
#include "tokenizer/SourceEncoding.h"

namespace {

// The words bash would offer after Words, the last of them being completed.
std::string Offered(const std::string& Words, int Current) {
  // bash-completion turns extglob on for the scripts it loads.
  const std::string Script = "shopt -s extglob; source '" TW_COMPLETION "'; COMP_WORDS=(" + Words +
                             "); COMP_CWORD=" + std::to_string(Current) +
                             "; _tintwell_export; echo \"${COMPREPLY[*]}\"";
  std::string Command = "bash -c '";
  for (const char C : Script) Command += C == '\'' ? std::string("'\\''") : std::string(1, C);
  Command += "' 2>&1";
  std::string Text;
  if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
    char Buffer[256];
    for (std::size_t N; (N = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;) Text.append(Buffer, N);
    ::pclose(Pipe);
  }
  if (!Text.empty() && Text.back() == '\n') Text.pop_back();
  return Text;
}

// The names after -f, as the program lists them for a format it does not
// know: "html rtf ... pdf".
std::string FormatsTheProgramTakes() {
  const TRunResult Run = RunExporter({"-f", "odt", "x.pas"});
  const std::size_t From = Run.Err.find("(use "), To = Run.Err.find(')', From);
  if (From == std::string::npos || To == std::string::npos) return "no list in: " + Run.Err;
  std::istringstream Words(Run.Err.substr(From + 5, To - From - 5));
  std::string Names;
  for (std::string Word; Words >> Word;) {
    if (Word == "or") continue;
    if (Word.back() == ',') Word.pop_back();
    Names += (Names.empty() ? "" : " ") + Word;
  }
  return Names;
}

TEST(ExportCompletion, OffersTheSchemesFormatsEncodingsAndOptionsTheProgramTakes) {
  std::string Keys;
  for (const TColorScheme& Scheme : ColorSchemes()) Keys += (Keys.empty() ? "" : " ") + std::string(Scheme.Key);
  EXPECT_EQ(Offered("tintwell-export --scheme ''", 2), Keys);
  EXPECT_EQ(Offered("tintwell-export -f ''", 2), FormatsTheProgramTakes());
  EXPECT_EQ(Offered("tintwell-export --syntax ''", 2), "classic modern");
  std::string Encodings;
  for (const TSourceEncoding& Encoding : SourceEncodings())
    Encodings += (Encodings.empty() ? "" : " ") + std::string(Encoding.Key);
  EXPECT_EQ(Offered("tintwell-export --encoding ''", 2), Encodings);
  EXPECT_EQ(Offered("tintwell-export --sch", 1), "--scheme");
  EXPECT_EQ(Offered("tintwell-export --se", 1), "--settings");
}

// A file to convert is offered by every extension a folder walk takes, in
// either letter case, and no other file is.
TEST(ExportCompletion, OffersTheSourcesAndFormsAFolderWalkTakes) {
  TTempFolder Dir;
  std::vector<std::string> Wanted;
  const auto Add = [&](std::span<const std::string_view> Extensions) {
    for (const std::string_view Extension : Extensions) {
      std::string Upper(Extension);
      for (char& C : Upper) C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
      for (const std::string& Name : {"a" + std::string(Extension), "B" + Upper}) {
        Dir.Write(Name, "x");
        Wanted.push_back((Dir / Name).string());
      }
    }
  };
  Add(PascalSourceExtensions());
  Add(FormExtensions());
  for (const char* Other : {"c.txt", "d.pas.bak", "e.res"}) Dir.Write(Other, "x");
  std::string Offers = Offered("tintwell-export '" + Dir.Path().string() + "/'", 1);
  std::vector<std::string> Got;
  for (std::size_t At = 0; At < Offers.size();) {
    const std::size_t End = std::min(Offers.find(' ', At), Offers.size());
    Got.push_back(Offers.substr(At, End - At));
    At = End + 1;
  }
  std::sort(Got.begin(), Got.end());
  std::sort(Wanted.begin(), Wanted.end());
  EXPECT_EQ(Got, Wanted);
}

// Every option the help text names is offered, so that an option added to the
// program and its help cannot be forgotten here.
TEST(ExportCompletion, OffersEveryOptionOfTheHelp) {
  const TRunResult Help = RunExporter({"--help"});
  ASSERT_EQ(Help.Exit, 0);
  std::string All = " " + Offered("tintwell-export -", 1) + " ";
  std::size_t Named = 0;
  for (std::size_t At = Help.Out.find(" -"); At != std::string::npos; At = Help.Out.find(" -", At + 1)) {
    std::size_t End = At + 2;
    while (End < Help.Out.size() && (std::isalnum(static_cast<unsigned char>(Help.Out[End])) || Help.Out[End] == '-'))
      ++End;
    const std::string Option = Help.Out.substr(At + 1, End - At - 1);
    if (Option.size() < 2 || Option == "--" || !std::isalpha(static_cast<unsigned char>(Option.back()))) continue;
    ++Named;
    EXPECT_NE(All.find(" " + Option + " "), std::string::npos) << Option;
  }
  EXPECT_GT(Named, 20u) << "the help text names the options";
}

} // namespace
