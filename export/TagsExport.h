#pragma once
// A tags file of the declarations of sources, in the extended ctags format
// that editors read (Vim's :tag, readtags and what is built on it): one
// line per declared name, sorted by name in byte order, after "!_TAG_"
// header lines.
//
//   NAME<TAB>FILE<TAB>LINE;"<TAB>KIND<TAB>line:LINE[<TAB>SCOPE:NAME]...
//
// Entries of one name come in the order a reader most likely wants the
// first of (an editor jumps to the first): classes and interfaces, records
// and helpers, old-style objects, other types, modules, then the rest;
// by file and line within each. A forward declaration ("TFoo = class;")
// gets no entry of its own.
//
// KIND is one letter (the header's !_TAG_KIND_DESCRIPTION lines list
// them); the fields that may follow line: are the scope (class:TFoo,
// record:TRec, interface:IFoo, object:, helper:, enum:TColor; for a
// method's body the class it implements, "class:TOuter.TInner"), access:
// for members with a visibility, inherits: for a type's ancestors, and
// file: for names declared in an implementation section. Parameters,
// labels and the declarations inside routines are left out, as are names
// of used units and includes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokenizer/UnitStructure.h"

class TByteSink;

struct TTagEntry {
  std::string Line;  // the whole line, without its line feed
  std::size_t NameLength = 0;
  int Rank = 0;      // the place of its kind among entries of the same name
  std::size_t FileEnd = 0;  // where the file's name ends in Line
  std::int32_t Number = 0;  // its line number
};

// Adds the entries of Structure's declarations to Entries, naming File as
// their file (as the tags file will hold it: relative to the tags file's
// folder, "/" between names).
void AddTagEntries(const TUnitStructure& Structure, std::string_view File, std::vector<TTagEntry>& Entries);

// Sorts Entries and writes the tags file. Version: the writing program's.
void WriteTagsFile(std::vector<TTagEntry>& Entries, std::string_view Version, TByteSink& Sink);
