// The names a site page declares and the anchors they get: which kinds of
// declaration get one, how they are qualified, and how a name declared
// twice in one page (two {$IFDEF} branches, a heading and its body, two
// letter cases) and a name that is not a plain word (an operator, UTF-8)
// still give ids that are unique and need no escaping.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "export/SiteNames.h"
#include "files/Names.h"

namespace {

// One line per name: "LINE KIND NAME #ANCHOR".
std::string Render(const std::vector<TSiteName>& Names) {
  std::string Out;
  for (const TSiteName& Name : Names)
    Out += std::to_string(Name.Line) + " " + Name.Kind + " " + Name.Name + " #" + Name.Anchor + "\n";
  return Out;
}

struct TNamesCase {
  // Free text, since it is only printed with the test's parameter and is not part of the test's
  // name.
  const char* Name;
  // Lines count from 1 at the first character, so the raw strings begin right after their
  // parenthesis; a line break there would shift each expected line by one.
  const char* Source;
  const char* Expected;
  // The default lets a case end after Expected; only the one with a class operator asks for
  // Modern.
  TSyntax Syntax = TSyntax::Classic;
  friend void PrintTo(const TNamesCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class SiteNamesTest : public testing::TestWithParam<TNamesCase> {};

TEST_P(SiteNamesTest, DeclaresTheNamesWithUniqueAnchors) {
  const TNamesCase& Case = GetParam();
  const TUnitStructure Structure = ScanStructure(TSourceText::FromText(Case.Source).WithSyntax(Case.Syntax));
  const std::vector<TSiteName> Names = DeclaredNames(Structure);
  EXPECT_EQ(Render(Names), Case.Expected) << Case.Source;
  // A set is enough to prove the anchors unique: insert reports false for one already there, and
  // the failure then names the repeated anchor.
  std::set<std::string> Anchors;
  for (const TSiteName& Name : Names) {
    EXPECT_TRUE(Anchors.insert(Name.Anchor).second) << Name.Anchor;
    // The anchor's item is the declaration named, and its token is on the line given.
    const TStructureItem& Item = Structure.Items().at(static_cast<std::size_t>(Name.Item));
    // Positions in the structure count lines from 0 and site names from 1. The cast keeps both
    // sides signed for the comparison.
    EXPECT_EQ(Item.NameAt.Line + 1, static_cast<std::int32_t>(Name.Line)) << Name.Name;
    // A qualified name has to end in the item's own name: for "TShape.Create" and "Create", 13 - 6
    // leaves the text from position 7. The size is checked first because a shorter name would make
    // the unsigned subtraction wrap, and substr would throw.
    EXPECT_TRUE(Name.Name.size() >= Item.Name.size() &&
                EqualNoCase(std::string_view(Name.Name).substr(Name.Name.size() - Item.Name.size()), Item.Name))
        << Name.Name;
  }
}

// Anchors follow the order of declaration. The first use of a name gets it plain and later ones
// get -2, -3 and so on, counted without regard to letter case, so a method's body comes after its
// heading as "TShape.Create-2". Bytes outside the plain set become "~" and two hex digits, such as
// "~2B" for "+". A name made of a capital L and digits has its L encoded: "L10" becomes "~4C10",
// while "L2x" and "l3" stay as they are.
const TNamesCase NamesCases[] = {
    {"types, members, enum values and routines of a unit; no parameters or locals",
     R"(unit Shapes;
interface
type
  TColor = (clRed, clBlue);
  TShape = class(TObject)
  private
    FColor: TColor;
  public
    type TKind = (skBox);
    constructor Create(AColor: TColor);
    property Color: TColor read FColor;
  end;
const Origin = 0;
var Count: Integer;
resourcestring SHello = 'hello';
function Area(S: TShape): Double;
implementation
function Area(S: TShape): Double;
const Local = 1;
var Tmp: Integer;
  procedure Nested; begin end;
begin
end;
constructor TShape.Create(AColor: TColor);
label Done;
begin
Done:
end;
end.)",
     "4 enum TColor #TColor\n"
     "4 enum-value TColor.clRed #TColor.clRed\n"
     "4 enum-value TColor.clBlue #TColor.clBlue\n"
     "5 class TShape #TShape\n"
     "7 field TShape.FColor #TShape.FColor\n"
     "9 enum TShape.TKind #TShape.TKind\n"
     "9 enum-value TShape.TKind.skBox #TShape.TKind.skBox\n"
     "10 method TShape.Create #TShape.Create\n"
     "11 property TShape.Color #TShape.Color\n"
     "13 constant Origin #Origin\n"
     "14 variable Count #Count\n"
     "15 resourcestring SHello #SHello\n"
     "16 routine Area #Area\n"
     "18 routine Area #Area-2\n"
     "24 routine TShape.Create #TShape.Create-2\n"},
    {"the branches of a conditional, the second copy of each name numbered",
     R"(unit Twice;
interface
{$IFDEF WIN}
type TPath = class procedure Join; end;
const Sep = '\';
{$ELSE}
type TPath = class procedure Join; end;
const Sep = '/';
{$ENDIF}
const sep2 = 1;
implementation
end.)",
     "4 class TPath #TPath\n"
     "4 method TPath.Join #TPath.Join\n"
     "5 constant Sep #Sep\n"
     "7 class TPath #TPath-2\n"
     "7 method TPath.Join #TPath.Join-2\n"
     "8 constant Sep #Sep-2\n"
     "10 constant sep2 #sep2\n"},
    {"one name in two letter cases is one name to Pascal",
     "unit U; interface const Max = 1; implementation const MAX = 2; max = 3; end.",
     "1 constant Max #Max\n"
     "1 constant MAX #MAX-2\n"
     "1 constant max #max-3\n"},
    {"an include of bare method bodies, qualified by their class",
     "procedure TStringList.Sort;\nbegin\nend;\n\nfunction TStringList.Find(const S: string): Boolean;\nbegin\nend;\n",
     "1 routine TStringList.Sort #TStringList.Sort\n"
     "5 routine TStringList.Find #TStringList.Find\n"},
    {"an operator's symbol and a UTF-8 name are encoded",
     "unit O; interface type TPoint = record class operator +(A, B: TPoint): TPoint; end;\n"
     "procedure Caf\xC3\xA9; implementation end.",
     "1 record TPoint #TPoint\n"
     "1 method TPoint.+ #TPoint.~2B\n"
     "2 routine Caf\xC3\xA9 #Caf~C3~A9\n",
     TSyntax::Modern},
    {"a name of a line's anchor's form keeps off the lines' ids",
     "unit L; interface const L10 = 1; L2x = 2; l3 = 3; L = 4; implementation const L10 = 5; end.",
     "1 constant L10 #~4C10\n"
     "1 constant L2x #L2x\n"
     "1 constant l3 #l3\n"
     "1 constant L #L\n"
     "1 constant L10 #~4C10-2\n"},
    {"nothing declared", "program P; uses A, B; {$I x.inc} begin end.", ""},
};

// No name generator is given, so GoogleTest numbers the cases by their place in the array; an
// entry put in the middle renumbers those after it, which matters to anyone who filters by test
// name.
INSTANTIATE_TEST_SUITE_P(Cases, SiteNamesTest, testing::ValuesIn(NamesCases));

} // namespace
