/*
 * Checks how the table of token styles is written to the settings file and read back. Some tests
 * save a table with SaveColorSettings and compare the file's bytes; others write a file by hand
 * and compare what LoadStyleSettings makes of it with DefaultStyles plus the expected changes. The
 * expected texts share string pieces, so a changed default or key order fails in more than one
 * test. Bold and italic of siDefault are not stored, so a load leaves them as the caller had them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "styles/Settings.h"
#include "styles_test_support.h"

namespace {

bool SameStyles(const TStyleTable& A, const TStyleTable& B) {
  for (int i = 0; i < StyleCount; ++i) {
    const TTokenStyle &X = A[i], &Y = B[i];
    if (X.BkColor != Y.BkColor || X.FgColor != Y.FgColor || X.Bold != Y.Bold || X.Italic != Y.Italic)
      return false;
  }
  return true;
}

// Gives one line per style in index order, so a failure can be matched to a TStyleIndex. After the
// colors, " B-" means bold without italic and " -I" the reverse.
std::string Describe(const TStyleTable& Styles) {
  std::string Out;
  for (const TTokenStyle& S : Styles)
    Out += ColorToHtml(S.BkColor) + "/" + ColorToHtml(S.FgColor) + (S.Bold ? " B" : " -") +
           (S.Italic ? "I" : "-") + "\n";
  return Out;
}

// As a macro it reports a failure at the line of the test that uses it. The arguments are
// evaluated again when the comparison fails, so pass plain variables.
#define EXPECT_STYLES(Actual, Expected) \
  EXPECT_TRUE(SameStyles(Actual, Expected)) << Describe(Actual) << "expected\n" << Describe(Expected)

class StyleSettingsTest : public ::testing::Test {
protected:
  TTempFolder Folder;
  std::string Path = Folder.File("tintwell.ini");
};

// The default colors from StrBk on, and the default "Styles" section: both
// files below end in them.
const std::string DefaultColorsFromStr =
    "StrBk=#FFFFFF\n"
    "StrFg=#3333FF\n"
    "NumBk=#FFFFFF\n"
    "NumFg=#009900\n"
    "SymBk=#FFFFFF\n"
    "SymFg=#000000\n"
    "PreBk=#E0FFE0\n"
    "PreFg=#009900\n";
// The mixed letter case (resBold but PreBold) counts here, because the saved file is compared byte
// for byte, although reading ignores case.
const std::string DefaultStylesSection =
    "[Styles]\n"
    "resBold=1\n"
    "resItal=0\n"
    "asmBold=1\n"
    "asmItal=0\n"
    "comBold=1\n"
    "comItal=0\n"
    "strBold=1\n"
    "strItal=0\n"
    "numBold=1\n"
    "numItal=0\n"
    "symBold=1\n"
    "symItal=0\n"
    "PreBold=1\n"
    "PreItal=0\n";

// Has to stand after the two strings it joins: objects at namespace scope are initialised in the
// order they appear in the file.
const std::string FreshFile = "[Colors]\n"
                              "defaultBk=#FFFFFF\n"
                              "defaultFg=#000000\n"
                              "ResBk=#FFFFFF\n"
                              "ResFg=#000000\n"
                              "AsmBk=#FFFFFF\n"
                              "AsmFg=#CC0000\n"
                              "ComBk=#E9E9E0\n"
                              "ComFg=#000099\n" +
                              DefaultColorsFromStr + "\n" + DefaultStylesSection;

TEST_F(StyleSettingsTest, SaveOnAFreshFileWritesColorsAndStylesOnly) {
  TStyleTable Styles = DefaultStyles();
  // Never stored: the default style's type.
  Styles[siDefault].Bold = true;
  Styles[siDefault].Italic = true;
  TIniFile Ini(Path);
  SaveColorSettings(Ini, Styles);
  EXPECT_EQ(ReadFileBytes(Path), FreshFile);
}

TEST_F(StyleSettingsTest, MissingFileGivesTheDefaultsAndLeavesTheDefaultStyleType) {
  TStyleTable Styles;
  // The gray colors and the italic type differ from the stored defaults, so a field the load
  // failed to set would show.
  for (TTokenStyle& S : Styles) S = TTokenStyle{0x424242, 0x424242, true, true};
  LoadStyleSettings(TIniFile(Path).Load(), Styles);
  TStyleTable Expected = DefaultStyles();
  Expected[siDefault].Bold = true;
  Expected[siDefault].Italic = true;
  EXPECT_STYLES(Styles, Expected);
}

TEST_F(StyleSettingsTest, SavedStylesLoadBack) {
  TStyleTable Saved = DefaultStyles();
  // Colors keep red in the lowest byte while the file puts red first: 0x102030 has red 0x30, green
  // 0x20 and blue 0x10, and so is written as #302010.
  Saved[siDefault].BkColor = 0x102030; // written as "defaultBk", read as "DefaultBk"
  Saved[siDefault].FgColor = 0xFFFFFF;
  Saved[siCom].FgColor = 0x112233;
  Saved[siAsm].Bold = false;
  Saved[siNum].Italic = true;
  Saved[siPre].Bold = false;
  Saved[siPre].Italic = true;
  TIniFile Ini(Path);
  SaveColorSettings(Ini, Saved);
  const std::string Text = *ReadFileBytes(Path);
  // The line breaks on both sides pin down a whole line, so neither a longer key with the same
  // ending nor a longer value can match.
  EXPECT_NE(Text.find("\ndefaultBk=#302010\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\nComFg=#332211\n"), std::string::npos) << Text;
  EXPECT_NE(Text.find("\nPreItal=1\n"), std::string::npos) << Text;

  // The load does not set the type of siDefault, so this empty table must already agree with
  // DefaultStyles there for the comparison to hold.
  TStyleTable Loaded{};
  LoadStyleSettings(Ini.Load(), Loaded);
  EXPECT_STYLES(Loaded, Saved);
}

TEST_F(StyleSettingsTest, HandWrittenFileKeepsEverythingElseThroughASave) {
  WriteFileBytes(Path,
                 "; settings, edited by hand\n"
                 "[Setup]\n"
                 "OpenDlgDir=/home/u/src/\n"
                 "Bounds.Left=10\n"
                 "\n"
                 "[colors]\n"
                 "DEFAULTBK=#123456\n"
                 "; keep this note\n"
                 "comfg = #010101\n"
                 "\n"
                 "[MRU List]\n"
                 "1=/home/u/a.pas\n"
                 "2=\n");
  TIniFile Ini(Path);
  SaveColorSettings(Ini, DefaultStyles());
  // A key already present, in any letter case, keeps its place and spelling and gets the new
  // value, losing the blanks around "=". Missing keys go after the last entry of their section,
  // before the blank line that ends it: ComBk is followed by StrBk there, since "comfg" was found
  // further up. A missing section is added at the end of the file after a blank line.
  EXPECT_EQ(ReadFileBytes(Path),
            "; settings, edited by hand\n"
            "[Setup]\n"
            "OpenDlgDir=/home/u/src/\n"
            "Bounds.Left=10\n"
            "\n"
            "[colors]\n"
            "DEFAULTBK=#FFFFFF\n"
            "; keep this note\n"
            "comfg=#000099\n"
            "defaultFg=#000000\n"
            "ResBk=#FFFFFF\n"
            "ResFg=#000000\n"
            "AsmBk=#FFFFFF\n"
            "AsmFg=#CC0000\n"
            "ComBk=#E9E9E0\n" +
                DefaultColorsFromStr +
                "\n"
                "[MRU List]\n"
                "1=/home/u/a.pas\n"
                "2=\n"
                "\n" +
                DefaultStylesSection);
}

TEST_F(StyleSettingsTest, MalformedValuesFallBack) {
  enum TField { Bk, Fg, Bold, Ital };
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Value;
    TStyleIndex Index;
    TField Field;
    // Holds a color for Bk and Fg, and 0 or 1 for Bold and Ital; the switch below picks the
    // reading by Field.
    int Expected;
  };
  // A type is on for any number but 0, and text that is no number gives the key's default. So "$0"
  // must be read as a number: as a word it would give symBold's default, which is true. A color
  // that cannot be read becomes 0, as with the five digits of "#12345", and not the key's default.
  const TCase Cases[] = {
      {"Styles", "resBold", "2", siRes, Bold, true},
      {"Styles", "resBold", "0", siRes, Bold, false},
      {"Styles", "asmItal", "-1", siAsm, Ital, true},
      {"Styles", "comBold", "yes", siCom, Bold, true},   // a word: the key's default
      {"Styles", "strItal", "yes", siStr, Ital, false},
      {"Styles", "numBold", "", siNum, Bold, true},
      {"Styles", "PREBOLD", "0", siPre, Bold, false},    // any letter case
      {"Styles", "symBold", "$0", siSym, Bold, false},
      {"Colors", "resBold", "0", siRes, Bold, true},     // wrong section: not seen
      {"Colors", "AsmFg", "red", siAsm, Fg, 0},          // a color name: black
      {"Colors", "ComBk", "", siCom, Bk, 0},             // empty: black, not the default
      {"Colors", "ResFg", "#12345", siRes, Fg, 0},
      {"Colors", "PreBk", "#e0ffe0", siPre, Bk, 0xE0FFE0},
      {"Colors", "defaultbk", "#0000FF", siDefault, Bk, 0xFF0000},
      {"Colors", "DefaultFg", "#FF0000", siDefault, Fg, 0x0000FF},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Section) + "/" + Case.Key + "=" + Case.Value);
    WriteFileBytes(Path, std::string("[") + Case.Section + "]\n" + Case.Key + "=" + Case.Value + "\n");
    TStyleTable Loaded{};
    LoadStyleSettings(TIniFile(Path).Load(), Loaded);
    // The file holds a single key, so every other field has to come out as its default and only
    // one is changed here.
    TStyleTable Expected = DefaultStyles();
    TTokenStyle& Style = Expected[Case.Index];
    switch (Case.Field) {
    case Bk: Style.BkColor = Case.Expected; break;
    case Fg: Style.FgColor = Case.Expected; break;
    case Bold: Style.Bold = Case.Expected != 0; break;
    case Ital: Style.Italic = Case.Expected != 0; break;
    }
    EXPECT_STYLES(Loaded, Expected);
  }
}

TEST_F(StyleSettingsTest, SaveThatCannotBeStoredThrowsAndWritesNothing) {
  const std::string Bad = Folder.File("missing/tintwell.ini");
  TIniFile Ini(Bad);
  try {
    SaveColorSettings(Ini, DefaultStyles());
    ADD_FAILURE() << "no exception";
  } catch (const EIniFileException& E) {
    // The last part is the system's text for ENOENT, so the message must carry the reason for the
    // failure as well as the path.
    EXPECT_EQ(std::string(E.what()),
              "Cannot write settings file \"" + Bad + "\". No such file or directory");
  }
  // An update left open by the failed save would show here.
  EXPECT_FALSE(Ini.Updating());
  // A TIniFile opened directly does not make its folder, unlike one from OpenSettingsFile, whose
  // first store does.
  EXPECT_FALSE(std::filesystem::exists(Folder.File("missing")));
}

} // namespace
