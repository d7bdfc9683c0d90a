#pragma once
// The names a page of the site declares, each with the anchor its
// declaring token carries, for links to it and for the site's search.
//
// Which names: types and their members (fields, methods, properties, class
// constants and variables, nested types), routines (headings and bodies),
// and the constants, variables, resource strings and enumeration values of
// the unit level. Parameters, labels and whatever is declared inside a
// routine are the routine's own business and get none.
//
// Anchors: the name qualified by the types and routines around it, as
// QualifiedName gives it ("TStringList", "TStringList.Sort",
// "TColor.clRed"), with every byte other than a letter, a digit, "_" and
// "." written as "~" and two uppercase hexadecimal digits, so that an
// operator ("TPoint.+" is "TPoint.~2B") or a name in UTF-8 makes an id that
// needs no escaping in an attribute and no encoding in an address. A name of
// a line's anchor's form, "L" and digits alone ("L10"), has its "L" written
// so too ("~4C10"): the page's lines have those ids. A name declared again
// in the same page (the branches of an {$IFDEF}, a routine's
// heading and its body) keeps the bare anchor for its first declaration in
// the text; the later ones get "-2", "-3", ... in text order, counted
// without regard to letter case, as Pascal reads names. Neither "~" nor
// "-" is part of a Pascal name, so no suffixed or encoded anchor can be
// another name's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/UnitStructure.h"

struct TSiteName {
  std::string Name;        // qualified as the anchor is, bytes as written: "TStringList.Sort"
  std::string Kind;        // ItemKindName of the item: "class", "routine", "constant", ...
  std::uint32_t Line = 0;  // 1-based line of the declaring token
  std::string Anchor;      // the id in the page: "TStringList.Sort", "TFoo-2"
  std::int32_t Item = -1;  // index of the item in the structure it was taken from
};

// The names Structure declares, in the order of the text.
std::vector<TSiteName> DeclaredNames(const TUnitStructure& Structure);

// The same names in one block of text and a small entry each, for keeping
// those of every page of a large tree at once; each anchor is made again
// when asked for.
class TDeclaredNames {
public:
  TDeclaredNames() = default;
  explicit TDeclaredNames(const TUnitStructure& Structure);

  std::size_t Size() const { return FEntries.size(); }
  std::string_view Name(std::size_t N) const { return std::string_view(FText).substr(FEntries[N].Offset, FEntries[N].Length); }
  std::string_view Kind(std::size_t N) const { return ItemKindName(FEntries[N].Kind); }
  std::uint32_t Line(std::size_t N) const { return FEntries[N].Line; }
  std::int32_t Item(std::size_t N) const { return FEntries[N].Item; }
  // Appends the anchor of name N to Out.
  void AppendAnchor(std::size_t N, std::string& Out) const;
  std::string Anchor(std::size_t N) const;

  std::vector<TSiteName> Expanded() const;

private:
  struct TEntry {
    std::uint32_t Offset;
    std::uint32_t Length;
    std::uint32_t Suffix;  // 0: the bare anchor; else the number after "-"
    std::uint32_t Line;
    std::int32_t Item;
    TItemKind Kind;
  };
  std::string FText;
  std::vector<TEntry> FEntries;
};

// Qualified as an anchor (the encoding above, no suffix).
std::string AnchorText(std::string_view Qualified);
