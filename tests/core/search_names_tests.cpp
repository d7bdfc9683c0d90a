// Quick open's ranking: which names match a query and in which order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/NameMatch.h"

namespace {

struct TRankCase {
  const char* Name;
  const char* Query;
  std::vector<std::string> Paths;
  std::vector<std::string> Expected; // the matches, best first
};

void PrintTo(const TRankCase& Case, std::ostream* Out) { *Out << Case.Name; }

class NameRanking : public testing::TestWithParam<TRankCase> {};

TEST_P(NameRanking, BestFirst) {
  const TRankCase& Case = GetParam();
  std::vector<std::string> Ranked;
  for (const std::size_t Index : RankNames(Case.Query, Case.Paths, 100)) Ranked.push_back(Case.Paths[Index]);
  EXPECT_EQ(Ranked, Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, NameRanking,
    testing::Values(
        TRankCase{"OnlySubsequencesMatch", "cls",
                  {"rtl/classes.pp", "rtl/sysutils.pp", "lib/lsc.pas", "docs/CLS.txt"},
                  {"docs/CLS.txt", "rtl/classes.pp"}},
        // Together beats scattered: "forms" in forms.pp before f-o-r-m-s spread out.
        TRankCase{"ContiguousBeatsScattered", "forms",
                  {"lcl/flowerms.pas", "lcl/forms.pp", "lcl/formsmisc.pas"},
                  {"lcl/forms.pp", "lcl/formsmisc.pas", "lcl/flowerms.pas"}},
        // The file's own name beats a match that needs the folders.
        TRankCase{"NameBeatsFolder", "sysu",
                  {"sys/unix/x.pp", "rtl/objpas/sysutils/sysutils.inc", "sysutils.pp"},
                  {"sysutils.pp", "rtl/objpas/sysutils/sysutils.inc", "sys/unix/x.pp"}},
        // Word starts (after "_", "." or a capital) beat letters inside words.
        TRankCase{"CapitalsStartWords", "tc", {"src/attack.pas", "src/TComponent.pas"},
                  {"src/TComponent.pas", "src/attack.pas"}},
        TRankCase{"SeparatorsStartWords", "tc", {"src/latch.pas", "src/t_case.pas"},
                  {"src/t_case.pas", "src/latch.pas"}},
        TRankCase{"CaseFoldsButTypedCaseBreaksTies", "AB", {"ab.pas", "AB.pas"}, {"AB.pas", "ab.pas"}},
        // Equal scores: the shorter path, then the order given.
        TRankCase{"TiesByLengthThenOrder", "unit",
                  {"b/long/unit.pas", "a/unit.pas", "c/unit.pas"},
                  {"a/unit.pas", "c/unit.pas", "b/long/unit.pas"}},
        TRankCase{"EmptyQueryKeepsTheOrder", "", {"b.pas", "a.pas"}, {"b.pas", "a.pas"}},
        TRankCase{"LongerThanEveryName", "abcdefgh", {"abc.pas", "a/b/c"}, {}}));

TEST(NamePlaces, MarkTheLettersOfTheBestMatch) {
  EXPECT_EQ(NameMatchPlaces("fpp", "rtl/forms.pp"), (std::vector<std::size_t>{4, 10, 11}));
  // Across the folders when the name alone does not hold the query.
  EXPECT_EQ(NameMatchPlaces("rf", "rtl/forms.pp"), (std::vector<std::size_t>{0, 4}));
  EXPECT_TRUE(NameMatchPlaces("zz", "rtl/forms.pp").empty());
}

TEST(NameRanking, KeepsAtMostTheLimit) {
  const std::vector<std::string> Paths{"a1", "a2", "a3", "a4"};
  EXPECT_EQ(RankNames("a", Paths, 2), (std::vector<std::size_t>{0, 1}));
}

} // namespace
