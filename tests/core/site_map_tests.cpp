// Which file a name in a source stands for, and the addresses between pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/SiteMap.h"

namespace {

// Names repeat across folders, extensions and letter cases, so a match by name alone is not
// enough. "b/Twin.pas" stands before "a/Twin.pas", so taking the first match would fail in this
// order. A new entry can change the nearest file of existing cases.
const std::vector<std::string> Tree = {
    "app/Main.dpr",
    "app/Forms.pas",
    "app/sub/Forms.pas",
    "lib/Forms.pas",
    "lib/core/Strings.pp",
    "lib/core/Strings.inc",
    "lib/deep/er/Strings.pas",
    "lib/System.SysUtils.pas",
    "lib/Defs.inc",
    "lib/inc/Defs.inc",
    "other/Defs.inc",
    "pkg/Base.dpk",
    "pkg/Base.pas",
    "b/Twin.pas",
    "a/Twin.pas",
    "top/x/Only.pas",
    "My Include.inc",
    "app/Forms.dfm",
    "app/sub/Forms.LFM",
    "lib/Main.fmx",
};

struct TResolveCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits and
  // underscores only.
  const char* Name;
  TReferenceKind Kind;
  std::string Reference;
  // Must be a path in Tree, spelled exactly so, because the test looks up its index there.
  std::string From;
  std::string Expected;  // empty: no file
  // Found by GoogleTest through argument-dependent lookup; without it a failure would show the
  // case as raw bytes.
  friend void PrintTo(const TResolveCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class SiteResolve : public ::testing::TestWithParam<TResolveCase> {};

TEST_P(SiteResolve, PicksTheNearestFile) {
  const TResolveCase& Case = GetParam();
  // Given in two orders, the map must choose the same file.
  std::vector<std::string> Reversed(Tree.rbegin(), Tree.rend());
  for (const std::vector<std::string>& Paths : {Tree, Reversed}) {
    const TSiteMap Map(Paths);
    // The map works with indexes into the list it was given, so the index is looked up anew for
    // each order: "app/Main.dpr" is 0 in Tree and 19 in the reversed list. A path that is absent
    // gives the list's size, which the next check stops.
    const auto From = std::find(Paths.begin(), Paths.end(), Case.From) - Paths.begin();
    ASSERT_LT(static_cast<std::size_t>(From), Paths.size()) << Case.From;
    const std::size_t Found = Map.Resolve(Case.Kind, Case.Reference, static_cast<std::size_t>(From));
    // Paths are compared because the index of one file differs between the two orders. NoFile is
    // no index and has to be sorted out before Path is called.
    EXPECT_EQ(Found == TSiteMap::NoFile ? std::string() : Map.Path(Found), Case.Expected);
  }
}

constexpr auto Unit = TReferenceKind::Unit;
constexpr auto Package = TReferenceKind::Package;
// A folder part is tried first, relative to the including file and with either kind of slash. If
// it leads to no file, the bare name is looked up by nearness: "../../Defs.inc" from
// "lib/Forms.pas" climbs above the top and ends at "lib/Defs.inc".
constexpr auto Include = TReferenceKind::Include;
// A star stands for the unit's own name and is looked for only beside that unit: "*.dfm" in
// "lib/Forms.pas" finds nothing, although "app/Forms.dfm" exists. A form given by name may lie in
// another folder.
constexpr auto Resource = TReferenceKind::Resource;

// Nearness is decided in steps. From "lib/core/Strings.pp", "lib/Forms.pas" wins as it shares
// "lib" and the others share nothing. From "lib/Forms.pas", both Strings units share "lib", and
// "lib/core" wins with one more folder against two for "lib/deep/er". Both Twin files are equally
// far from "top/x", so the smaller path in byte order is taken.
INSTANTIATE_TEST_SUITE_P(
    Names, SiteResolve,
    ::testing::Values(
        TResolveCase{"SameFolderFirst", Unit, "forms", "app/Main.dpr", "app/Forms.pas"},
        TResolveCase{"SameFolderOverSubfolder", Unit, "Forms", "app/sub/Forms.pas", "app/sub/Forms.pas"},
        TResolveCase{"LongestCommonPath", Unit, "FORMS", "lib/core/Strings.pp", "lib/Forms.pas"},
        TResolveCase{"FewestFoldersOnATie", Unit, "Strings", "lib/Forms.pas", "lib/core/Strings.pp"},
        TResolveCase{"ByteOrderOnAFullTie", Unit, "twin", "top/x/Only.pas", "a/Twin.pas"},
        TResolveCase{"DottedName", Unit, "system.sysutils", "app/Main.dpr", "lib/System.SysUtils.pas"},
        TResolveCase{"DottedNameIsNotItsLastPart", Unit, "My.Forms", "app/Main.dpr", ""},
        TResolveCase{"UnitNeverAnInclude", Unit, "Defs", "lib/Forms.pas", ""},
        TResolveCase{"UnitNotInTheTree", Unit, "Windows", "app/Main.dpr", ""},
        TResolveCase{"PackageIsTheDpk", Package, "base", "pkg/Base.pas", "pkg/Base.dpk"},
        TResolveCase{"UnitBesideAPackage", Unit, "Base", "pkg/Base.dpk", "pkg/Base.pas"},
        TResolveCase{"IncludeByFileName", Include, "defs.INC", "lib/Forms.pas", "lib/Defs.inc"},
        TResolveCase{"IncludeExtensionCounts", Include, "Strings.inc", "lib/deep/er/Strings.pas",
                     "lib/core/Strings.inc"},
        TResolveCase{"IncludeWithoutExtension", Include, "strings", "lib/core/Strings.pp", "lib/core/Strings.inc"},
        TResolveCase{"IncludeFolderPart", Include, "inc/defs.inc", "lib/Forms.pas", "lib/inc/Defs.inc"},
        TResolveCase{"IncludeBackslashesAndDots", Include, "..\\..\\other\\Defs.inc", "lib/core/Strings.pp",
                     "other/Defs.inc"},
        TResolveCase{"IncludeFolderPartMissingFallsBack", Include, "nowhere/Defs.inc", "other/Defs.inc",
                     "other/Defs.inc"},
        TResolveCase{"IncludeAboveTheTop", Include, "../../Defs.inc", "lib/Forms.pas", "lib/Defs.inc"},
        TResolveCase{"IncludeWithBlank", Include, "my include.inc", "lib/core/Strings.pp", "My Include.inc"},
        TResolveCase{"IncludeNotInTheTree", Include, "absent.inc", "lib/Forms.pas", ""},
        TResolveCase{"IncludeNeverAForm", Include, "Forms", "app/Main.dpr", "app/Forms.pas"},
        TResolveCase{"StarIsTheUnitsOwnName", Resource, "*.dfm", "app/Forms.pas", "app/Forms.dfm"},
        TResolveCase{"StarInAnyLetterCase", Resource, "*.lfm", "app/sub/Forms.pas", "app/sub/Forms.LFM"},
        TResolveCase{"FormByName", Resource, "Main.fmx", "app/Main.dpr", "lib/Main.fmx"},
        TResolveCase{"FormWithFolderPart", Resource, "../lib/main.FMX", "app/Forms.pas", "lib/Main.fmx"},
        TResolveCase{"StarFormOnlyBesideItsUnit", Resource, "*.dfm", "lib/Forms.pas", ""},
        TResolveCase{"CompiledResourceHasNoPage", Resource, "*.res", "app/Main.dpr", ""},
        TResolveCase{"NameWithoutExtensionIsARes", Resource, "Main", "app/Forms.pas", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct THrefCase {
  const char* From;
  const char* To;
  const char* Href;
};

TEST(RelativeHref, LeadsFromPageToPage) {
  // Shared leading folders are dropped, each folder left behind costs one "../", and the rest of
  // the target follows: from "a/b" to "a/c/y.pas.html" only "a" is shared, which gives
  // "../c/y.pas.html". Escaping works on bytes, so the two bytes of a UTF-8 letter become two
  // escapes.
  const THrefCase Cases[] = {
      {"a/b/x.pas.html", "a/b/y.pas.html", "y.pas.html"},
      {"a/b/x.pas.html", "a/c/y.pas.html", "../c/y.pas.html"},
      {"a/b/x.pas.html", "y.pas.html", "../../y.pas.html"},
      {"x.pas.html", "a/b/y.pas.html", "a/b/y.pas.html"},
      {"a/x.pas.html", "a/index.html", "index.html"},
      {"a/b/index.html", "style.css", "../../style.css"},
      {"index.html", "a/index.html", "a/index.html"},
      // A folder and a file of the same name do not share a part.
      {"a/a/x.html", "a/a", "../a"},
      {"x.html", "My Include.inc.html", "My%20Include.inc.html"},
      {"d e/x.html", "d e/f#g/%h&\"i'.pas.html", "f%23g/%25h%26%22i%27.pas.html"},
      {"x.html", "caf\xC3\xA9.pas.html", "caf%C3%A9.pas.html"},
  };
  for (const THrefCase& Case : Cases) EXPECT_EQ(RelativeHref(Case.From, Case.To), Case.Href) << Case.From;
}

TEST(SitePaths, PagesAndIndexes) {
  // The extension stays in the page's name, so two sources that differ only in extension, such as
  // "Strings.pp" and "Strings.inc", do not share a page.
  EXPECT_EQ(PagePath("rtl/objpas/sysutils.pp"), "rtl/objpas/sysutils.pp.html");
  EXPECT_EQ(IndexPath(""), "index.html");
  EXPECT_EQ(IndexPath("rtl/objpas"), "rtl/objpas/index.html");
  EXPECT_EQ(SiteFolder("rtl/objpas/sysutils.pp"), "rtl/objpas");
  // The empty string stands for the top folder, the same form that IndexPath takes for it.
  EXPECT_EQ(SiteFolder("top.pas"), "");
}

} // namespace
