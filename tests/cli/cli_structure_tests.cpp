// tintwell-export -f tags and -f outline: one output for a whole tree, or
// one per source with -d, naming the sources relative to where the output
// lies.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const ListsUnit = R"(unit Lists;
interface
type
  TStrings = class
  end;
  TStringList = class(TStrings)
  private
    FCount: Integer;
  public
    procedure Sort; virtual;
    property Count: Integer read FCount;
  end;
implementation
procedure TStringList.Sort;
var
  I: Integer;
begin
end;
end.
)";

const char* const LegacyUnit = R"(unit Legacy;
interface
type
  TStringList = object
  end;
  TColor = (clRed, clBlue);
const
  MaxItems = 10;
implementation
end.
)";

// Creates the missing folders first, since ofstream does not. Binary mode keeps the bytes as
// given, and the temporary stream is closed at the end of the statement, so the text is written
// out before an exporter run starts.
void WriteFile(const fs::path& Path, const std::string& Text) {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Text;
}

// The lines of Text that do not start with "!_TAG_".
std::vector<std::string> TagLines(const std::string& Text) {
  std::vector<std::string> Lines;
  std::size_t Pos = 0;
  while (Pos < Text.size()) {
    const std::size_t End = Text.find('\n', Pos);
    const std::string Line = Text.substr(Pos, End - Pos);
    if (Line.rfind("!_TAG_", 0) != 0) Lines.push_back(Line);
    // npos + 1 wraps to 0 and would start the scan over, so a last line without a newline has to
    // leave here. A text that ends in a newline leaves by the loop condition instead and adds no
    // empty line.
    if (End == std::string::npos) break;
    Pos = End + 1;
  }
  return Lines;
}

// googletest builds a new fixture for each test, so a test starts from freshly written sources and
// may add files below tree without disturbing the others.
class StructureExportTest : public testing::Test {
protected:
  void SetUp() override {
    WriteFile(Temp.Path() / "tree" / "lib" / "Lists.pas", ListsUnit);
    WriteFile(Temp.Path() / "tree" / "old" / "Legacy.pas", LegacyUnit);
  }
  TTempFolder Temp;
};

// The tags file lies in out, so a source is reached by one step up and then down into tree. The
// list is compared as a whole: an extra, missing or misplaced tag fails the test.
TEST_F(StructureExportTest, TagsOfATreeNameFilesFromTheTagsFile) {
  const fs::path Tags = Temp.Path() / "out" / "tags";
  fs::create_directories(Tags.parent_path());
  const TRunResult Run = RunExporter({"-f", "tags", "-o", Tags.string(), (Temp.Path() / "tree").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  const std::string Text = ReadBytes(Tags.string());
  // With position 0, rfind can match at the very start alone, which makes this a prefix test. The
  // two patterns after it begin with a newline to tie them to the start of a line.
  EXPECT_EQ(Text.rfind("!_TAG_FILE_FORMAT\t2\t", 0), 0u);
  EXPECT_NE(Text.find("\n!_TAG_FILE_SORTED\t1\t"), std::string::npos);
  EXPECT_NE(Text.find("\n!_TAG_KIND_DESCRIPTION!Pascal\tc,class\t/classes/\n"), std::string::npos);

  const std::vector<std::string> Lines = TagLines(Text);
  const std::vector<std::string> Expected = {
      "Count\t../tree/lib/Lists.pas\t11;\"\tp\tline:11\tclass:TStringList\taccess:public",
      "FCount\t../tree/lib/Lists.pas\t8;\"\tF\tline:8\tclass:TStringList\taccess:private",
      "Legacy\t../tree/old/Legacy.pas\t1;\"\tu\tline:1",
      "Lists\t../tree/lib/Lists.pas\t1;\"\tu\tline:1",
      "MaxItems\t../tree/old/Legacy.pas\t8;\"\tk\tline:8",
      "Sort\t../tree/lib/Lists.pas\t10;\"\tm\tline:10\tclass:TStringList\taccess:public",
      "Sort\t../tree/lib/Lists.pas\t14;\"\tf\tline:14\tclass:TStringList\tfile:",
      "TColor\t../tree/old/Legacy.pas\t6;\"\tn\tline:6",
      // The class before the old-style object of the same name.
      "TStringList\t../tree/lib/Lists.pas\t6;\"\tc\tline:6\tinherits:TStrings",
      "TStringList\t../tree/old/Legacy.pas\t4;\"\to\tline:4",
      "TStrings\t../tree/lib/Lists.pas\t4;\"\tc\tline:4",
      "clBlue\t../tree/old/Legacy.pas\t6;\"\te\tline:6\tenum:TColor",
      "clRed\t../tree/old/Legacy.pas\t6;\"\te\tline:6\tenum:TColor",
  };
  EXPECT_EQ(Lines, Expected);
}

TEST_F(StructureExportTest, TagsOnStandardOutputNameFilesFromTheCurrentFolder) {
  TRunOptions Options;
  // The arguments are relative to this folder, and so are the names expected in the tags, which
  // therefore have no leading "../".
  Options.WorkDir = Temp.Path() / "tree";
  const TRunResult Run = RunExporter({"-f", "tags", "lib", "old/Legacy.pas"}, Options);
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  const std::vector<std::string> Lines = TagLines(Run.Out);
  ASSERT_FALSE(Lines.empty());
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "TStrings\tlib/Lists.pas\t4;\"\tc\tline:4"), Lines.end());
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Legacy\told/Legacy.pas\t1;\"\tu\tline:1"), Lines.end());
  // Sorted by name in byte order, as readers search them.
  std::vector<std::string> Names;
  // The name is the part before the first tab. Equal neighbours, such as the two Sort tags, still
  // count as sorted.
  for (const std::string& Line : Lines) Names.push_back(Line.substr(0, Line.find('\t')));
  EXPECT_TRUE(std::is_sorted(Names.begin(), Names.end()));
}

TEST_F(StructureExportTest, EachSourceGetsItsOwnFileWithD) {
  const fs::path Out = Temp.Path() / "out";
  const TRunResult Run = RunExporter({"-f", "tags", "-d", Out.string(), (Temp.Path() / "tree").string()});
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  // The folders below tree are repeated below out. This exact listing has to be checked before the
  // outline run, which adds its own files to the same folder.
  EXPECT_EQ(FilesBelow(Out), (std::vector<std::string>{"lib/Lists.tags", "old/Legacy.tags"}));
  const std::vector<std::string> Lines = TagLines(ReadBytes((Out / "lib" / "Lists.tags").string()));
  ASSERT_FALSE(Lines.empty());
  // The tags file is now two folders deep, in out/lib, so the way back to the source needs two
  // steps up.
  EXPECT_NE(Lines[0].find("\t../../tree/lib/Lists.pas\t"), std::string::npos) << Lines[0];

  const TRunResult Outline = RunExporter({"-f", "outline", "-d", Out.string(), (Temp.Path() / "tree").string()});
  ASSERT_EQ(Outline.Exit, 0) << Outline.Err;
  EXPECT_TRUE(fs::exists(Out / "lib" / "Lists.outline.json"));
}

// One missing source makes the exit code 1 but does not stop the export of the tree beside it. The
// second run names the missing source alone, and the text kept in Written shows that the earlier
// tags file was left untouched.
TEST_F(StructureExportTest, AnUnreadableSourceIsReportedAndTheRestWritten) {
  const fs::path Tags = Temp.Path() / "tags";
  const fs::path Missing = Temp.Path() / "missing.pas";
  const TRunResult Run =
      RunExporter({"-f", "tags", "-o", Tags.string(), Missing.string(), (Temp.Path() / "tree").string()});
  EXPECT_EQ(Run.Exit, 1);
  EXPECT_NE(Run.Err.find(Missing.string() + ": "), std::string::npos) << Run.Err;
  const std::string Written = ReadBytes(Tags.string());
  EXPECT_NE(Written.find("\nTStrings\t"), std::string::npos);

  // With nothing readable, the tags file of the run before stays.
  const TRunResult None = RunExporter({"-f", "tags", "-o", Tags.string(), Missing.string()});
  EXPECT_EQ(None.Exit, 1);
  EXPECT_NE(None.Err.find(Missing.string() + ": "), std::string::npos) << None.Err;
  EXPECT_EQ(ReadBytes(Tags.string()), Written);
}

// Each case must end with exit code 2 and a message holding the given text. In the first case the
// output is not named as an input itself but lies inside the tree that is, so the clash shows only
// once the folder's files are known.
TEST_F(StructureExportTest, UsageErrors) {
  const std::string Tree = (Temp.Path() / "tree").string();
  const std::string Source = (Temp.Path() / "tree" / "lib" / "Lists.pas").string();
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  };
  const TCase Cases[] = {
      {{"-f", "tags", "-o", Source, Tree}, "is one of the inputs"},
      {{"-f", "outline", "--title", "X", Source}, "--title"},
      {{"-f", "tags", "-n", Source}, "does not apply to -f tags"},
  };
  for (const TCase& Case : Cases) {
    const TRunResult Run = RunExporter(Case.Args);
    EXPECT_EQ(Run.Exit, 2) << Case.Message;
    EXPECT_NE(Run.Err.find(Case.Message), std::string::npos) << Run.Err;
  }
  // The first case named this source as its output, so its content must have survived the refusal.
  EXPECT_EQ(ReadBytes(Source), ListsUnit);
}

// A source in UTF-16 or a code page is read decoded, as the other formats
// read it: the same declarations at the same lines.
TEST(StructureExport, ReadsEverySourceEncoding) {
  const fs::path Folder = fs::path(TW_TEST_DATA) / "encodings";
  // Returns the tags with the path cut out, since the compared files differ in name. A line
  // holding Greeting, a path and the address 6 keeps its first field and continues from the second
  // tab on. A line with fewer than two tabs would make substr throw.
  auto Declarations = [&](const std::string& File, const std::vector<std::string>& More) {
    std::vector<std::string> Args = {"-f", "tags"};
    Args.insert(Args.end(), More.begin(), More.end());
    Args.push_back((Folder / File).string());
    const TRunResult Run = RunExporter(Args);
    // EXPECT rather than ASSERT, because googletest's fatal assertions return without a value and
    // cannot be used in a lambda that returns one.
    EXPECT_EQ(Run.Exit, 0) << File << ": " << Run.Err;
    std::vector<std::string> Lines;
    for (const std::string& Line : TagLines(Run.Out)) {
      const std::size_t Tab = Line.find('\t'), Next = Line.find('\t', Tab + 1);
      Lines.push_back(Line.substr(0, Tab) + Line.substr(Next));
    }
    return Lines;
  };
  const std::vector<std::string> Expected = Declarations("Cyrillic.utf8.pas", {});
  EXPECT_EQ(Expected, (std::vector<std::string>{"Greeting\t6;\"\tk\tline:6", "Privet\t1;\"\tu\tline:1",
                                                "Sign\t7;\"\tk\tline:7"}));
  EXPECT_EQ(Declarations("Cyrillic.utf16le.pas", {}), Expected);
  EXPECT_EQ(Declarations("Cyrillic.utf16be.pas", {}), Expected);
  EXPECT_EQ(Declarations("Cyrillic.cp1251.pas", {"--encoding", "cp1251"}), Expected);
}

// Just enough of JSON to tell a well-formed document from a broken one.
class TJsonCheck {
public:
  explicit TJsonCheck(const std::string& Text) : FText(Text) {}
  bool Valid() {
    Blank();
    if (!Value()) return false;
    Blank();
    // Anything left after the first value, such as a second document, makes the text invalid.
    return FPos == FText.size();
  }

private:
  bool Value() {
    Blank();
    if (FPos >= FText.size()) return false;
    const char C = FText[FPos];
    if (C == '{') return Sequence('}', true);
    if (C == '[') return Sequence(']', false);
    if (C == '"') return String();
    const std::size_t Start = FPos;
    while (FPos < FText.size() && (std::isdigit(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '-')) ++FPos;
    for (const char* Word : {"true", "false", "null"})
      if (FText.compare(FPos, std::strlen(Word), Word) == 0) FPos += std::strlen(Word);
    // No progress means no value was found. This is what rejects "[1,]": after the comma Value
    // stands on the closing bracket and consumes nothing. Fractions are not read either, so 1.5
    // stops at the point and fails in the caller.
    return FPos > Start;
  }
  bool Sequence(char Close, bool Members) {
    ++FPos;
    Blank();
    // An empty object or array may close only here, before the first member; after a comma another
    // member is required.
    if (FPos < FText.size() && FText[FPos] == Close) return ++FPos, true;
    for (;;) {
      Blank();
      if (Members) {
        if (!String()) return false;
        Blank();
        if (FPos >= FText.size() || FText[FPos++] != ':') return false;
      }
      if (!Value()) return false;
      Blank();
      if (FPos >= FText.size()) return false;
      const char C = FText[FPos++];
      if (C == Close) return true;
      if (C != ',') return false;
    }
  }
  bool String() {
    if (FPos >= FText.size() || FText[FPos] != '"') return false;
    for (++FPos; FPos < FText.size(); ++FPos) {
      // JSON forbids raw control characters in strings. The cast is needed where char is signed,
      // as UTF-8 bytes such as 0xC3 would otherwise be negative and be refused.
      if (static_cast<unsigned char>(FText[FPos]) < 0x20) return false;
      // Steps over the escaped character, so that an escaped quote does not end the string.
      if (FText[FPos] == '\\') ++FPos;
      else if (FText[FPos] == '"') return ++FPos, true;
    }
    return false;
  }
  void Blank() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\n')) ++FPos;
  }
  const std::string& FText;
  std::size_t FPos = 0;
};

TEST_F(StructureExportTest, OutlineIsOneJsonDocumentForAllSources) {
  TRunOptions Options;
  Options.WorkDir = Temp.Path() / "tree";
  // A Windows-1252 byte and quotes, which JSON must carry as UTF-8 and escaped.
  WriteFile(Temp.Path() / "tree" / "x" / "Odd.pas", "{$REGION 'Caf\xE9 \"a\\b\"'}\ntype R = record Q: Integer; end;\n");
  const TRunResult Run = RunExporter({"-f", "outline", "lib", "x"}, Options);
  ASSERT_EQ(Run.Exit, 0) << Run.Err;
  EXPECT_TRUE(TJsonCheck(Run.Out).Valid()) << Run.Out;
  EXPECT_EQ(Run.Out.rfind("{\"format\":\"tintwell-outline\",\"version\":1,\"files\":[", 0), 0u);
  EXPECT_NE(Run.Out.find("{\"path\":\"lib/Lists.pas\",\"items\":["), std::string::npos);
  EXPECT_NE(Run.Out.find("{\"path\":\"x/Odd.pas\",\"items\":["), std::string::npos);
  EXPECT_NE(Run.Out.find("{\"kind\":\"class\",\"name\":\"TStringList\",\"line\":6,\"column\":3,\"endLine\":12,"
                         "\"endColumn\":7,\"detail\":\"TStrings\",\"section\":\"interface\",\"children\":["),
            std::string::npos)
      << Run.Out;
  EXPECT_NE(Run.Out.find("{\"kind\":\"routine\",\"name\":\"Sort\",\"line\":14,\"column\":23,\"endLine\":18,"
                         "\"endColumn\":5,\"scope\":\"TStringList\",\"routine\":\"procedure\",\"flags\":[\"body\"],"
                         "\"section\":\"implementation\",\"counterpart\":{\"line\":10,\"column\":15}"),
            std::string::npos)
      << Run.Out;
  EXPECT_NE(Run.Out.find("{\"kind\":\"region\",\"name\":\"Caf\xC3\xA9 \\\"a\\\\b\\\"\""), std::string::npos);
}

} // namespace
