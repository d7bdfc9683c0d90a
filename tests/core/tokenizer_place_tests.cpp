// The modern syntax reads a directive or other context word as reserved
// only where it means something, and reads Free Pascal's words and nested
// comments only in that dialect. Each case lists the words of its source in
// order, a reserved one marked with "+", then the other tokens it checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tokenizer/Tokenizer.h"
#include "tokenizer/SourceText.h"
#include "tokenizer/WordPlace.h"
#include "tokenizer_support.h"

namespace {

// Starting states for the cases below. A state holds a dialect and a nested comments flag; the
// flag is off for Delphi and on for Free Pascal. A mode or modeswitch directive inside a case's
// source can still change the state from there on.
constexpr TDialectState Delphi = DialectDefaults(TDialect::Delphi);
constexpr TDialectState Fpc = DialectDefaults(TDialect::FreePascal);

// The views point into Source, which the caller keeps.
struct TTokens {
  // Must stay ahead of Tokens: members are destroyed in reverse order, so the views go before the
  // text they point into. Handing out Tokens without this member would leave the views dangling.
  TSourceText Source;
  std::vector<TTokenView> Tokens;
};

// Reads the whole of Text in the modern syntax. The source is placed in Result before the parser
// is built over it, so that the views refer to the text that is returned along with them and not
// to a local that ends here.
TTokens ModernTokens(const std::string& Text, TDialectState Dialect) {
  TTokens Result{TSourceText::FromText(Text).WithSyntax(TSyntax::Modern).WithDialect(Dialect), {}};
  TTokenizer Parser(Result.Source);
  // The batch size only sets how many tokens one call may hand over. A longer source takes several
  // rounds, and a count of zero ends the loop.
  TTokenView Batch[64];
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch)))
    Result.Tokens.insert(Result.Tokens.end(), Batch, Batch + Count);
  return Result;
}

// The words, "+" before a reserved one; an asm block's tokens are left out.
std::string Words(const std::string& Text, TDialectState Dialect) {
  std::string Out;
  // Read has to be a named local that outlives the loop, because each Token.Text is a view into
  // Read.Source.
  const TTokens Read = ModernTokens(Text, Dialect);
  for (const TTokenView& Token : Read.Tokens) {
    // Numbers, strings, symbols, comments and directives drop out here as well, so "default 0
    // nodefault" is listed as "+default +nodefault". In "x.asm mov end;" the "mov" has another
    // kind, which leaves "x +asm +end".
    if (Token.Kind != tkIdentifier && Token.Kind != tkReserved) continue;
    // The blank goes before a word and not after it, so the expected lists need no trailing blank
    // and a source without words gives "".
    if (!Out.empty()) Out += ' ';
    if (Token.Kind == tkReserved) Out += '+';
    Out += Token.Text;
  }
  return Out;
}

// One row of a table: the state to start in, the source, and the list that Words() must give for
// it. The field Words holds the expected list and has nothing but its name in common with the
// function.
struct TCase {
  TDialectState Dialect;
  const char* Source;
  const char* Words;
};

// Runs the half-open range from Begin up to but not including End. It uses EXPECT_EQ, so one wrong
// case does not hide those after it, and the message shows the source on one line with "|" for
// each line break.
void Check(const TCase* Begin, const TCase* End) {
  for (const TCase* Case = Begin; Case != End; ++Case)
    EXPECT_EQ(Words(Case->Source, Case->Dialect), Case->Words) << Replace(Case->Source, '\n', "|");
}

// A word after a dot is a member's name, whatever it would mean elsewhere: even "end" and "begin"
// lose their mark in "a.end + b.begin". The word that names a routine is plain too, so "procedure
// Register;" marks "procedure" alone. After a dotted name such as "TFoo.Write" the parameter list
// is read as usual, and "const" there is reserved.
TEST(PlaceRules, MembersAndRoutineNamesAreIdentifiers) {
  const TCase Cases[] = {
      {Delphi, "Stream.Read(Buf, 4);", "Stream Read Buf"},
      {Delphi, "Obj.Message := 1; p.default := d;", "Obj Message p default d"},
      {Delphi, "GetTypeRegistry().Register(x);", "GetTypeRegistry Register x"},
      {Delphi, "x := a.end + b.begin + c.string;", "x a end b begin c string"},
      {Delphi, "procedure Register;", "+procedure Register"},
      {Delphi, "function TFoo.Write(const B): Integer;", "+function TFoo Write +const B Integer"},
      {Delphi, "constructor TFoo.Create; destructor Destroy;", "+constructor TFoo Create +destructor Destroy"},
      {Delphi, "procedure Read; procedure Index(I: Integer); overload;",
       "+procedure Read +procedure Index I Integer +overload"},
      // A range's end is no member.
      {Delphi, "a: array[0..High] of Read;", "a +array High +of Read"},
      {Delphi, "uses System.Classes, Winapi.Windows;", "+uses System Classes Winapi Windows"},
      // "asm" opens its block wherever it stands.
      {Delphi, "x.asm mov end;", "x +asm +end"},
  };
  Check(std::begin(Cases), std::end(Cases));
}

// The words that other tests expect as reserved stand here as variables, fields, parameters, calls
// and values, and must all come out plain. Truly reserved words around them keep their mark: in
// "Name: string; Index: Integer" only "string" has one.
TEST(PlaceRules, DirectiveWordsAreIdentifiersInCode) {
  const TCase Cases[] = {
      {Delphi, "Read(F, X); Write(Y); Index := 0;", "Read F X Write Y Index"},
      {Delphi, "var Message: TMessage; Default, Name: Integer;", "+var Message TMessage Default Name Integer"},
      {Delphi, "if Private = Public then Stored := Platform;", "+if Private Public +then Stored Platform"},
      {Delphi, "begin Cdecl := Forward(Override); Result := Absolute; end;",
       "+begin Cdecl Forward Override Result Absolute +end"},
      {Delphi, "type TRec = record Read, Write: Integer; Index: Byte; end;",
       "+type TRec +record Read Write Integer Index Byte +end"},
      {Delphi, "Sealed := Helper + Reference + Strict;", "Sealed Helper Reference Strict"},
      {Delphi, "procedure P(Name: string; Index: Integer);", "+procedure P Name +string Index Integer"},
      // Free Pascal's words mean nothing to Delphi.
      {Delphi, "generic := specialize(bitpacked); operator := 1;", "generic specialize bitpacked operator"},
  };
  Check(std::begin(Cases), std::end(Cases));
}

// A visibility word is reserved where a member can start inside an open class, record, object or
// interface body. In the nested case TA and then TB open; the first "end" closes TB, so "private"
// still belongs to TA and is marked; the second closes TA, so the "private" after it is a plain
// name. A heading that ends at once, as "class;" or "class(TB);" does, must not leave a body open,
// or the assignment after it would be marked.
TEST(PlaceRules, VisibilityAtAMembersStartInsideBodies) {
  const TCase Cases[] = {
      {Delphi, "type TFoo = class(TBar)\nprivate\n  FX: Integer;\nstrict protected\npublic\nend;",
       "+type TFoo +class TBar +private FX Integer +strict +protected +public +end"},
      {Delphi, "TFoo = class private FX: Integer; published property X: Integer read FX; end;",
       "TFoo +class +private FX Integer +published +property X Integer +read FX +end"},
      {Delphi, "TR = record strict private A: Integer; public B: Integer; end;",
       "TR +record +strict +private A Integer +public B Integer +end"},
      {Delphi, "TOb = object private A: Integer; end; IX = interface ['{0}'] procedure P; end;",
       "TOb +object +private A Integer +end IX +interface +procedure P +end"},
      {Delphi, "TA = class automated procedure P; dispid 3; end;", "TA +class +automated +procedure P +dispid +end"},
      // Nested bodies close one by one.
      {Delphi, "TA = class type TB = record X: Byte; end; private Y: TB; end;\nprivate := 1;",
       "TA +class +type TB +record X Byte +end +private Y TB +end private"},
      // After the body, or without one, visibility words are identifiers.
      {Delphi, "TA = class;\nprivate := protected;", "TA +class private protected"},
      {Delphi, "TA = class(TB);\npublic := 1;", "TA +class TB public"},
      {Delphi, "TC = class of TA; public := 1;", "TC +class +of TA public"},
      // "strict" alone is a word like any other.
      {Delphi, "TA = class strict: Integer; end;", "TA +class strict Integer +end"},
      // Code closes what broken code left open.
      {Delphi, "TA = class(TB)\n{$IFDEF X} TA = class(TC) {$ENDIF}\nend;\nbegin private := 1; end.",
       "TA +class TB TA +class TC +end +begin private +end"},
  };
  Check(std::begin(Cases), std::end(Cases));
}

// These words depend on the one before them, and some on the one after. "helper", "sealed" and
// "abstract" count right after "class" or "record". "reference" needs both a place where a type is
// expected and a following "to": in "for I := Reference to Helper do" the "to" is there, but the
// place is an expression, so the word stays plain. In a generic's angle brackets, "record" and
// "class" are reserved yet open no body.
TEST(PlaceRules, WordsAfterClassRecordAndType) {
  const TCase Cases[] = {
      {Delphi, "TA = class sealed end; TB = class abstract(TA) end;",
       "TA +class +sealed +end TB +class +abstract TA +end"},
      {Delphi, "TH = class helper for TObject procedure P; end;",
       "TH +class +helper +for TObject +procedure P +end"},
      {Delphi, "TH = record helper for System.Integer function S: string; end;",
       "TH +record +helper +for System Integer +function S +string +end"},
      {Delphi, "TR = record class operator Add(A, B: TR): TR; end;",
       "TR +record +class +operator Add A B TR TR +end"},
      {Delphi, "TP = reference to procedure(X: Integer);", "TP +reference +to +procedure X Integer"},
      {Delphi, "var P: reference to function: Boolean;", "+var P +reference +to +function Boolean"},
      {Delphi, "for I := Reference to Helper do;", "+for I Reference +to Helper +do"},
      {Delphi, "if A = Reference then X := Reference;", "+if A Reference +then X Reference"},
      // A constraint, not a body.
      {Delphi, "TG<T: record> = class end;\nprivate := 0;", "TG T +record +class +end private"},
      {Delphi, "TG<T: class, constructor> = class end;", "TG T +class +constructor +class +end"},
  };
  Check(std::begin(Cases), std::end(Cases));
}

// The word right after "property" is its name, so in "property Read: Integer read FRead" the first
// Read is plain and the second reserved. The word after a specifier is its value: "read Index
// write Stored" leaves Index and Stored plain. The Items case shows that the property is not over
// at its first semicolon, since "default" after it is still reserved. Numbers such as the 3 of
// "index 3" are absent from the lists because Words() skips them.
TEST(PlaceRules, PropertySpecifiers) {
  const TCase Cases[] = {
      {Delphi, "property Read: Integer read FRead write FWrite default 0 nodefault;",
       "+property Read Integer +read FRead +write FWrite +default +nodefault"},
      {Delphi, "property Items[Index: Integer]: string read Get write Put; default;",
       "+property Items Index Integer +string +read Get +write Put +default"},
      {Delphi, "property X: Integer index 3 read GetX stored False;",
       "+property X Integer +index +read GetX +stored False"},
      {Delphi, "property I: IFoo read FI implements IFoo;", "+property I IFoo +read FI +implements IFoo"},
      {Delphi, "property V: OleVariant readonly dispid 5; property W: Integer writeonly;",
       "+property V OleVariant +readonly +dispid +property W Integer +writeonly"},
      {Delphi, "property L: TList<Integer> read FL;", "+property L TList Integer +read FL"},
      {Delphi, "property Default: Integer read Index write Stored;",
       "+property Default Integer +read Index +write Stored"},
      // Outside a property, the same words are plain.
      {Delphi, "x := Read + Index; Default(T);", "x Read Index Default T"},
  };
  Check(std::begin(Cases), std::end(Cases));
}

// Directives follow the header's semicolon and may come in a row, each with its own. The same word
// can go either way: "register" is marked here after a finished header, but was plain as the
// routine's name in "procedure Register;". In the same way "name" is marked after "external
// user32", and plain as a field after "virtual;". A parameter's "out" is a modifier in "out X",
// while in "const Out" the modifier has already been given, so Out is the name.
TEST(PlaceRules, RoutineDirectivesAfterTheHeader) {
  const TCase Cases[] = {
      {Delphi, "procedure P; cdecl; overload; inline;", "+procedure P +cdecl +overload +inline"},
      {Delphi, "function F: Integer; stdcall; safecall; register; pascal; winapi;",
       "+function F Integer +stdcall +safecall +register +pascal +winapi"},
      {Delphi, "procedure P; virtual; abstract; override; dynamic; reintroduce; final; static;",
       "+procedure P +virtual +abstract +override +dynamic +reintroduce +final +static"},
      {Delphi, "procedure P; assembler; forward; varargs; unsafe; export;",
       "+procedure P +assembler +forward +varargs +unsafe +export"},
      {Delphi, "procedure WMPaint(var M: TMessage); message WM_PAINT;",
       "+procedure WMPaint +var M TMessage +message WM_PAINT"},
      {Delphi, "function MessageBox(H: HWND): Integer; stdcall;\n  external user32 name 'MessageBoxA' delayed;",
       "+function MessageBox H HWND Integer +stdcall +external user32 +name +delayed"},
      {Delphi, "procedure P; external 'lib' index 3;", "+procedure P +external +index"},
      {Delphi, "procedure P; deprecated 'use Q'; procedure Q; platform; experimental;",
       "+procedure P +deprecated +procedure Q +platform +experimental"},
      {Delphi, "TProc = procedure(A: Integer) of object; stdcall;",
       "TProc +procedure A Integer +of +object +stdcall"},
      {Delphi, "procedure P(out X: Integer; const Out: Integer);", "+procedure P +out X Integer +const Out Integer"},
      // The declaration after the directives starts afresh.
      {Delphi, "procedure P; overload;\nvar Read: Integer;\nbegin Read := Name; end;",
       "+procedure P +overload +var Read Integer +begin Read Name +end"},
      {Delphi, "TA = class procedure P; virtual; Name: string; end;",
       "TA +class +procedure P +virtual Name +string +end"},
  };
  Check(std::begin(Cases), std::end(Cases));
}

// Hints are marked after a declaration, even after the "end" of a class, and are plain in an
// expression. "name" and "index" are marked after an exported routine, also for the second one
// after the comma. "requires" and "contains" are marked in a package, while a unit may use them,
// and "package" itself, as variable names.
TEST(PlaceRules, HintsAbsoluteExportsAndPackages) {
  const TCase Cases[] = {
      {Delphi, "unit U platform;\nconst C = 1 deprecated 'x';", "+unit U +platform +const C +deprecated"},
      {Delphi, "var X: Integer absolute Y; Z: Byte experimental;",
       "+var X Integer +absolute Y Z Byte +experimental"},
      {Delphi, "TA = class end deprecated;", "TA +class +end +deprecated"},
      {Delphi, "absolute := platform + deprecated;", "absolute platform deprecated"},
      {Delphi, "exports F name 'f', G index 2 resident;", "+exports F +name G +index +resident"},
      {Delphi, "package P;\nrequires rtl;\ncontains A in 'A.pas';\nend.",
       "+package P +requires rtl +contains A +in +end"},
      {Delphi, "unit U; var requires, contains, package: Integer;",
       "+unit U +var requires contains package Integer"},
  };
  Check(std::begin(Cases), std::end(Cases));
}

// The first column is only where reading starts. The case with "{$mode delphi}" starts in Free
// Pascal and reads "generic" as plain, and those with "{$mode objfpc}" and "{$MODE FPC}" start in
// Delphi and read Free Pascal's words as reserved. The directive itself is not in the lists, being
// no word token. An "operator" that opens a declaration is marked even before ":=", which is then
// the operator's name, but is plain after a dot.
TEST(PlaceRules, FreePascalWords) {
  const TCase Cases[] = {
      {Fpc, "type generic TBox<T> = class end; TI = specialize TBox<Integer>;",
       "+type +generic TBox T +class +end TI +specialize TBox Integer"},
      {Fpc, "TR = bitpacked record A: Boolean; end;", "TR +bitpacked +record A Boolean +end"},
      {Fpc, "operator + (A, B: TV) R: TV;\noperator := (A: Integer) R: TV;", "+operator A B TV R TV +operator A Integer R TV"},
      {Fpc, "x := Obj.operator;", "x Obj operator"},
      // Free Pascal's public with its name after a routine.
      {Fpc, "procedure P; public name 'p';", "+procedure P +public +name"},
      {Fpc, "{$mode delphi} generic := 1;", "generic"},
      {Delphi, "{$mode objfpc} x := specialize T<I>;", "x +specialize T I"},
      {Delphi, "{$MODE FPC} generic T<X> = class end;", "+generic T X +class +end"},
  };
  Check(std::begin(Cases), std::end(Cases));
}

// Kinds of the non-blank tokens, "kind:text".
std::string Kinds(const std::string& Text, TDialectState Dialect) {
  std::string Out;
  const TTokens Read = ModernTokens(Text, Dialect);
  for (const TTokenView& Token : Read.Tokens) {
    // End-of-line tokens are kept, which lets a case show where a comment breaks over lines. Their
    // text is empty, so they print as "EndOfLine:".
    if (Token.Kind == tkSpace) continue;
    if (!Out.empty()) Out += ' ';
    // The first two characters of the kind's name are cut off, so tkComment prints as "Comment". A
    // symbol ":" gives "Symbol::", the first colon being the separator.
    Out += std::string(TokenKindName(Token.Kind)).substr(2) + ":" + std::string(Token.Text);
  }
  return Out;
}

// With nesting on, a comment ends when its depth is back at zero. In "{ a { b } c } x" the depth
// goes 1, 2, 1, 0, so one token reaches up to the x. With nesting off, the first closing bracket
// ends it, and "c" and the last "}" become tokens of their own.
TEST(PlaceRules, CommentsNestInFreePascalModes) {
  // Separate from TCase because the last field is compared with Kinds() and not with Words(), so
  // it lists symbols, comments and line ends too.
  struct TNestCase {
    TDialectState Dialect;
    const char* Source;
    const char* Kinds;
  };
  // In "(*(*)*) x *)" a star that has served to open a comment cannot also help to close it. The
  // two openings give depth 2, the ")" next to the second is plain text, the "*)" after that goes
  // down to 1, and the last one to 0. In the case over three lines the depth is 2 at the first
  // line end and 1 at the second, and each line still gives its own comment token.
  const TNestCase Cases[] = {
      {Fpc, "{ a { b } c } x", "Comment:{ a { b } c } Identifier:x EndOfLine:"},
      {Delphi, "{ a { b } c } x", "Comment:{ a { b } Identifier:c Symbol:} Identifier:x EndOfLine:"},
      {Fpc, "(* a (* b *) c *) x", "Comment:(* a (* b *) c *) Identifier:x EndOfLine:"},
      {Delphi, "(* a (* b *) c *) x", "Comment:(* a (* b *) Identifier:c Symbol:* Symbol:) Identifier:x EndOfLine:"},
      // Each form counts its own brackets only.
      {Fpc, "{ (* } x *)", "Comment:{ (* } Identifier:x Symbol:* Symbol:) EndOfLine:"},
      {Fpc, "(* { *) x }", "Comment:(* { *) Identifier:x Symbol:} EndOfLine:"},
      {Fpc, "(*(*)*) x *)", "Comment:(*(*)*) x *) EndOfLine:"},
      // Across lines, the depth carries.
      {Fpc, "{ a {\nb }\nc } x", "Comment:{ a { EndOfLine: Comment:b } EndOfLine: Comment:c } Identifier:x EndOfLine:"},
      {Fpc, "{$modeswitch nestedcomments-}{ a { b } c",
       "Preprocessor:{$modeswitch nestedcomments-} Comment:{ a { b } Identifier:c EndOfLine:"},
      {Delphi, "{$modeswitch nestedcomments+}{ a { b } c }",
       "Preprocessor:{$modeswitch nestedcomments+} Comment:{ a { b } c } EndOfLine:"},
      {Delphi, "{$mode objfpc}{ { } }\n{$mode delphi}{ { } }",
       "Preprocessor:{$mode objfpc} Comment:{ { } } EndOfLine: Preprocessor:{$mode delphi} Comment:{ { } "
       "Symbol:} EndOfLine:"},
      {Delphi, "(*$MODE OBJFPC*){ { } }", "Preprocessor:(*$MODE OBJFPC*) Comment:{ { } } EndOfLine:"},
      // A directive nests like a comment, and a mode inside a comment is none.
      {Fpc, "{$IFDEF X { y } }z", "Preprocessor:{$IFDEF X { y } } Identifier:z EndOfLine:"},
      {Delphi, "{ {$mode objfpc} { } }", "Comment:{ {$mode objfpc} Comment:{ } Symbol:} EndOfLine:"},
      {Fpc, "s := '{'; // { x", "Identifier:s Symbol:: Symbol:= String:'{' Symbol:; Comment:// { x EndOfLine:"},
  };
  for (const TNestCase& Case : Cases)
    EXPECT_EQ(Kinds(Case.Source, Case.Dialect), Case.Kinds) << Replace(Case.Source, '\n', "|");
}

// With Auto the extension decides, without regard to case, and only that of the last path part
// counts: "a.pp/x" has none and "dir.pas/X.LPR" has LPR. A path with no known extension, or an
// empty one, gives Delphi. An explicit choice wins over the extension, as "x.pp" with the Delphi
// choice shows.
TEST(Dialects, ChosenByNameOrByTheUser) {
  struct TPathCase {
    const char* Path;
    TDialectChoice Choice;
    TDialect Dialect;
  };
  const TPathCase Cases[] = {
      {"x.pp", TDialectChoice::Auto, TDialect::FreePascal},
      {"dir.pas/X.LPR", TDialectChoice::Auto, TDialect::FreePascal},
      {"x.pas", TDialectChoice::Auto, TDialect::Delphi},
      {"x.inc", TDialectChoice::Auto, TDialect::Delphi},
      {"a.pp/x", TDialectChoice::Auto, TDialect::Delphi},
      {"", TDialectChoice::Auto, TDialect::Delphi},
      {"x.pp", TDialectChoice::Delphi, TDialect::Delphi},
      {"x.pas", TDialectChoice::FreePascal, TDialect::FreePascal},
  };
  for (const TPathCase& Case : Cases) {
    const TDialectState State = DialectForPath(Case.Path, Case.Choice);
    EXPECT_EQ(State.Dialect, Case.Dialect) << Case.Path;
    // Nested comments come with the dialect, so choosing Free Pascal by either way must switch
    // them on, and Delphi must leave them off.
    EXPECT_EQ(State.NestedComments, Case.Dialect == TDialect::FreePascal) << Case.Path;
  }
  // Turning a choice into its name and back must give the same choice, or a name written out could
  // not be read again. A new choice has to be added to this list by hand.
  for (const TDialectChoice Choice : {TDialectChoice::Auto, TDialectChoice::Delphi, TDialectChoice::FreePascal})
    EXPECT_EQ(DialectChoiceFromName(DialectChoiceName(Choice)), Choice);
  EXPECT_EQ(DialectChoiceFromName("FPC"), TDialectChoice::FreePascal);
  // An unknown name gives no value instead of falling back to Auto, so the caller can tell the two
  // apart.
  EXPECT_EQ(DialectChoiceFromName("freepascal"), std::nullopt);
}

TEST(Dialects, DirectivesThatSwitchThem) {
  struct TDirectiveCase {
    const char* Text;
    // No value means that the text must not count as a dialect directive. This differs from a
    // directive that leaves Delphi as it was, such as "{$Mode Delphi}", where a value is expected.
    std::optional<TDialectState> After; // from Delphi
  };
  // A mode sets both parts of the state, and "{$mode tp}" shows that they are separate: Free
  // Pascal without nested comments. A modeswitch changes the flag alone, so Delphi stays Delphi
  // with the flag on. A missing closing bracket is accepted, but a blank after "$", a longer word
  // such as "modes" or a missing "$" is not.
  const TDirectiveCase Cases[] = {
      {"{$mode objfpc}", Fpc},
      {"{$MODE FPC}", Fpc},
      {"{$Mode Delphi}", Delphi},
      {"{$mode delphiunicode}", Delphi},
      {"{$mode tp}", TDialectState{TDialect::FreePascal, false}},
      {"(*$mode objfpc*)", Fpc},
      {"{$mode objfpc", Fpc},
      {"{$modeswitch nestedcomments}", TDialectState{TDialect::Delphi, true}},
      {"{$modeswitch nestedcomments+}", TDialectState{TDialect::Delphi, true}},
      {"{$modeswitch nestedcomments-}", Delphi},
      {"{$modeswitch advancedrecords}", std::nullopt},
      {"{$mode unknown}", std::nullopt},
      {"{$ mode objfpc}", std::nullopt},
      {"{$modes objfpc}", std::nullopt},
      {"{ mode objfpc}", std::nullopt},
  };
  for (const TDirectiveCase& Case : Cases) {
    const std::optional<TDialectDirective> Directive = ParseDialectDirective(Case.Text);
    // This has to be an ASSERT: the next line reads *Case.After whenever a directive was found,
    // which is valid only if both sides agree on having a value.
    ASSERT_EQ(Directive.has_value(), Case.After.has_value()) << Case.Text;
    if (Directive) EXPECT_EQ(Applied(Delphi, *Directive), *Case.After) << Case.Text;
  }
  // The quick search that guesses a piece's dialect sees the same, the
  // last one winning, a mode before a switch undone by the switch.
  EXPECT_EQ(TDialectChanges::Of("x {$mode objfpc} y {$modeswitch nestedcomments-} z").AppliedTo(Delphi),
            (TDialectState{TDialect::FreePascal, false}));
  // The other order: the later mode sets the flag anew, so nothing of the earlier switch is left.
  EXPECT_EQ(TDialectChanges::Of("{$modeswitch nestedcomments-}\n(*$mode fpc*)").AppliedTo(Delphi), Fpc);
  // Other directives and a hexadecimal number also contain "$" but must leave the starting state
  // alone.
  EXPECT_EQ(TDialectChanges::Of("{$R+} $1F {$I x}").AppliedTo(Fpc), Fpc);
}

// A classic parser of a text marked Free Pascal reads it as ever: the
// dialect is the modern rules' alone.
TEST(Dialects, ClassicSyntaxIgnoresTheDialect) {
  const std::string Text = "{ a { b } c } private.Read generic";
  // Neither source asks for a syntax, so both parsers use the default one and differ only in the
  // dialect mark. The text has a nested comment, a visibility word and a Free Pascal word, each of
  // which the modern rules treat by dialect or place.
  TTokenizer Classic(TSourceText::FromText(Text).WithDialect(Fpc));
  TTokenizer Plain(TSourceText::FromText(Text));
  TToken A, B;
  // Both parsers step together until Plain has finished. Should Classic have more tokens, the Eof
  // check after the loop catches it.
  do {
    Classic.NextToken(A);
    Plain.NextToken(B);
    EXPECT_EQ(A.Kind, B.Kind) << A.Text;
    EXPECT_EQ(A.Text, B.Text);
  } while (!Plain.Eof());
  EXPECT_TRUE(Classic.Eof());
  // A default carry means that no comment depth or other state is left over, although the text has
  // a nested opening bracket.
  EXPECT_EQ(Classic.Carry(), TTokenizer::TCarry{});
}

// The place rules take most steps from tables worked out from the rules
// when the program is built; from every state, whatever the word or
// symbol, a step by the tables must leave the same state and give the same
// answer as the rules alone. The counts take the values the rules tell
// apart and a few between; the token after a word is each one the rules
// look for.
TNextToken NoNext(const unsigned char*, const unsigned char*) { return {}; }
// These peeks give a fixed answer and ignore both pointers, which is why the test can pass null
// and needs no source text. The first field is the number of a word, the second a symbol; the one
// that does not apply is zero.
TNextToken NextFor(const unsigned char*, const unsigned char*) { return {WordPlaceWords::For, 0}; }
TNextToken NextTo(const unsigned char*, const unsigned char*) { return {WordPlaceWords::To, 0}; }
TNextToken NextPrivate(const unsigned char*, const unsigned char*) { return {WordPlaceWords::Private, 0}; }
TNextToken NextComma(const unsigned char*, const unsigned char*) { return {0, ','}; }
TNextToken NextGreater(const unsigned char*, const unsigned char*) { return {0, '>'}; }

// Goes through the product of the field values instead of sources, so it also covers states that
// no case above leads to. For each state there are 256 symbol steps, and then each word in both
// dialects with each of the six peeks.
TEST(PlaceRules, StepTablesAgreeWithTheRules) {
  const TPeekNext Peeks[] = {NoNext, NextFor, NextTo, NextPrivate, NextComma, NextGreater};
  // The values 254 and 255 test the top of a byte, where a table and the rules could differ in how
  // they count up. With seven values for each of the two counts, every other combination is tried
  // 49 times.
  const std::uint8_t Counts[] = {0, 1, 2, 3, 128, 254, 255};
  int Failures = 0;
  const auto Report = [&](const TWordPlace& From, const char* What, int Token) {
    // A single wrong table entry can show up in a great many states, so just the first ten are
    // described, while Failures goes on counting.
    if (++Failures <= 10)
      ADD_FAILURE() << What << " " << Token << " from Expect " << int(From.Expect) << ", Prev " << int(From.Prev)
                    << ", Paren " << int(From.Paren) << ", Body " << int(From.Body) << ", Flags "
                    << int(From.Flags);
  };
  // The loops take exExports, pvOther and fPackage as the last values of their kind. An enumerator
  // or flag added beyond one of them is not tested until the bound here is moved.
  for (int Expect = 0; Expect <= TWordPlace::exExports; ++Expect)
    for (int Prev = 0; Prev <= TWordPlace::pvOther; ++Prev)
      for (const std::uint8_t Paren : Counts)
        for (const std::uint8_t Body : Counts)
          for (std::uint8_t Flags = 0; Flags <= TWordPlace::fPackage; ++Flags) {
            TWordPlace From;
            From.Expect = static_cast<TWordPlace::TExpect>(Expect);
            From.Prev = static_cast<TWordPlace::TPrev>(Prev);
            From.Paren = Paren;
            From.Body = Body;
            From.Flags = Flags;
            // The counter is an int because an unsigned char would wrap from 255 to 0 and never
            // end the loop.
            for (int Byte = 0; Byte < 256; ++Byte) {
              // Both copies start afresh from From, so each step is judged alone and a difference
              // cannot carry over into the next one.
              TWordPlace ByTable = From, ByRules = From;
              ByTable.Symbol(static_cast<unsigned char>(Byte));
              ByRules.SymbolByRules(static_cast<unsigned char>(Byte));
              if (!(ByTable == ByRules)) Report(From, "symbol", Byte);
            }
            // Words are tried in both dialects since the same word can be reserved in one and
            // plain in the other. Symbol() takes no dialect, so the loop above has no need of
            // this.
            for (const TDialect Dialect : {TDialect::Delphi, TDialect::FreePascal})
              for (const TPeekNext Peek : Peeks)
                for (int Word = 0; Word < WordPlaceWords::Count; ++Word) {
                  TWordPlace ByTable = From, ByRules = From;
                  const auto W = static_cast<std::uint8_t>(Word);
                  const bool Table = ByTable.Word(W, Dialect, Peek, nullptr, nullptr);
                  const bool Rules = ByRules.WordByRules(W, Dialect, Peek, nullptr, nullptr);
                  // The answer and the state are compared separately: a table could mark the word
                  // correctly and still leave a state that misreads a later one.
                  if (Table != Rules || !(ByTable == ByRules)) Report(From, "word", Word);
                }
          }
  // The reports stop at ten, so this line gives the full number of differences.
  EXPECT_EQ(Failures, 0);
}

} // namespace
