#include <gtest/gtest.h>

#include <filesystem>

#include "app/SourceFinder.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Found(TReferenceKind Kind, std::string_view Name, const fs::path& Document,
                  const TSourceSearch& Search) {
  const std::string Path = FindReferencedFile(Kind, Name, Document.string(), Search);
  return Path.empty() ? std::string("(none)") : Path;
}

class SourceFinderTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* Rel : {"rtl/objpas/classes/classes.pp", "rtl/objpas/classes/classesh.inc",
                            "rtl/objpas/sysutils/sysutils.pp", "rtl/amicommon/classes.pp",
                            "rtl/unix/SysUtils.pas", "rtl/inc/objpash.inc", "app/main.pas",
                            "app/inc/x.inc", ".cache/hidden.pas", "lib/Flat.pas", "lib/sub/Deep.pas"})
      Tree.Write(Rel, "unit x;\n");
  }
  TTempFolder Tree;
  std::string P(const char* Rel) const { return (Tree.Path() / Rel).lexically_normal().string(); }
};

TEST_F(SourceFinderTest, UnitsAndIncludesFollowTheNearestRule) {
  const TSourceSearch InRtl{(Tree.Path() / "rtl").string(), {}};
  const fs::path Classes = Tree.Path() / "rtl/objpas/classes/classes.pp";
  // The same folder first: the include beside its includer.
  EXPECT_EQ(Found(TReferenceKind::Include, "classesh.inc", Classes, InRtl), P("rtl/objpas/classes/classesh.inc"));
  // Then the folder that shares the most leading folders: objpas's
  // sysutils, not unix's, in any letter case.
  EXPECT_EQ(Found(TReferenceKind::Unit, "SYSUTILS", Classes, InRtl), P("rtl/objpas/sysutils/sysutils.pp"));
  // The document's own name is the document, not the nearest other copy.
  EXPECT_EQ(Found(TReferenceKind::Unit, "classes", Classes, InRtl), P("rtl/objpas/classes/classes.pp"));
  EXPECT_EQ(Found(TReferenceKind::Unit, "classes", Tree.Path() / "rtl/unix/SysUtils.pas", InRtl),
            P("rtl/amicommon/classes.pp"));
  // A folder part taken from the document's folder wins over the tree.
  EXPECT_EQ(Found(TReferenceKind::Include, "../../inc/objpash.inc", Classes, InRtl), P("rtl/inc/objpash.inc"));
  EXPECT_EQ(Found(TReferenceKind::Include, "inc\\x.inc", Tree.Path() / "app/main.pas", {}), P("app/inc/x.inc"));
  EXPECT_EQ(Found(TReferenceKind::Unit, "nowhere", Classes, InRtl), "(none)");
  EXPECT_EQ(Found(TReferenceKind::Unit, "hidden", Classes, {Tree.Path().string(), {}}), "(none)");
}

TEST_F(SourceFinderTest, WithoutATreeTheDocumentsFolderIsSearchedThenTheSearchPathInOrder) {
  const fs::path Main = Tree.Path() / "app/main.pas";
  EXPECT_EQ(Found(TReferenceKind::Unit, "sysutils", Main, {}), "(none)");
  // A tree that does not hold the document counts for nothing.
  EXPECT_EQ(Found(TReferenceKind::Unit, "flat", Main, {(Tree.Path() / "lib").string(), {}}), "(none)");
  const TSourceSearch Search{{}, {P("rtl/unix"), P("rtl/objpas/sysutils"), P("lib")}};
  EXPECT_EQ(Found(TReferenceKind::Unit, "sysutils", Main, Search), P("rtl/unix/SysUtils.pas"));
  EXPECT_EQ(Found(TReferenceKind::Unit, "Flat", Main, Search), P("lib/Flat.pas"));
  // The search path's folders are read without their subfolders.
  EXPECT_EQ(Found(TReferenceKind::Unit, "deep", Main, Search), "(none)");
}

TEST_F(SourceFinderTest, WithoutATreeAProjectBeginsWhereItsVersionControlFolderIs) {
  const fs::path Classes = Tree.Path() / "rtl/objpas/classes/classes.pp";
  EXPECT_EQ(Found(TReferenceKind::Unit, "sysutils", Classes, {}), "(none)");
  fs::create_directories(Tree.Path() / "rtl/.git");
  EXPECT_EQ(Found(TReferenceKind::Unit, "sysutils", Classes, {}), P("rtl/objpas/sysutils/sysutils.pp"));
}

TEST(SplitSearchPath, TakesBothSeparatorsAndDropsBlanksAndEmptyEntries) {
  EXPECT_EQ(SplitSearchPath(" /a ;/b:;  :/c d "), (std::vector<std::string>{"/a", "/b", "/c d"}));
  EXPECT_TRUE(SplitSearchPath(" ; : ").empty());
}

} // namespace
