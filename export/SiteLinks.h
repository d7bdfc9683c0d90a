#pragma once
// Which declaration a name in a page of the site stands for, found by its
// name alone as a cross-referencer without a compiler finds it:
//
//   1. the page's own unit, by the structure scanner's scopes (Lookup: a
//      routine's locals and parameters, a method's class, the unit level);
//   2. the unit level of the page's unit as a whole: its own file and every
//      file it includes, through chains of includes (so a name declared in
//      classesh.inc, included by classes.pp, is known to all of classes.pp
//      and to stringl.inc, which classes.pp also includes);
//   3. the interfaces of the units its uses clauses name, the last unit
//      that declares the name first, as Pascal reads them; a unit's
//      interface includes what the files it includes there declare.
//
// An include file is read as part of the unit that includes it (the nearest
// includer, by the site's nearest rule, when several do, and through
// chains to the first file with a unit, program, library or package
// header). A name no rule finds stays plain text.
//
// In a method body whose class is declared in another file of the unit
// (stringl.inc's "procedure TStringList.Sort"), the class's own members are
// found too, by their qualified names.
//
// A name after a unit's name and a dot ("SysUtils.IntToStr") is looked
// for in that unit's interface, when the page's unit uses it; after "Self."
// as a member of the method's class.
//
// Limits, since nothing here knows types: any other name after a "." is
// linked only to a member of a type of the page's own unit (where the
// scanner's scopes place it); inherited members are not found; overloads are one name (the
// first declaration wins); the System unit, which every unit uses without
// naming it, is searched only where a uses clause names it; conditional
// code is read in all its branches, so the first branch's declaration is
// the one linked.
//
// A routine's heading and its body link to each other: within a page by
// the scanner's pairs, across the files of one unit (a heading in
// classesh.inc, the body in stringl.inc) by their qualified name.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/HtmlExport.h"
#include "export/SiteNames.h"
#include "tokenizer/UnitStructure.h"

// What the site's first pass keeps of one file besides its names: what it
// uses and includes, and which of its names other files may look for.
struct TFileSummary {
  // A unit, program, library or package header; without one the file is a
  // fragment, read as part of its includer.
  bool HasHeader = false;
  std::string UnitName;  // the header's name ("System.SysUtils"); empty without one
  struct TUse {
    std::string Name;  // the unit's dotted name as written
  };
  struct TInclude {
    std::string Name;  // as IncludedFileName gives it
    bool InInterface;  // the directive stands in an interface section
    bool InFragment;   // the directive stands outside every section
  };
  // A declaration that other files may name. Name: index into the file's
  // names; Skip: bytes of its qualified name before the name
  // itself ("TColor." of the enum value "TColor.clRed").
  struct TDecl {
    std::uint32_t Name = 0;
    std::uint16_t Skip = 0;
    std::uint8_t Flags = 0;  // TDeclFlags
    // The hashes the index files it under, made on the pass's threads:
    // of the name itself (dfTop) and of the qualified name (dfRoutine, dfMember).
    std::uint64_t TopHash = 0;
    std::uint64_t QualifiedHash = 0;
  };
  enum TDeclFlags : std::uint8_t {
    dfTop = 1,        // declared at unit level: found by its plain name
    dfInterface = 2,  // ... in an interface section
    dfFragment = 4,   // ... outside every section (an include's), as its includer places it
    dfRoutine = 8,    // a routine or method: paired with its other half by qualified name
    dfBody = 16,      // ... the body
    dfMember = 32,    // a member of a type: found by its qualified name from its class's method bodies
  };
  std::vector<TUse> Uses;          // in text order
  std::vector<TInclude> Includes;  // in text order
  std::vector<TDecl> Decls;
};

// Names: those of the same structure.
TFileSummary SummarizeFile(const TUnitStructure& Structure, const TDeclaredNames& Names);

// A declaration of the site: Names[Name] of file File.
struct TNameTarget {
  std::uint32_t File = 0;
  std::uint32_t Name = 0;
  friend bool operator==(const TNameTarget&, const TNameTarget&) = default;
};

// The site's names and how its files see each other. Read-only once built,
// so pages on several threads may ask at once.
class TSiteIndex {
public:
  static constexpr std::uint32_t NoFile = static_cast<std::uint32_t>(-1);

  // Per file: Names its declared names, Summaries its summary, Uses the files
  // its uses names stand for (NoFile for none; one per TFileSummary::Uses),
  // Includes the files of its includes (one per TFileSummary::Includes),
  // Includer the includer it is read as part of (NoFile: none).
  TSiteIndex(std::span<const TDeclaredNames> Names, std::span<const TFileSummary> Summaries,
             std::vector<std::vector<std::uint32_t>> Uses, std::vector<std::vector<std::uint32_t>> Includes,
             std::span<const std::uint32_t> Includer);

  // The file whose unit File is read as part of: itself when it has a header
  // or no includer.
  std::uint32_t RootOf(std::uint32_t File) const { return FRoot[File]; }
  std::string_view NameOf(const TNameTarget& Target) const { return FNames[Target.File].Name(Target.Name); }
  void AppendAnchor(const TNameTarget& Target, std::string& Out) const { FNames[Target.File].AppendAnchor(Target.Name, Out); }

  // The declaration that Name, written in File and not declared by File's
  // own scopes, stands for by rules 2 and 3 above; nothing when none.
  std::optional<TNameTarget> Find(std::string_view Name, std::uint32_t File) const;
  // The other half of the routine Qualified ("TStringList.Sort"), written
  // in File: its body when WantBody, else its heading; nothing when File's
  // unit has none.
  std::optional<TNameTarget> OtherHalf(std::string_view Qualified, bool WantBody, std::uint32_t File) const;
  // The declaration of Name in the interface of Unit (a unit's name as
  // written, "SysUtils" of "SysUtils.IntToStr") where File's unit uses it;
  // nothing when it does not use it or its interface has no such name.
  std::optional<TNameTarget> FindInUnit(std::string_view Name, std::string_view Unit, std::uint32_t File) const;
  // The member Qualified ("TStringList.FCount") of a type of File's unit,
  // for the method bodies of an include whose class is declared in another
  // file of the unit; nothing when none.
  std::optional<TNameTarget> FindMember(std::string_view Qualified, std::uint32_t File) const;

private:
  struct TEntry {
    std::uint32_t Root;
    std::uint32_t File;
    std::uint32_t Name;
    std::uint16_t Skip;
    std::uint8_t Flags;  // dfInterface as the unit sees it, dfRoutine, dfBody, dfMember
  };
  // The entries of one hash: FEntries[Begin, Begin + Count), by root and,
  // within a root, in the order of the unit's files and their names.
  struct THead {
    std::uint64_t Hash = 0;
    std::uint32_t Begin = 0;
    std::uint32_t Count = 0;  // 0: a free slot
  };
  std::span<const TEntry> Matching(std::uint64_t Hash) const;
  bool Matches(const TEntry& Entry, std::string_view Name) const;
  // Among Entries, the declaration of Name in the interface of Unit.
  std::optional<TNameTarget> InInterface(std::span<const TEntry> Entries, std::uint32_t Unit, std::string_view Name) const;

  std::span<const TDeclaredNames> FNames;
  std::vector<std::uint32_t> FRoot;
  std::vector<std::vector<std::uint32_t>> FUses;  // per root: the units its files use, in text order
  std::vector<std::string> FUnitNames;             // per file: TFileSummary::UnitName
  std::vector<TEntry> FEntries;  // grouped by hash (FHeads)
  std::vector<THead> FHeads;     // open addressing, a power of two of slots
};

// The anchors and name links of the page of File, added to Links (which
// holds its file references, none of which a name link may overlap); sorts
// Links into text order. Tokens: the page's whole stream; Structure its
// scan and Names its names; PageHref: the address of file To's
// page from File's. Returns the name links made (anchors alone not counted).
std::size_t AddNameLinks(std::span<const TTokenView> Tokens, const TUnitStructure& Structure,
                         const TDeclaredNames& Names, const TSiteIndex& Index, std::uint32_t File,
                         const std::function<std::string(std::uint32_t To)>& PageHref, std::vector<THtmlLink>& Links);
