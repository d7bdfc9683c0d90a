// The names a source gives of other files: uses, requires and contains
// clauses and include directives, found from the token stream alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tokenizer/SourceReferences.h"

namespace {

// Runs small Pascal sources through the tokenizer and checks which other files they name, where,
// and in which dialect an include is to be read. ReferencesOf goes from lines to a TSourceText, to
// tokens, to FindReferences, and copies each result into this struct, which owns its text and
// compares field by field. Further tests hold ReadAllTokens to the one-at-a-time tokenizer, read
// file names out of single directives, and follow dialect switches with IncludedDialect. Lines
// count from 0 throughout.
struct TExpectedReference {
  TReferenceKind Kind;
  std::string Text;
  int Line;
  bool operator==(const TExpectedReference&) const = default;
  friend void PrintTo(const TExpectedReference& R, std::ostream* Out) {
    // Indexed by the enumerator's value, so the strings must keep the order of TReferenceKind, and
    // a new kind needs an entry here or the read runs past the end.
    static const char* const Kinds[] = {"Unit", "Package", "Include", "Resource"};
    *Out << Kinds[static_cast<int>(R.Kind)] << " \"" << R.Text << "\" line " << R.Line;
  }
};

// Source is local and the references are views into its text, so nothing that points into it may
// leave this function.
std::vector<TExpectedReference> ReferencesOf(const TStrings& Lines) {
  const TSourceText Source(Lines);
  std::vector<TTokenView> Tokens;
  ReadAllTokens(Source, Tokens);
  std::vector<TExpectedReference> Found;
  for (const TSourceReference& R : FindReferences(Tokens)) {
    // Each view must lie inside the line it names.
    const std::string_view Line = Source.Line(static_cast<std::size_t>(R.Line));
    // Checks addresses, not characters: a view of equal text elsewhere, or one that runs past the
    // end of its line, fails.
    EXPECT_TRUE(R.Text.data() >= Line.data() && R.Text.data() + R.Text.size() <= Line.data() + Line.size())
        << std::string(R.Text);
    // Copies the text out of the view, because Source is gone once the function returns.
    Found.push_back({R.Kind, std::string(R.Text), R.Line});
  }
  return Found;
}

constexpr auto Unit = TReferenceKind::Unit;
constexpr auto Package = TReferenceKind::Package;
constexpr auto Include = TReferenceKind::Include;
constexpr auto Resource = TReferenceKind::Resource;

struct TClauseCase {
  const char* Name;
  TStrings Lines;
  std::vector<TExpectedReference> Expected;
  friend void PrintTo(const TClauseCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class ReferenceScan : public ::testing::TestWithParam<TClauseCase> {};

TEST_P(ReferenceScan, FindsTheNamedFiles) {
  // Vectors compare in order, so references must come in the order of the source, with includes
  // and resources in among the units.
  EXPECT_EQ(ReferencesOf(GetParam().Lines), GetParam().Expected);
}

// A clause goes on only while its entries are properly separated. A comma does it, and so does a
// directive: "initc{$ELSE}Syscall" gives both names. A comment does not, so "A { x } B, C" gives A
// and drops the rest. A dotted name must be unbroken: "A . B, C" also gives just A. Requires and
// contains count only after a package heading, and nothing inside asm counts, not even an include.
// Of the two names in a resource directive the first is taken.
INSTANTIATE_TEST_SUITE_P(
    Clauses, ReferenceScan,
    ::testing::Values(
        TClauseCase{"ProgramUses",
                    {"program P;", "uses A, System.SysUtils, D in 'src\\d.pas', E;", "begin end."},
                    {{Unit, "A", 1}, {Unit, "System.SysUtils", 1}, {Unit, "D", 1}, {Unit, "E", 1}}},
        TClauseCase{"InterfaceAndImplementation",
                    {"unit U;", "interface", "USES Classes;", "implementation", "Uses Math;", "end."},
                    {{Unit, "Classes", 2}, {Unit, "Math", 4}}},
        TClauseCase{"LibraryOverLines", {"library L;", "uses", "  First,", "", "  Second", "  ;"},
                    {{Unit, "First", 2}, {Unit, "Second", 4}}},
        TClauseCase{"FillersBetweenEntries",
                    {"uses {$IFDEF UNIX} cthreads, {$ENDIF} Classes { c } , (* x *) SysUtils // z",
                     "  , Types;"},
                    {{Unit, "cthreads", 0}, {Unit, "Classes", 0}, {Unit, "SysUtils", 0}, {Unit, "Types", 1}}},
        TClauseCase{"PackageClauses",
                    {"package Pkg;", "requires rtl, vcl;", "contains U1 in 'U1.pas', My.U2;", "end."},
                    {{Package, "rtl", 1}, {Package, "vcl", 1}, {Unit, "U1", 2}, {Unit, "My.U2", 2}}},
        TClauseCase{"PackageAfterComment", {"{ header }", "package P; requires rtl;"}, {{Package, "rtl", 1}}},
        TClauseCase{"RequiresOutsideAPackage", {"unit X;", "requires A;", "contains B;"}, {}},
        TClauseCase{"InsideAsm", {"asm", "  uses A;", "  {$I x.inc}", "end;", "uses B;"}, {{Unit, "B", 4}}},
        TClauseCase{"InCommentOrString", {"{ uses A; }", "s := 'uses B;'; // uses C;", "(* uses D; *)"}, {}},
        TClauseCase{"NamesInBranches",
                    {"uses {$IFDEF LIBC}initc{$ELSE}Syscall{$ENDIF}, Unix", "  {$IFDEF X} A.B {$ENDIF} C;"},
                    {{Unit, "initc", 0}, {Unit, "Syscall", 0}, {Unit, "Unix", 0}, {Unit, "A.B", 1}, {Unit, "C", 1}}},
        TClauseCase{"CommentIsNoBranch", {"uses A { x } B, C;"}, {{Unit, "A", 0}}},
        TClauseCase{"BlankInDottedName", {"uses A . B, C;"}, {{Unit, "A", 0}}},
        TClauseCase{"UnexpectedTokenEndsTheClause", {"uses A B, C;", "x := D;"}, {{Unit, "A", 0}}},
        TClauseCase{"TrailingDot", {"uses A., B;"}, {{Unit, "A", 0}}},
        TClauseCase{"EmptyClause", {"uses ;", "uses"}, {}},
        TClauseCase{"IncludesAmongClauses",
                    {"{$I defs.inc}", "uses A, {$INCLUDE 'more units.inc'} B;", "{$i sub/x.inc}"},
                    {{Include, "defs.inc", 0}, {Unit, "A", 1}, {Include, "more units.inc", 1},
                     {Unit, "B", 1}, {Include, "sub/x.inc", 2}}},
        TClauseCase{"IncludeOverTwoLines", {"{$I open.inc", "}"}, {{Include, "open.inc", 0}}},
        TClauseCase{"FormsAndResources",
                    {"unit U;", "{$R *.dfm}", "uses A {$R+} , B;", "{$R *.res} {$RESOURCE 'my form.lfm' 'x.rc'}",
                     "{ {$R gone.dfm} }"},
                    {{Resource, "*.dfm", 1}, {Unit, "A", 2}, {Unit, "B", 2}, {Resource, "*.res", 3},
                     {Resource, "my form.lfm", 3}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The whole stream at once, as the site's pages read it, is the stream the
// tokenizer gives one token at a time, for texts of every size.
TEST(ReadAllTokens, GivesTheWholeStream) {
  // The edges: no lines at all, one empty line, a single token, and a comment that runs over three
  // lines.
  std::vector<TStrings> Texts = {{}, {""}, {"a"}, {"{ open", "", "still } y"}};
  TStrings Long;
  // Every seventh line is empty; the others differ in their comments, so tokens from a wrong line
  // show up.
  for (int i = 0; i < 3000; ++i) Long.push_back(i % 7 == 0 ? "" : "x := 'y' + 12; { c" + std::to_string(i) + " }");
  Texts.push_back(Long);
  // One vector for all texts, as the site reads its files: what a longer
  // text left in it must not show in a shorter one's stream.
  std::vector<TTokenView> All;
  // Puts the 3000-line text first and the one without lines last. In the order written above, the
  // texts would grow and leftovers in All would go unseen.
  std::reverse(Texts.begin(), Texts.end());
  for (const TStrings& Lines : Texts) {
    const TSourceText Source(Lines);
    std::vector<TTokenView> Expected;
    TTokenizer Parser(Source);
    while (!Parser.Eof()) {
      // Adds the element first, as NextToken fills in a token that already exists.
      Expected.emplace_back();
      Parser.NextToken(Expected.back());
    }
    ReadAllTokens(Source, All);
    // Must stop on a difference, because the loop below uses one index for both vectors.
    ASSERT_EQ(All.size(), Expected.size()) << Lines.size() << " lines";
    for (std::size_t i = 0; i < All.size(); ++i) {
      EXPECT_EQ(All[i].Kind, Expected[i].Kind) << i;
      // Two const char pointers are compared by address here, so both ways of reading must give
      // views of the same place in Source, not just the same letters.
      EXPECT_EQ(All[i].Text.data(), Expected[i].Text.data()) << i;
      EXPECT_EQ(All[i].Text.size(), Expected[i].Text.size()) << i;
      EXPECT_EQ(All[i].Line, Expected[i].Line) << i;
      EXPECT_EQ(All[i].Column, Expected[i].Column) << i;
    }
  }
}

// Shared by the include and the resource tests; Directive is the whole directive as written, with
// its braces.
struct TDirectiveCase {
  const char* Directive;
  const char* Name;  // empty: names no file
};

TEST(IncludedFileName, ReadsOnlyIncludeDirectives) {
  const TDirectiveCase Cases[] = {
      {"{$I x.inc}", "x.inc"},
      {"{$i X.INC}", "X.INC"},
      {"{$INCLUDE x}", "x"},
      {"{$Include\tx.inc }", "x.inc"},
      {"{$I 'a b.inc'}", "a b.inc"},
      {"{$I ..\\inc\\x.inc}", "..\\inc\\x.inc"},
      {"{$I name", "name"},
      {"{$I+}", ""},
      {"{$I-}", ""},
      {"{$I-,R+}", ""},
      {"{$I %DATE%}", ""},
      {"{$INCLUDE}", ""},
      {"{$I }", ""},
      {"{$I ''}", ""},
      {"{$I 'open}", ""},
      {"{$IFDEF X}", ""},
      {"{$IOCHECKS ON}", ""},
      {"{$INCLUDEPATH x}", ""},
      {"{ $I x.inc}", ""},
  };
  for (const TDirectiveCase& Case : Cases)
    EXPECT_EQ(IncludedFileName(Case.Directive), Case.Name) << Case.Directive;
}

TEST(ResourceFileName, ReadsOnlyResourceDirectives) {
  const TDirectiveCase Cases[] = {
      {"{$R *.dfm}", "*.dfm"},
      {"{$r *.LFM}", "*.LFM"},
      {"{$RESOURCE Main.fmx}", "Main.fmx"},
      {"{$R 'a b.res' 'a b.rc'}", "a b.res"},
      {"{$R forms\\x.dfm}", "forms\\x.dfm"},
      {"{$R+}", ""},
      {"{$R-}", ""},
      {"{$R}", ""},
      {"{$RANGECHECKS ON}", ""},
      {"{$REALCOMPATIBILITY ON}", ""},
      {"{$I x.dfm}", ""},
  };
  for (const TDirectiveCase& Case : Cases)
    EXPECT_EQ(ResourceFileName(Case.Directive), Case.Name) << Case.Directive;
}

} // namespace

namespace {

// What a viewer that opens an include from its includer reads it in: the
// includer's dialect at the directive's line, by the includer's own rules.
TEST(IncludedDialect, IsTheIncludersAtTheDirective) {
  const TDialectState Delphi = DialectDefaults(TDialect::Delphi);
  const TDialectState Fpc = DialectDefaults(TDialect::FreePascal);
  // The literals join into one string, and the number after each is its line. Cases refer to those
  // numbers, so a line put in between shifts them all.
  const std::string Text =
      "{$I a.inc}\n"                          // 0
      "{$mode objfpc}{$I b.inc}\n"            // 1
      "{$modeswitch nestedcomments-}\n"       // 2
      "{$INCLUDE c.inc} x\n"                  // 3
      "{ {$mode delphi} } {$I d.inc}\n"       // 4: a comment's directive is none
      "asm {$I e.inc} end;\n"                 // 5: nor is one inside asm
      "{$mode delphi}\n"                      // 6
      "x := 1; {$I f.inc}\n";                 // 7
  struct TCase {
    std::int32_t Line;
    // Empty when the line has no include directive that counts.
    std::optional<TDialectState> Want;
  };
  const TCase Cases[] = {
      {0, Delphi}, {1, Fpc}, {2, std::nullopt}, {3, TDialectState{TDialect::FreePascal, false}},
      {4, TDialectState{TDialect::FreePascal, false}}, {5, std::nullopt}, {7, Delphi}, {9, std::nullopt},
  };
  const TSourceText Modern = TSourceText::FromText(Text).WithSyntax(TSyntax::Modern);
  for (const TCase& Case : Cases) EXPECT_EQ(IncludedDialect(Modern, Case.Line), Case.Want) << Case.Line;
  // An includer that starts in Free Pascal passes that on.
  EXPECT_EQ(IncludedDialect(Modern.WithDialect(Fpc), 0), Fpc);
  // Under the classic rules nothing switches but the directives themselves.
  EXPECT_EQ(IncludedDialect(TSourceText::FromText(Text).WithDialect(Fpc), 0), Delphi);
  EXPECT_EQ(IncludedDialect(TSourceText::FromText(Text), 1), Fpc);
}

} // namespace
