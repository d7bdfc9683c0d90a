#pragma once
// The structure of one Pascal source, found by one pass over its token
// stream: what a unit declares and where (its header, sections, uses
// clauses, types with their members, routines, constants, variables), the
// include directives and regions, and the pairs of block words and
// brackets. Read by the viewer's outline and go-to-declaration, by the
// tags and outline writers, and by anything that links a name to where it
// is declared.
//
// It is a scanner, not a compiler: it follows the shape of declarations
// and blocks and nothing of their meaning. Any token stream is accepted,
// of either syntax, broken or partial: an unclosed class ends where the
// next section or routine body begins, an "end" that closes nothing is
// passed over, and a file that is only a fragment (an include file of bare
// method bodies, or of the members of a class declared elsewhere) gives
// those bodies and members without a parent. The pass takes time linear in
// the tokens and never fails.
//
// Conditional directives are not evaluated: the code of every branch is
// read, one branch after the other, as if the directives were not there.
// So a declaration written in two branches is listed twice, and a "begin"
// that each of two branches opens before one shared "end" leaves a pair
// unclosed. (A uses clause is the exception: a name after a directive
// stands for a "," there.)
//
// Words are recognised by their text in any letter case, whatever kind
// (tkIdentifier or tkReserved) the tokenizer gave them, so directives such
// as "read", "strict" or "helper" are found however a syntax classifies
// them. "&begin" (an escaped identifier) is never a word of the language.
// Tokens inside asm blocks are never declarations.
//
// Places follow the token model: Line from 0, Column from 1, both counted
// in bytes of the source.

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/Tokenizer.h"
#include "tokenizer/SourceText.h"

struct TPlace {
  std::int32_t Line = -1;   // 0-based; -1: no place
  std::int32_t Column = 0;  // 1-based
  friend bool operator==(const TPlace&, const TPlace&) = default;
  friend auto operator<=>(const TPlace&, const TPlace&) = default;
  bool Valid() const { return Line >= 0; }
};

enum class TItemKind : std::uint8_t {
  // The header: "unit X", "program X", "library X", "package X". Its range
  // runs to the end of the text.
  Unit,
  Program,
  Library,
  Package,
  // Sections, from their word to the last token before the next section
  // (or the end of the unit). MainBlock is the "begin ... end." of a
  // program or library, or of a unit written without "initialization".
  InterfaceSection,
  ImplementationSection,
  InitializationSection,
  FinalizationSection,
  MainBlock,
  // A uses clause (also "requires" and "contains" of a package), from its
  // word to its ";"; its children are the UsedUnit items, one per name,
  // each with its whole dotted name.
  Uses,
  UsedUnit,
  // {$I name} and {$INCLUDE name}: Name is the file as written (see
  // IncludedFileName in SourceReferences.h); the range is the directive.
  Include,
  // {$REGION 'text'} ... {$ENDREGION}: Name is the text (quotes removed,
  // may be empty). A region that is never closed runs to the end of the
  // text. Regions nest among themselves only: their range is what matters,
  // never their children.
  Region,
  // Types. Their range runs from the name to the ";" after the type (for
  // those with a body, after its "end"). Forward declarations ("TFoo =
  // class;", "IFoo = interface;") are these kinds with ifForward set.
  Class,
  Record,
  Object,
  Interface,       // interface and dispinterface
  Helper,          // class helper, record helper, type helper
  ClassReference,  // "class of TFoo"
  Enum,            // "(a, b, c)"; the values are its EnumValue children
  EnumValue,
  Type,            // any other type: alias, pointer, set, array, subrange, procedural, specialization
  // Members of a class, record, object, interface or helper.
  Field,
  Method,          // a routine heading inside a type
  Property,
  // A routine outside a type: a free procedure or function, a method's
  // body ("procedure TFoo.Bar"), a nested routine (its parent is the
  // routine it is nested in), a heading in an interface section, a forward
  // or external declaration. With a body, the range runs from its first
  // word to the ";" after the body's "end".
  Routine,
  // Routine parameters (children of their Method or Routine) and labels.
  Parameter,
  Label,
  // Declarations of a "const", "var"/"threadvar" or "resourcestring"
  // section: at unit level, inside a routine (its children), or inside a
  // type (class constants and class variables; fields are Field).
  Constant,
  Variable,
  ResourceString,
};
inline constexpr int ItemKindCount = static_cast<int>(TItemKind::ResourceString) + 1;

// "unit", "program", ..., "class", "record", ..., "routine", "resourcestring":
// lower case, one word, stable (the outline format uses it).
std::string_view ItemKindName(TItemKind Kind);
// True for the kinds that declare a type (Class ... Type).
bool IsTypeKind(TItemKind Kind);

enum class TVisibility : std::uint8_t {
  Default,  // no visibility word before it, or not a member
  Private,
  StrictPrivate,
  Protected,
  StrictProtected,
  Public,
  Published,
  Automated,
};
// "private", "strict private", ...; empty for Default.
std::string_view VisibilityName(TVisibility Visibility);

// The section an item stands in. None: before any section word (a
// program, a package, or a fragment with no section of its own).
enum class TSection : std::uint8_t { None, Interface, Implementation, Initialization, Finalization };

// The word a routine or method begins with.
enum class TRoutineWord : std::uint8_t { None, Procedure, Function, Constructor, Destructor, Operator };
// "procedure", ...; empty for None.
std::string_view RoutineWordName(TRoutineWord Word);

enum TItemFlags : std::uint8_t {
  ifForward = 1u << 0,      // a routine or type declared ahead of its definition ("forward", "TFoo = class;")
  ifExternal = 1u << 1,     // a routine whose body lies elsewhere ("external")
  ifBody = 1u << 2,         // a routine with a body (begin/asm ... end) here
  ifClassMember = 1u << 3,  // "class procedure", "class var", "class property", ...
  ifGeneric = 1u << 4,      // a type or routine with type parameters ("TList<T>", "generic TList<T>")
};

struct TStructureItem {
  TItemKind Kind = TItemKind::Type;
  TVisibility Visibility = TVisibility::Default;
  TSection Section = TSection::None;
  TRoutineWord Word = TRoutineWord::None;  // routines and methods
  std::uint8_t Flags = 0;                  // TItemFlags

  // Views into the source's bytes (see TUnitStructure for how long they
  // live). Name: the declared name, without type parameters ("TList" of
  // "TList<T>"); a header's and a used unit's whole dotted name
  // ("System.SysUtils"); empty for sections, a uses clause and a nameless
  // region.
  std::string_view Name;
  // A method body's class as written before the name: "TFoo" of
  // "TFoo.Bar", "TOuter.TInner" of "TOuter.TInner.Bar", "TList<T>" of
  // "TList<T>.Add" (blanks and comments between the parts are kept, as
  // the source has them; QualifiedName reads it without them). Empty for
  // every other item.
  std::string_view Scope;
  // UsedUnit: the file after "in", quotes removed. Class, Object,
  // Interface and Record: the parenthesised list of ancestors as written
  // ("TStrings", "TInterfacedObject, IFoo"). Helper: the type after "for".
  // ClassReference: the class after "of". Empty otherwise.
  std::string_view Detail;

  TPlace Start;   // the item's first token
  TPlace End;     // just past the item's last byte, on that byte's line
  TPlace NameAt;  // Name's first byte; Start for items without a name

  std::int32_t Parent = -1;  // index of the enclosing item; -1 at the top
  // Items [index + 1, SubtreeEnd) are this item's descendants.
  std::int32_t SubtreeEnd = 0;
  // The other half of a pair: a method's declaration and its body, an
  // interface heading or forward declaration and its routine's body, a
  // forward type declaration and its full declaration. -1 when there is
  // none in this source.
  std::int32_t Counterpart = -1;
};

enum class TBlockKind : std::uint8_t {
  Begin,    // begin ... end
  Try,      // try ... end (through except or finally)
  Case,     // case ... end, as a statement; a record's variant part has no end of its own
  Record,   // record ... end, also "record helper"
  Class,    // class, object, interface, dispinterface ... end
  Asm,      // asm ... end
  Repeat,   // repeat ... until
  Paren,    // ( ... )
  Bracket,  // [ ... ]
};

// One pair of tokens that open and close a block. Close is not Valid when
// the text ends, or a routine body or section begins, before the pair is
// closed. An "end" or a bracket that closes nothing is in no pair.
struct TBlockPair {
  TBlockKind Kind = TBlockKind::Begin;
  TPlace Open;   // the opening token's first byte
  TPlace Close;  // the closing token's first byte
  std::int32_t OpenLength = 0;   // bytes of the opening token
  std::int32_t CloseLength = 0;  // bytes of the closing token; 0 when not closed
};

// The structure of one source. A cheap value to move; the views in its
// items point into the bytes of the tokens it was scanned from (into the
// TSourceText it holds, when made by ScanStructure(const TSourceText&)).
// Nothing changes it after the scan: its const members may be called from
// several threads at once, so a scan made on a worker thread can be handed
// to the one that shows it.
class TUnitStructure {
public:
  TUnitStructure() = default;

  // In the order their first tokens stand in the text; an item's
  // descendants follow it directly (up to its SubtreeEnd).
  const std::vector<TStructureItem>& Items() const { return FItems; }
  // Ordered by Open.
  const std::vector<TBlockPair>& Blocks() const { return FBlocks; }

  // The innermost item whose range [Start, End) holds At, ignoring the
  // header, sections, regions and uses clauses (which hold everything
  // within them); -1 when none does.
  std::int32_t ItemAt(TPlace At) const;
  // The same for the innermost section; -1 outside every section.
  std::int32_t SectionAt(TPlace At) const;
  // The pair one of whose two tokens covers At; -1 when At is on neither
  // token of any pair.
  std::int32_t BlockAt(TPlace At) const;

  // Every item named Name in any letter case, in order, except sections,
  // uses clauses, includes and regions; none for an empty Name.
  std::vector<std::int32_t> FindNamed(std::string_view Name) const;
  // The declaration that Name, written at At, most likely means, by
  // Pascal's scopes as far as a scanner can follow them: a parameter,
  // local or nested routine of a routine holding At (innermost first);
  // then, in a method's body, a member of its class and of the classes it
  // is nested in; then a declaration at unit level (types, routines,
  // constants, variables, enum values), the interface's before the
  // implementation's. A routine's body counts only where it has no
  // declaration. -1 when the unit declares no such name.
  std::int32_t Lookup(std::string_view Name, TPlace At) const;
  // What another unit that uses this one sees of Name: its declaration at
  // unit level in the interface section (a type, routine heading,
  // constant, variable, resource string, or a value of an enumeration
  // declared there); -1 when the interface declares no such name.
  std::int32_t LookupInterface(std::string_view Name) const;
  // Name qualified by the types and routines around it: "TStringList.Sort"
  // for a method declaration or body, "TOuter.TInner.FValue", "Outer.Inner"
  // for a nested routine; a method body's Scope without its blanks,
  // comments and type parameters.
  std::string QualifiedName(std::int32_t Index) const;

private:
  friend class TStructureScan;
  friend TUnitStructure ScanStructure(const TSourceText& Source);
  // Fills FTopNames once the items are complete.
  void IndexTopNames();
  // The top level's declaration of Name, the interface's first.
  std::int32_t TopNamed(std::string_view Name) const;
  std::vector<TStructureItem> FItems;
  std::vector<TBlockPair> FBlocks;
  std::vector<std::int32_t> FSections;      // indices of the section items, in order
  std::vector<std::int32_t> FBlocksByClose;  // indices of the closed pairs, by Close
  // The names declared at the top level (enum values of its enums too),
  // chained by a hash of the lowered name, so that a lookup at the top
  // does not go through all of them: FTopHeads[hash & mask] is the first
  // entry of a chain (-1: none), each entry an item and the next entry.
  struct TNameEntry {
    std::int32_t Item;
    std::int32_t Next;
  };
  std::vector<std::int32_t> FTopHeads;
  std::vector<TNameEntry> FTopNames;
  TSourceText FSource;  // keeps the views valid when the structure was scanned from a source
};

// Tokens: a whole stream as the tokenizer gives it, in order (ReadAllTokens
// in SourceReferences.h). The views in the result point into the tokens'
// text, which must outlive it.
TUnitStructure ScanStructure(std::span<const TTokenView> Tokens);
// Tokenizes Source by its syntax and scans it; the result keeps Source's
// bytes alive. A form (TDialect::Form) has an empty structure.
TUnitStructure ScanStructure(const TSourceText& Source);
