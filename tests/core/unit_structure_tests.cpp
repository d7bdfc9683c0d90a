// The structure scanner: what a source declares, where, and how its blocks
// pair, for whole units, fragments and broken code.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/structure_invariants.h"
#include "tokenizer/SourceReferences.h"
#include "tokenizer/UnitStructure.h"

namespace {

// One line per item, indented by depth: kind, [Scope.]Name, then
// (visibility), [flags: F forward, X external, B body, C class member,
// G generic], <detail> and ~N, the 1-based line of its counterpart.
std::string Render(const TUnitStructure& Structure) {
  // Items hold indexes into the same vector (Parent, Counterpart) rather than pointers, with a
  // negative index for none, so the text is built from the whole list and not from one item alone.
  std::string Out;
  const std::vector<TStructureItem>& Items = Structure.Items();
  for (const TStructureItem& Item : Items) {
    // Depth counts the Parent links up to an item that has none. A variable K in Inner inside
    // Outer takes two steps, K to Inner to Outer, and is indented by four spaces. The walk ends
    // only if the parent links form no cycle.
    int Depth = 0;
    for (std::int32_t P = Item.Parent; P >= 0; P = Items[P].Parent) ++Depth;
    Out += std::string(2 * Depth, ' ');
    Out += ItemKindName(Item.Kind);
    // Sections and a bare {$region} have neither name nor scope. They print as the kind alone,
    // without a trailing space that the expected text would have to repeat.
    if (!Item.Name.empty() || !Item.Scope.empty()) {
      Out += ' ';
      // Scope is the qualifier as written before the name, so a body headed "procedure
      // TFoo.TIn.Deep" gives "TFoo.TIn" plus "." plus "Deep". Its depth stays that of the body,
      // not of the class.
      if (!Item.Scope.empty()) Out += std::string(Item.Scope) + '.';
      Out += Item.Name;
    }
    // Default visibility prints nothing, so members that stand before the first visibility word
    // show no parentheses.
    if (Item.Visibility != TVisibility::Default) Out += " (" + std::string(VisibilityName(Item.Visibility)) + ")";
    // The letters are appended in the fixed order F, X, B, C, G whatever order the source has. A
    // generic method's body is therefore "[BG]", and an expectation of "[GB]" could not match.
    std::string Flags;
    if (Item.Flags & ifForward) Flags += 'F';
    if (Item.Flags & ifExternal) Flags += 'X';
    if (Item.Flags & ifBody) Flags += 'B';
    if (Item.Flags & ifClassMember) Flags += 'C';
    if (Item.Flags & ifGeneric) Flags += 'G';
    if (!Flags.empty()) Out += " [" + Flags + "]";
    if (!Item.Detail.empty()) Out += " <" + std::string(Item.Detail) + ">";
    if (Item.Counterpart >= 0) Out += " ~" + std::to_string(Items[Item.Counterpart].Start.Line + 1);
    Out += '\n';
  }
  return Out;
}

// Indexed by the integer value of TBlockKind, here and in the test of BlockAt. The words must stay
// in the order of that enumeration, and a new kind needs its word at the matching position.
const char* const BlockNames[] = {"begin", "try", "case", "record", "class", "asm", "repeat", "paren", "bracket"};

// "kind L:C-L:C" per pair, 1-based lines; "-" for a pair never closed.
std::string RenderBlocks(const TUnitStructure& Structure) {
  std::string Out;
  for (const TBlockPair& Pair : Structure.Blocks()) {
    Out += BlockNames[static_cast<int>(Pair.Kind)];
    // The dash is written together with the opening place, so a pair that was never closed ends in
    // it, as "repeat 3:3-" does. Only the line gets 1 added; columns are stored counting from 1
    // already.
    Out += ' ' + std::to_string(Pair.Open.Line + 1) + ':' + std::to_string(Pair.Open.Column) + '-';
    Out += Pair.Close.Valid() ? std::to_string(Pair.Close.Line + 1) + ':' + std::to_string(Pair.Close.Column) : "";
    Out += '\n';
  }
  return Out;
}

// One row of the outline table. Syntax comes last with a default, so a row names it only when it
// needs the modern syntax. The pointers refer to string literals, which outlive the tests.
struct TOutlineCase {
  const char* Name;
  const char* Source;
  const char* Expected;
  TSyntax Syntax = TSyntax::Classic;
  // GoogleTest finds this friend through its argument type and uses it to show the parameter. A
  // failing row is then reported by its name instead of as the bytes of the struct.
  friend void PrintTo(const TOutlineCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

// The fixture adds no state. It is there to tie the parameter type to the tests, so the rows
// cannot influence one another through it.
class OutlineTest : public testing::TestWithParam<TOutlineCase> {};

TEST_P(OutlineTest, ListsTheItems) {
  const TOutlineCase& Case = GetParam();
  // The source text is a temporary that is gone after this statement, while Render still reads
  // names through views. That works because the structure keeps the text alive.
  const TUnitStructure Structure = ScanStructure(TSourceText::FromText(Case.Source).WithSyntax(Case.Syntax));
  // The listing is compared as one string, so an extra, missing, reordered or wrongly nested item
  // fails the row as surely as a wrong name. The source is streamed so that the failure shows what
  // was scanned.
  EXPECT_EQ(Render(Structure), Case.Expected) << Case.Source;
}

const TOutlineCase OutlineCases[] = {
    {"unit with sections and uses",
     R"(unit Geo.Shapes;
interface
uses System.SysUtils, Classes in 'lib\Classes.pas';
implementation
uses Math;
initialization
  X := 1;
finalization
end.)",
     "unit Geo.Shapes\n"
     "interface-section\n"
     "uses\n"
     "  used-unit System.SysUtils\n"
     "  used-unit Classes <lib\\Classes.pas>\n"
     "implementation-section\n"
     "uses\n"
     "  used-unit Math\n"
     "initialization-section\n"
     "finalization-section\n"},
    {"uses names in the branches of a conditional",
     "uses {$IFDEF A}WinA{$ELSE}WinB{$ENDIF}, Last;",
     "uses\n"
     "  used-unit WinA\n"
     "  used-unit WinB\n"
     "  used-unit Last\n"},
    {"class with visibility sections and members",
     R"(type
  TFoo = class(TBar, IFoo)
  private
    FX, FY: Integer;
  strict protected
    procedure Go(A: Integer; const B: string); virtual; abstract;
  public
    constructor Create;
    class function Make: TFoo; static;
    property X: Integer read FX write FX default 0;
    property Items[I: Integer]: string read Get; default;
    class var Count: Integer;
  published
    function Get(I: Integer): string;
  end;)",
     "class TFoo <TBar, IFoo>\n"
     "  field FX (private)\n"
     "  field FY (private)\n"
     "  method Go (strict protected)\n"
     "    parameter A\n"
     "    parameter B\n"
     "  method Create (public)\n"
     "  method Make (public) [C]\n"
     "  property X (public)\n"
     "  property Items (public)\n"
     "  field Count (public) [C]\n"
     "  method Get (published)\n"
     "    parameter I\n"},
    {"forward class, class reference, short class and its full declaration",
     R"(type
  TNode = class;
  TNodeClass = class of TNode;
  ENodeError = class(Exception);
  TNode = class
    Next: TNode;
  end;)",
     "class TNode [F] ~5\n"
     "class-reference TNodeClass <TNode>\n"
     "class ENodeError <Exception>\n"
     "class TNode ~2\n"
     "  field Next\n"},
    {"records, variant parts, packed and anonymous records",
     R"(type
  TRec = packed record
    A: Byte;
    case Kind: Integer of
      0: (I: Integer);
      1: (D: Double; case Boolean of True: (S: Single));
  end;
  TArr = array[0..3] of record Lo, Hi: Word end;
var
  V: record Inner: Integer; end;)",
     "record TRec\n"
     "  field A\n"
     "  field Kind\n"
     "  field I\n"
     "  field D\n"
     "  field S\n"
     "type TArr\n"
     "  field Lo\n"
     "  field Hi\n"
     "variable V\n"
     "  field Inner\n"},
    {"interfaces, objects, helpers, enums and other types",
     R"(type
  IFoo = interface;
  IBar = interface(IInterface)
    ['{00000000-0000-0000-0000-000000000000}']
    function Get: Integer;
    property Value: Integer read Get;
  end;
  TObj = object(TBase)
    procedure Run;
  end;
  TIntHelper = record helper for Integer
    function Twice: Integer;
  end;
  TStrHelper = class helper (TBase) for TStrings
  end;
  TColor = (clRed, clGreen = 5, clBlue);
  PFoo = ^TFoo;
  TProc = procedure(Sender: TObject) of object;
  TCb = function: Integer; stdcall;
  TId = type Integer;)",
     "interface IFoo [F]\n"
     "interface IBar <IInterface>\n"
     "  method Get\n"
     "  property Value\n"
     "object TObj <TBase>\n"
     "  method Run\n"
     "helper TIntHelper <Integer>\n"
     "  method Twice\n"
     "helper TStrHelper <TStrings>\n"
     "enum TColor\n"
     "  enum-value clRed\n"
     "  enum-value clGreen\n"
     "  enum-value clBlue\n"
     "type PFoo\n"
     "type TProc\n"
     "type TCb\n"
     "type TId\n"},
    {"nested types and class constants",
     R"(type
  TOuter = class
  public type
    TInner = class
      FValue: Integer;
    end;
  public const
    Limit = 10;
  end;)",
     "class TOuter\n"
     "  class TInner (public)\n"
     "    field FValue\n"
     "  constant Limit (public)\n"},
    {"generic types and methods, of both dialects",
     R"(type
  TList<T> = class
    procedure Add(const Item: T);
  end;
  generic TFPGList<T> = class
  end;
  TRepo<T: class, constructor; U: record> = class(TBase<T>)
    FItems: TList<T>;
  end;
implementation
procedure TList<T>.Add(const Item: T);
begin
end;)",
     "class TList [G]\n"
     "  method Add ~11\n"
     "    parameter Item\n"
     "class TFPGList [G]\n"
     "class TRepo [G] <TBase<T>>\n"
     "  field FItems\n"
     "implementation-section\n"
     "routine TList<T>.Add [BG] ~3\n"
     "  parameter Item\n"},
    {"method bodies link to their declarations, overloads in order",
     R"(unit U;
interface
type
  TFoo = class
    procedure Bar; overload;
    procedure Bar(X: Integer); overload;
    type TIn = class procedure Deep; end;
  end;
function Free(A: Integer): Integer;
implementation
procedure TFoo.Bar;
begin
end;
procedure TFoo.Bar(X: Integer);
begin
end;
procedure TFoo.TIn.Deep;
begin
end;
function Free(A: Integer): Integer;
begin
  Result := A;
end;
end.)",
     "unit U\n"
     "interface-section\n"
     "class TFoo\n"
     "  method Bar ~11\n"
     "  method Bar ~14\n"
     "    parameter X\n"
     "  class TIn\n"
     "    method Deep ~17\n"
     "routine Free ~20\n"
     "  parameter A\n"
     "implementation-section\n"
     "routine TFoo.Bar [B] ~5\n"
     "routine TFoo.Bar [B] ~6\n"
     "  parameter X\n"
     "routine TFoo.TIn.Deep [B] ~7\n"
     "routine Free [B] ~9\n"
     "  parameter A\n"},
    {"nested routines, locals, labels, forward and external",
     R"(program P;
procedure Later; forward;
function Ext(X: Integer): Integer; cdecl; external 'lib' name 'ext';
procedure Outer(A: Integer);
label 10;
const Max = 3;
var I, J: Integer;
type TLocal = record F: Integer; end;
  procedure Inner;
  var K: Integer;
  begin
  end;
begin
end;
procedure Later;
begin
end;
procedure Asm1; { a body elsewhere, not forward }
procedure Local; iocheck; [external name 'FPC_LOCAL'];
procedure Last;
begin
end;
begin
  Outer(1);
end.)",
     "program P\n"
     "routine Later [F] ~15\n"
     "routine Ext [X]\n"
     "  parameter X\n"
     "routine Outer [B]\n"
     "  parameter A\n"
     "  label 10\n"
     "  constant Max\n"
     "  variable I\n"
     "  variable J\n"
     "  record TLocal\n"
     "    field F\n"
     "  routine Inner [B]\n"
     "    variable K\n"
     "routine Later [B] ~2\n"
     "routine Asm1\n"
     "routine Local [X]\n"
     "routine Last [B]\n"
     "main-block\n"},
    {"constants, typed constants, variables and resource strings",
     R"(const
  A = 1;
  B: array[0..1] of Integer = (1, 2);
  C = 'x' deprecated;
threadvar
  T: Integer;
var
  P: Pointer absolute A;
  Q: Integer = 4;
  F: function(X: Integer): Integer; cdecl; external;
  G: procedure of object;
resourcestring
  SHello = 'Hello';)",
     "constant A\n"
     "constant B\n"
     "constant C\n"
     "variable T\n"
     "variable P\n"
     "variable Q\n"
     "variable F\n"
     "variable G\n"
     "resourcestring SHello\n"},
    {"operators, class operators and method resolution",
     R"(type
  TVec = record
    class operator Add(const A, B: TVec): TVec;
    class operator Implicit(X: Integer): TVec;
  end;
  TCom = class(TObject, IUnknown)
    function IUnknown._AddRef = MyAddRef;
    function MyAddRef: Integer; stdcall;
  end;
operator + (const A, B: TVec) R: TVec;
begin
end;)",
     "record TVec\n"
     "  method Add [C]\n"
     "    parameter A\n"
     "    parameter B\n"
     "  method Implicit [C]\n"
     "    parameter X\n"
     "class TCom <TObject, IUnknown>\n"
     "  method IUnknown._AddRef\n"
     "  method MyAddRef\n"
     "routine + [B]\n"
     "  parameter A\n"
     "  parameter B\n"},
    {"words of the language used as names",
     R"(type
  TRec = record
    Default: Integer;
    Name, Index, Read: string;
    Operator: TOp;
  end;
procedure Run(object: Pointer; out Data);
begin
end;)",
     "record TRec\n"
     "  field Default\n"
     "  field Name\n"
     "  field Index\n"
     "  field Read\n"
     "  field Operator\n"
     "routine Run [B]\n"
     "  parameter object\n"
     "  parameter Data\n"},
    {"escaped identifiers of the modern syntax are names",
     "var &begin: Integer; &type, X: string;",
     "variable begin\n"
     "variable type\n"
     "variable X\n",
     TSyntax::Modern},
    {"includes and regions",
     R"({$REGION 'Setup'}
{$I defines.inc}
type
  TFoo = class
  {$INCLUDE 'members.inc'}
  end;
{$ENDREGION}
{$region})",
     "region Setup\n"
     "include defines.inc\n"
     "class TFoo\n"
     "  include members.inc\n"
     "region\n"},
    {"directives inside declarations belong to them",
     R"(procedure A({$I params.inc} X: Integer);
var V: Integer;
begin
end;
type TFoo {$I a.inc} = record F: Integer; end;
var P {$I b.inc}, Q: record R: Integer; end;)",
     "routine A [B]\n"
     "  include params.inc\n"
     "  parameter X\n"
     "  variable V\n"
     "record TFoo\n"
     "  include a.inc\n"
     "  field F\n"
     "variable P\n"
     "  include b.inc\n"
     "variable Q\n"
     "  field R\n"},
    {"asm bodies declare nothing",
     R"(procedure Fast; assembler;
asm
  mov eax, 1
  @@end: jmp @@end
end;
procedure Next;
begin
end;)",
     "routine Fast [B]\n"
     "routine Next [B]\n"},
    // Broken and partial code.
    {"an unclosed class ends where the implementation begins",
     R"(unit U;
interface
type
  TFoo = class
    procedure Bar;
implementation
procedure TFoo.Bar;
begin
end;
end.)",
     "unit U\n"
     "interface-section\n"
     "class TFoo\n"
     "  method Bar ~7\n"
     "implementation-section\n"
     "routine TFoo.Bar [B] ~5\n"},
    {"an unclosed class ends at a method body's heading",
     R"(type
  TFoo = class
    FX: Integer;
procedure TFoo.Go;
begin
end;)",
     "class TFoo\n"
     "  field FX\n"
     "routine TFoo.Go [B]\n"},
    {"an end too many is passed over",
     R"(procedure A;
begin
end;
end;
end;
procedure B;
begin
end;)",
     "routine A [B]\n"
     "routine B [B]\n"},
    {"an unclosed begin ends at the next routine's heading",
     R"(procedure A;
begin
  if X then begin
    Y;
procedure B;
begin
end;)",
     "routine A [B]\n"
     "routine B [B]\n"},
    {"an include of bare method bodies",
     R"(constructor TFoo.Create;
begin
  inherited;
end;

procedure TFoo.Helper; inline;
var
  I: Integer;
begin
end;)",
     "routine TFoo.Create [B]\n"
     "routine TFoo.Helper [B]\n"
     "  variable I\n"},
    {"an include of bare class members",
     R"(  private
    FCount: Integer;
    procedure Grow; virtual;
    function Get(I: Integer): Pointer;
  public
    property Count: Integer read FCount;
    class var Shared: Integer;)",
     "field FCount (private)\n"
     "method Grow (private)\n"
     "method Get (private)\n"
     "  parameter I\n"
     "property Count (public)\n"
     "field Shared (public) [C]\n"},
    {"an include of declarations with sections between them",
     R"(function A(X: Integer): Integer; external 'k' name 'A';
function B: Boolean;
function C(P: Pointer): Pointer;

type
  T = Integer;
procedure D; cdecl;
var
  V: Integer;
function E: Integer;)",
     "routine A [X]\n"
     "  parameter X\n"
     "routine B\n"
     "routine C\n"
     "  parameter P\n"
     "type T\n"
     "routine D\n"
     "variable V\n"
     "routine E\n"},
    {"an include of bodies with nested routines and local declarations",
     R"(procedure Outer;
  procedure Inner;
  begin
  end;
begin
end;
function Other: Integer;
const K = 1;
begin
end;)",
     "routine Outer [B]\n"
     "  routine Inner [B]\n"
     "routine Other [B]\n"
     "  constant K\n"},
    {"an include of statements declares nothing",
     R"(  X := 1;
  case X of
    1: Y := 2;
  end;
10: X := 2;)",
     ""},
    {"a heading without anything after it",
     "procedure", ""},
    {"a type section cut short",
     "type TFoo = ", "type TFoo\n"},
    {"a uses clause cut short",
     "uses A, ", "uses\n  used-unit A\n"},
    {"an empty text", "", ""},
};

// Without a name generator the tests are numbered by row from 0, so a row inserted in the middle
// renumbers those after it. The prefix Structure may be used again below because it need only be
// unique for one fixture.
INSTANTIATE_TEST_SUITE_P(Structure, OutlineTest, testing::ValuesIn(OutlineCases));

// Has no Syntax field, unlike the outline row: these sources are scanned with whatever syntax
// FromText sets.
struct TBlockCase {
  const char* Name;
  const char* Source;
  const char* Expected;
  friend void PrintTo(const TBlockCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class BlockTest : public testing::TestWithParam<TBlockCase> {};

TEST_P(BlockTest, PairsTheBlocks) {
  const TBlockCase& Case = GetParam();
  // The structure can stay a temporary here, since it lives until the end of the full expression
  // and RenderBlocks returns a string that owns its characters.
  EXPECT_EQ(RenderBlocks(ScanStructure(TSourceText::FromText(Case.Source))), Case.Expected) << Case.Source;
}

// Pairs are expected in the order in which they open, not close, so an outer pair precedes those
// inside it. Both places are the first column of their token: in "procedure A; begin end; end;"
// the begin is at column 14 and its end at 20, giving "begin 1:14-1:20", and the second end adds
// no row. In "begin X := (A]); end." the stray bracket at 14 is skipped and the paren still closes
// at 15.
const TBlockCase BlockCases[] = {
    {"statements of every kind",
     R"(begin
  try
    case X of 1: Y; end;
    repeat A[I] := (B); until C;
  finally
  end;
  asm nop end;
end.)",
     "begin 1:1-8:1\n"
     "try 2:3-6:3\n"
     "case 3:5-3:21\n"
     "repeat 4:5-4:25\n"
     "bracket 4:13-4:15\n"
     "paren 4:20-4:22\n"
     "asm 7:3-7:11\n"},
    {"class and record bodies, with a variant part that has no end of its own",
     R"(type
  TFoo = class end;
  TRec = record case Integer of 0: (A: Byte); end;)",
     "class 2:10-2:16\n"
     "record 3:10-3:47\n"
     "paren 3:36-3:44\n"},
    {"an end too many closes nothing",
     "procedure A; begin end; end;",
     "begin 1:14-1:20\n"},
    {"a repeat left open by an end, and an unclosed begin",
     R"(procedure A;
begin
  repeat
end;
procedure B;
begin
  X := (1;)",
     "begin 2:1-4:1\n"
     "repeat 3:3-\n"
     "begin 6:1-\n"
     "paren 7:8-\n"},
    {"a closing bracket of the wrong kind is passed over",
     "begin X := (A]); end.",
     "begin 1:1-1:18\n"
     "paren 1:12-1:15\n"},
    {"anonymous methods keep their blocks inside the statement",
     R"(procedure Run;
begin
  Queue(procedure begin Go; end);
end;)",
     "begin 2:1-4:1\n"
     "paren 3:8-3:32\n"
     "begin 3:19-3:29\n"},
};

INSTANTIATE_TEST_SUITE_P(Structure, BlockTest, testing::ValuesIn(BlockCases));

const char* const LookupSource = R"(unit U;
interface
type
  TFoo = class
  private
    FValue: Integer;
    procedure Sort;
  end;
var Global: Integer;
implementation
var FValue: string;
procedure TFoo.Sort;
var Local: Integer;
  procedure Inner(Arg: Integer);
  begin
    Arg := Local + FValue;
  end;
begin
  Inner(Global);
end;
end.)";

TEST(UnitStructure, PlacesAndRanges) {
  const TUnitStructure Structure = ScanStructure(TSourceText::FromText(LookupSource));
  const std::vector<TStructureItem>& Items = Structure.Items();
  // The name is given in small letters although the source has TFoo: names are matched without
  // regard to case. The result is a list of indexes into Items, as one name may have several
  // items.
  const std::vector<std::int32_t> Foo = Structure.FindNamed("tfoo");
  ASSERT_EQ(Foo.size(), 1u);
  const TStructureItem& Class = Items[Foo[0]];
  EXPECT_EQ(Class.Start, (TPlace{3, 3}));
  EXPECT_EQ(Class.NameAt, (TPlace{3, 3}));
  // End is exclusive. With the indent, "end;" covers columns 3 to 6, and the semicolon counts as
  // part of the declaration.
  EXPECT_EQ(Class.End, (TPlace{7, 7}));  // past "end;"

  const std::vector<std::int32_t> Sort = Structure.FindNamed("Sort");
  // Matches come in source order, so Sort[0] is the declaration in the class and Sort[1] the body.
  // The size is asserted first because both are used as indexes below.
  ASSERT_EQ(Sort.size(), 2u);
  const TStructureItem& Body = Items[Sort[1]];
  // A routine starts at its first word, while NameAt passes over the qualifier: "procedure " fills
  // columns 1 to 10 and "TFoo." 11 to 15, which puts Sort at 16.
  EXPECT_EQ(Body.Start, (TPlace{11, 1}));
  EXPECT_EQ(Body.NameAt, (TPlace{11, 16}));
  EXPECT_EQ(Body.End, (TPlace{19, 5}));
  // The link must hold in both directions, so that either item leads to the other.
  EXPECT_EQ(Body.Counterpart, Sort[0]);
  EXPECT_EQ(Items[Sort[0]].Counterpart, Sort[1]);

  // Innermost first; nothing outside every declaration but the sections.
  EXPECT_EQ(Structure.QualifiedName(Structure.ItemAt({15, 5})), "TFoo.Sort.Inner");
  // Column 6 is the second letter of FValue: a place anywhere within an item finds it, not just
  // its first column.
  EXPECT_EQ(Structure.QualifiedName(Structure.ItemAt({5, 6})), "TFoo.FValue");
  EXPECT_EQ(Structure.QualifiedName(Structure.ItemAt({18, 3})), "TFoo.Sort");
  // This place is on the word "interface", inside a section but inside no declaration. ItemAt
  // gives -1 there, and SectionAt is the call that answers for sections.
  EXPECT_EQ(Structure.ItemAt({1, 1}), -1);
  // The section items have empty names, yet a search for the empty name must not return them.
  EXPECT_TRUE(Structure.FindNamed("").empty());
  // QualifiedName accepts -1, so the result of an ItemAt that found nothing can be passed straight
  // on.
  EXPECT_EQ(Structure.QualifiedName(-1), "");
  EXPECT_EQ(Items[Structure.SectionAt({15, 5})].Kind, TItemKind::ImplementationSection);
  EXPECT_EQ(Structure.SectionAt({0, 1}), -1);
}

TEST(UnitStructure, LookupFollowsScopes) {
  const TUnitStructure Structure = ScanStructure(TSourceText::FromText(LookupSource));
  const std::vector<TStructureItem>& Items = Structure.Items();
  // Describes the hit by kind, qualified name and 1-based line, because the name alone cannot tell
  // apart the two FValue, or the declaration of Sort from its body.
  auto Found = [&](std::string_view Name, TPlace At) -> std::string {
    const std::int32_t Index = Structure.Lookup(Name, At);
    if (Index < 0) return "none";
    return std::string(ItemKindName(Items[Index].Kind)) + " " + Structure.QualifiedName(Index) + " line " +
           std::to_string(Items[Index].Start.Line + 1);
  };
  // Both places are on the first word of a statement: Arg in the body of Inner, and the call of
  // Inner in the body of Sort.
  const TPlace InInner{15, 5}, InSort{18, 3};
  // Arg is found in the innermost scope, with its case ignored.
  EXPECT_EQ(Found("arg", InInner), "parameter TFoo.Sort.Inner.Arg line 14");
  // Inner has no Local of its own, so the search moves out to the routine that encloses it.
  EXPECT_EQ(Found("Local", InInner), "variable TFoo.Sort.Local line 13");
  // The class's field hides the unit's variable inside the method.
  EXPECT_EQ(Found("FValue", InInner), "field TFoo.FValue line 6");
  // Inner is called from the body that declares it, so a nested routine counts among the names of
  // its outer routine.
  EXPECT_EQ(Found("Inner", InSort), "routine TFoo.Sort.Inner line 14");
  EXPECT_EQ(Found("Global", InSort), "variable Global line 9");
  // A body stands for its declaration.
  EXPECT_EQ(Found("Sort", InSort), "method TFoo.Sort line 7");
  // Outside the method, the unit's own.
  EXPECT_EQ(Found("FValue", {20, 1}), "variable FValue line 11");
  // A parameter is visible only inside its own routine. The search goes outwards from Sort and
  // must not go down into Inner.
  EXPECT_EQ(Found("Arg", InSort), "none");
  EXPECT_EQ(Found("Nowhere", InSort), "none");

  // What a unit using this one sees: the interface's names only.
  auto Seen = [&](std::string_view Name) -> std::string {
    // Takes no place, unlike Lookup: the answer is the same wherever the using unit stands.
    const std::int32_t Index = Structure.LookupInterface(Name);
    return Index < 0 ? "none" : Structure.QualifiedName(Index) + " line " + std::to_string(Items[Index].Start.Line + 1);
  };
  EXPECT_EQ(Seen("tfoo"), "TFoo line 4");
  EXPECT_EQ(Seen("Global"), "Global line 9");
  EXPECT_EQ(Seen("FValue"), "none");  // the implementation's variable, and a member
  // Neither item called Sort qualifies: one is a member of the class, the other a body in the
  // implementation.
  EXPECT_EQ(Seen("Sort"), "none");
  const TUnitStructure Colors =
      ScanStructure(TSourceText::FromText("unit C; interface type TColor = (clRed); implementation "
                                          "type TShade = (shDark); end."));
  // clRed is a child of the enum TColor in the item list, yet it must be found by its bare name,
  // as Pascal code uses it. The value of the enum in the implementation stays hidden.
  EXPECT_GE(Colors.LookupInterface("clRed"), 0);
  EXPECT_EQ(Colors.LookupInterface("shDark"), -1);
}

// Many names at the top: each is found, in any letter case, the
// interface's before the implementation's of the same name.
TEST(UnitStructure, LookupAtTheTopFindsEachOfManyNames) {
  // Gives 3000 interface constants, then 1500 that redeclare every second one in small letters and
  // 1500 named D, about 6000 names at the top level.
  constexpr int Count = 3000;
  auto Name = [](const char* Prefix, int Number) {
    std::string Text(Prefix);
    Text += std::to_string(Number);
    return Text;
  };
  std::string Source = "unit Many; interface const\n";
  for (int I = 0; I < Count; ++I) Source += "  " + Name("C", I) + " = 1;\n";
  Source += "implementation const\n";
  // Steps by two, so only even numbers are declared again. For 4 this adds "c4 = 0; D4 = 1;", a
  // second c4 that competes with the interface's C4 and a D4 that has no rival.
  for (int I = 0; I < Count; I += 2) Source += "  " + Name("c", I) + " = 0; " + Name("D", I) + " = 1;\n";
  Source += "end.\n";
  const TUnitStructure Structure = ScanStructure(TSourceText::FromText(Source));
  const std::vector<TStructureItem>& Items = Structure.Items();
  for (int I = 0; I < Count; ++I) {
    const std::int32_t Found = Structure.Lookup(Name("c", I), {});
    ASSERT_GE(Found, 0) << I;
    EXPECT_EQ(Items[Found].Start.Line, I + 1) << I;
    EXPECT_EQ(Items[Found].Section, TSection::Interface) << I;
    // D exists for even numbers only, so an odd one must miss: this catches a lookup that settles
    // for a near match.
    EXPECT_EQ(Structure.Lookup(Name("D", I), {}) >= 0, I % 2 == 0) << I;
    // Holds for odd and even alike: the name is either not declared at all or declared only in the
    // implementation.
    EXPECT_EQ(Structure.LookupInterface(Name("d", I)), -1) << I;
  }
  // C3000 is one past the last constant. C300 exists and is a prefix of it, so a comparison that
  // stopped early would wrongly succeed.
  EXPECT_EQ(Structure.Lookup(Name("C", Count), {}), -1);
}

TEST(UnitStructure, BlockAtFindsEitherToken) {
  const TUnitStructure Structure = ScanStructure(TSourceText::FromText("begin\n  X := (1);\nend."));
  // Column 3 is inside the word begin, so a place need not be the token's first column. The result
  // is asserted because it is used as an index below.
  const std::int32_t Begin = Structure.BlockAt({0, 3});
  ASSERT_GE(Begin, 0);
  EXPECT_EQ(Structure.BlockAt({2, 1}), Begin);
  EXPECT_EQ(Structure.Blocks()[Begin].Close, (TPlace{2, 1}));
  // Starts from the closing parenthesis at column 10. The opening one at column 8 must then give
  // the same index.
  const std::int32_t Paren = Structure.BlockAt({1, 10});
  ASSERT_GE(Paren, 0);
  EXPECT_EQ(Structure.Blocks()[Paren].Kind, TBlockKind::Paren);
  EXPECT_EQ(Structure.BlockAt({1, 8}), Paren);
  // X lies between begin and end but on neither word. BlockAt answers for the token under the
  // place, not for the enclosing block.
  EXPECT_EQ(Structure.BlockAt({1, 3}), -1);
  EXPECT_EQ(Structure.BlockAt({0, 6}), -1);  // just past "begin"

  // A class's pair opens at its word, before the pair of its ancestors.
  const TUnitStructure Class = ScanStructure(TSourceText::FromText("type TFoo = class(TBar) end;"));
  // Two pairs that nest: the class from column 13 to 25 and the ancestor list from 18 to 23.
  ASSERT_EQ(Class.Blocks().size(), 2u);
  auto KindAt = [&](std::int32_t Column) {
    const std::int32_t Index = Class.BlockAt({0, Column});
    return Index < 0 ? std::string("none") : BlockNames[static_cast<int>(Class.Blocks()[Index].Kind)];
  };
  // The columns are the "end" at 25, the word class at 13, the two parentheses at 18 and 23, and
  // the space between them and the end at 24. The space is inside the class pair and still gives
  // none.
  EXPECT_EQ(KindAt(25), "class");
  EXPECT_EQ(KindAt(13), "class");
  EXPECT_EQ(KindAt(18), "paren");
  EXPECT_EQ(KindAt(23), "paren");
  EXPECT_EQ(KindAt(24), "none");
}

TEST(UnitStructure, ViewsLiveAsLongAsTheStructure) {
  // Declared outside the inner block so that it outlives Source. The name is read after that
  // handle is gone, and the view is only good if the structure itself holds on to the text.
  TUnitStructure Structure;
  {
    const TSourceText Source = TSourceText::FromText("type TLonely = class end;");
    Structure = ScanStructure(Source);
  }
  ASSERT_EQ(Structure.Items().size(), 1u);
  EXPECT_EQ(Structure.Items()[0].Name, "TLonely");
}

// Nesting far beyond any real source, of every construct that nests:
// read without exhausting the stack, the items kept to a bounded depth.
// A region opened after the last token (its directive never closed, so it
// swallows the rest) still ends where it began at the earliest; the fuzz
// target found it ending before.
TEST(UnitStructure, ARegionOpenedAfterTheLastTokenEndsNoEarlierThanItBegins) {
  for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
    // The brace opens at column 8 of the second line, after the 3, and has no closing brace. The
    // "end." that follows is comment text, so no token comes after the region's start that could
    // supply its end.
    const TUnitStructure Structure =
        ScanStructure(TSourceText::FromText("unit U;\nx := 3 {$region\r    more\nend.\n").WithSyntax(Syntax));
    EXPECT_EQ(StructureFault(Structure, true), "");
    // The region is looked up by kind because it has no name to search for, and so that the test
    // does not depend on its index.
    const auto Region = std::find_if(Structure.Items().begin(), Structure.Items().end(),
                                     [](const TStructureItem& Item) { return Item.Kind == TItemKind::Region; });
    // Asserted, not expected, since the next line dereferences the iterator.
    ASSERT_NE(Region, Structure.Items().end());
    EXPECT_GE(Region->End, Region->Start);
  }
}

TEST(UnitStructure, ReadsDeepNestingWithinBounds) {
  // The count of levels for each construct. A scanner that recursed once per level without a limit
  // would need this many stack frames.
  constexpr int N = 100000;
  auto Times = [](const char* Text, int Count) {
    std::string Out;
    for (int I = 0; I < Count; ++I) Out += Text;
    return Out;
  };
  // Not every part is balanced. There is one more class than there are ends for the classes, and
  // the last part opens parentheses, begins and repeats in equal number but closes only with
  // parentheses and a single end. Deep nesting and recovery from unclosed blocks are thus met in
  // the same scan, one construct after the other.
  const std::string Source = "type T = record\n" + Times("a: record\n", N) + Times("end;\n", N) + "end;\n" +
                             "type X = class\n" + Times("type Y = class\n", N) + Times("end;", N) +
                             "var v: " + Times("array of ", N) + Times("record ", N) + Times("end; ", N) +
                             Times("procedure P; var V: Integer;\n", N) + Times("begin end;\n", N) +
                             "type R = record case Integer of 0: (" + Times("a: Integer; case Integer of 0: (", N) +
                             Times(")", N) + "); end;\n" +
                             "begin\n" + Times("(", N) + Times("begin ", N) + Times("repeat ", N) + Times(")", N) + "end.";
  const TUnitStructure Structure = ScanStructure(TSourceText::FromText(Source));
  EXPECT_EQ(StructureFault(Structure, true), "");
  int Deepest = 0;
  const std::vector<TStructureItem>& Items = Structure.Items();
  for (const TStructureItem& Item : Items) {
    int Depth = 0;
    // The walk stops at 1000 so that a broken depth limit makes the test fail instead of crawl:
    // chains of up to 100000 links for as many items would take quadratic time. The cap is above
    // the 200 allowed below, so a stopped walk still fails.
    for (std::int32_t P = Item.Parent; P >= 0 && Depth < 1000; P = Items[P].Parent) ++Depth;
    Deepest = std::max(Deepest, Depth);
  }
  EXPECT_LT(Deepest, 200);
  // The lower bound guards the other side: a scanner that kept its depth small by flattening
  // everything would pass the first check but not this one.
  EXPECT_GT(Deepest, 10);
}

// A thread's scans share their working memory: a scan that follows larger
// ones, and their leftovers, gives what it gives as the thread's first.
TEST(UnitStructure, AScanAfterOthersOnTheThreadGivesWhatAFirstScanGives) {
  std::vector<std::string> Texts;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(TW_TEST_DATA))
    if (Entry.is_regular_file() && (Entry.path().extension() == ".pas" || Entry.path().extension() == ".inc"))
      Texts.push_back(ReadBytes(Entry.path().string()));
  // Largest first, then cut pieces of each: every later text is shorter
  // than what an earlier scan left behind.
  std::sort(Texts.begin(), Texts.end(), [](const std::string& A, const std::string& B) { return A.size() > B.size(); });
  ASSERT_GE(Texts.size(), 3u);
  // N is fixed before the loop because the loop appends to the same vector. With Texts.size() as
  // the condition it would never end. A text of 900 bytes adds its first 300, which usually stops
  // in the middle of a declaration.
  for (std::size_t I = 0, N = Texts.size(); I < N; ++I) Texts.push_back(Texts[I].substr(0, Texts[I].size() / 3));
  // Items and pairs are both turned into one string, so the comparison covers the two lists and
  // keeps nothing of the structure itself.
  const auto Shape = [](const std::string& Text) {
    const TUnitStructure Structure = ScanStructure(TSourceText::FromText(Text));
    return Render(Structure) + RenderBlocks(Structure);
  };
  std::vector<std::string> Alone(Texts.size());
  for (std::size_t I = 0; I < Texts.size(); ++I) std::thread([&] { Alone[I] = Shape(Texts[I]); }).join();
  // Here the scans all run on the test's own thread, one after another, so each but the first
  // meets the memory used by its predecessors.
  for (std::size_t I = 0; I < Texts.size(); ++I) EXPECT_EQ(Shape(Texts[I]), Alone[I]) << "text " << I;
}

// Real sources cut, thinned, repeated and shuffled token by token: the scan
// must end, keep its invariants, and never make more than a few items and
// pairs per token.
TEST(UnitStructure, SurvivesMangledFixtures) {
  std::vector<std::filesystem::path> Paths;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(TW_TEST_DATA))
    if (Entry.is_regular_file() && (Entry.path().extension() == ".pas" || Entry.path().extension() == ".inc" ||
                                    Entry.path().extension() == ".pp"))
      Paths.push_back(Entry.path());
  // Directory order is unspecified. All files draw from one random sequence, so the order must be
  // fixed for a round to see the same damage again.
  std::sort(Paths.begin(), Paths.end());
  // Keeps the test from passing without work when the data directory is empty or wrong.
  ASSERT_GE(Paths.size(), 3u);

  // The seed is fixed, so a failing round comes back on the next run. The distributions and
  // std::shuffle may differ between standard libraries, so the round numbers carry over only
  // within one of them.
  std::mt19937 Random(20270103);
  std::vector<TTokenView> Tokens, Mangled;
  for (const std::filesystem::path& Path : Paths) {
    for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
      // The tokens are views into this text. It must stay alive through all the rounds below,
      // which copy and move views but never the characters.
      const TSourceText Source = TSourceText::FromText(ReadBytes(Path.string())).WithSyntax(Syntax);
      ReadAllTokens(Source, Tokens);
      // The undamaged tokens are checked first, so that a fault in a later round can be put down
      // to the mangling.
      ASSERT_EQ(StructureFault(ScanStructure(Tokens), true), "") << Path;
      for (int Round = 0; Round < 200; ++Round) {
        // Each round starts again from the full list, so damage does not add up and a round can be
        // studied by itself.
        Mangled = Tokens;
        const int How = Round % 4;
        // An empty list needs the special case: size() - 1 is unsigned and would wrap to a huge
        // upper bound.
        std::uniform_int_distribution<std::size_t> Pos(0, Mangled.empty() ? 0 : Mangled.size() - 1);
        if (How == 0) {
          Mangled.resize(Pos(Random));  // cut anywhere
        } else if (How == 1) {
          // Drop runs of tokens here and there.
          for (int Cut = 0; Cut < 8 && !Mangled.empty(); ++Cut) {
            // Pos was set up for the full length, and earlier cuts have shortened the list, so the
            // remainder brings the position back in range. With 88 of 100 tokens left, 95 becomes
            // 7. The loop condition rules out a division by zero.
            const std::size_t From = Pos(Random) % Mangled.size();
            // Between 1 and 12 tokens, clipped at the end of the list: from position 85 of 88 at
            // most 3 are dropped.
            const std::size_t Length = std::min<std::size_t>(Random() % 12 + 1, Mangled.size() - From);
            Mangled.erase(Mangled.begin() + From, Mangled.begin() + From + Length);
          }
        } else if (How == 2) {
          // Repeat a run: an end too many, a begin too many.
          const std::size_t From = Pos(Random);
          const std::size_t Length = std::min<std::size_t>(Random() % 40 + 1, Mangled.size() - From);
          // The run is taken from Tokens, which still equals Mangled here, because a vector may
          // not insert a range of itself. The copy goes in directly before the original, so the
          // run occurs twice in a row.
          Mangled.insert(Mangled.begin() + From, Tokens.begin() + From, Tokens.begin() + From + Length);
        } else {
          // Shuffle a window, or everything.
          const std::size_t From = Round % 8 == 3 ? 0 : Pos(Random);
          const std::size_t Length = Round % 8 == 3 ? Mangled.size() : std::min<std::size_t>(Random() % 200 + 2, Mangled.size() - From);
          // Each token keeps its own line and column when it moves, so the scanner then meets
          // places that jump backwards.
          std::shuffle(Mangled.begin() + From, Mangled.begin() + From + Length, Random);
        }
        const TUnitStructure Structure = ScanStructure(Mangled);
        // A repeated run brings places back, as a shuffle does.
        ASSERT_EQ(StructureFault(Structure, How <= 1), "") << Path << " round " << Round;
        // The limit is one item and one pair per token left, so a list cut down to nothing must
        // give neither.
        EXPECT_LE(Structure.Items().size(), Mangled.size());
        EXPECT_LE(Structure.Blocks().size(), Mangled.size());
      }
    }
  }
}

} // namespace
