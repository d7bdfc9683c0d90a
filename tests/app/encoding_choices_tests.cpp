// The viewer's encoding choices per file, as the settings file keeps them.

#include <gtest/gtest.h>

#include <string>

#include "app/EncodingChoices.h"
#include "styles/IniFile.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "tokenizer/SourceEncoding.h"

namespace {

// A null encoding means the automatic choice; giving it a name lets one string comparison cover
// both outcomes.
std::string KeyOf(const TSourceEncoding* Encoding) { return Encoding ? std::string(Encoding->Key) : "(auto)"; }

TEST(EncodingChoices, KeptPerFileNewestFirstAndForgottenOnAutomatic) {
  TTempFolder Dir;
  TIniFile Ini(Dir.File("settings.ini"));
  StoreEncodingChoice(Ini, "/src/a.pas", nullptr);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("settings.ini"))) << "nothing to forget writes nothing";

  StoreEncodingChoice(Ini, "/src/a.pas", FindSourceEncoding("cp1251"));
  StoreEncodingChoice(Ini, "/src/b b.pas", FindSourceEncoding("koi8-r"));
  // Storing a file again replaces its entry and moves it to the front, so a.pas becomes number 1
  // and "b b.pas" number 2. The alias cp1250 is written under its main key, windows-1250.
  StoreEncodingChoice(Ini, "/src/a.pas", FindSourceEncoding("cp1250"));
  const TIniSnapshot Stored = Ini.Load();
  EXPECT_EQ(Stored.ReadString(EncodingsSection, "1", ""), "windows-1250 /src/a.pas");
  EXPECT_EQ(Stored.ReadString(EncodingsSection, "2", ""), "koi8-r /src/b b.pas");
  // The fallback differs from the expected empty string, so a lookup that fell back to it would
  // fail here.
  EXPECT_EQ(Stored.ReadString(EncodingsSection, "3", "none"), "");
  EXPECT_EQ(KeyOf(ChosenEncoding(Stored, "/src/a.pas")), "windows-1250");
  EXPECT_EQ(KeyOf(ChosenEncoding(Stored, "/src/b b.pas")), "koi8-r");
  EXPECT_EQ(KeyOf(ChosenEncoding(Stored, "/src/A.pas")), "(auto)") << "names are compared byte for byte";
  // This path is the stored one cut at its space. It must not match, as only the first space of a
  // value separates the key from the path.
  EXPECT_EQ(KeyOf(ChosenEncoding(Stored, "/src/b")), "(auto)");

  StoreEncodingChoice(Ini, "/src/a.pas", nullptr);
  EXPECT_EQ(KeyOf(ChosenEncoding(Ini.Load(), "/src/a.pas")), "(auto)");
  EXPECT_EQ(KeyOf(ChosenEncoding(Ini.Load(), "/src/b b.pas")), "koi8-r");
  EXPECT_EQ(Ini.Load().ReadString(EncodingsSection, "1", ""), "koi8-r /src/b b.pas");
}

TEST(EncodingChoices, TheOldestGoesBeyondTheLimit) {
  TTempFolder Dir;
  TIniFile Ini(Dir.File("settings.ini"));
  // Runs up to and including the limit, which stores one file too many, so exactly /f0 has to go.
  for (unsigned N = 0; N <= MaxEncodingChoices; ++N)
    StoreEncodingChoice(Ini, "/f" + std::to_string(N), FindSourceEncoding("cp866"));
  const TIniSnapshot Stored = Ini.Load();
  EXPECT_EQ(KeyOf(ChosenEncoding(Stored, "/f0")), "(auto)");
  EXPECT_EQ(KeyOf(ChosenEncoding(Stored, "/f1")), "cp866");
  EXPECT_EQ(KeyOf(ChosenEncoding(Stored, "/f" + std::to_string(MaxEncodingChoices))), "cp866");
}

TEST(EncodingChoices, BrokenValuesAreIgnoredAndDroppedAtTheNextStore) {
  TTempFolder Dir;
  // In order: an unknown encoding, no path, an empty path, a good entry with an upper-case alias,
  // and a lone letter. Only the fourth survives the next store, where it becomes number 2 behind
  // the new file.
  const std::string Path =
      Dir.Write("settings.ini", "[Encodings]\n1=nonsense /a.pas\n2=cp1251\n3=cp1251 \n4=CP1251 /b.pas\n5=x\n").string();
  TIniFile Ini(Path);
  EXPECT_EQ(KeyOf(ChosenEncoding(Ini.Load(), "/a.pas")), "(auto)");
  EXPECT_EQ(KeyOf(ChosenEncoding(Ini.Load(), "/b.pas")), "windows-1251");
  StoreEncodingChoice(Ini, "/c.pas", FindSourceEncoding("utf-16be"));
  const TIniSnapshot Stored = Ini.Load();
  EXPECT_EQ(Stored.ReadString(EncodingsSection, "1", ""), "utf-16be /c.pas");
  EXPECT_EQ(Stored.ReadString(EncodingsSection, "2", ""), "windows-1251 /b.pas");
  EXPECT_EQ(Stored.ReadString(EncodingsSection, "3", "none"), "");
}

} // namespace
