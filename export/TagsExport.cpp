/*
 * Turns the parsed structure of source units into lines of a ctags file. AddTagEntries runs once
 * for each unit and appends finished lines to a vector the caller owns, each with a few sort keys
 * beside it. WriteTagsFile then sorts that vector in place and sends the header and the lines to
 * the sink, so it has to come after the last AddTagEntries. The kind table serves both steps: it
 * decides which items get an entry and with which letter, and it supplies the header's kind
 * descriptions.
 */
#include "export/TagsExport.h"

#include <algorithm>

#include "export/ByteSink.h"

namespace {

struct TTagKind {
  TItemKind Kind;
  char Letter;
  std::string_view Name;
  std::string_view Description;
};

// The kinds that get tags, with their letters; every other kind gets none.
constexpr TTagKind TagKinds[] = {
    {TItemKind::Unit, 'u', "unit", "units"},
    {TItemKind::Program, 'P', "program", "programs"},
    {TItemKind::Library, 'L', "library", "libraries"},
    {TItemKind::Package, 'K', "package", "packages"},
    {TItemKind::Class, 'c', "class", "classes"},
    {TItemKind::Record, 's', "record", "records"},
    {TItemKind::Object, 'o', "object", "objects"},
    {TItemKind::Interface, 'i', "interface", "interfaces"},
    {TItemKind::Helper, 'h', "helper", "class, record and type helpers"},
    {TItemKind::ClassReference, 'r', "classref", "class references"},
    {TItemKind::Enum, 'n', "enum", "enumerations"},
    {TItemKind::EnumValue, 'e', "enumerator", "values of enumerations"},
    {TItemKind::Type, 't', "type", "other types"},
    {TItemKind::Field, 'F', "field", "fields"},
    {TItemKind::Method, 'm', "method", "method declarations"},
    {TItemKind::Property, 'p', "property", "properties"},
    {TItemKind::Routine, 'f', "routine", "procedures and functions, methods' bodies"},
    {TItemKind::Constant, 'k', "constant", "constants"},
    {TItemKind::Variable, 'v', "variable", "variables"},
    {TItemKind::ResourceString, 'R', "resourcestring", "resource strings"},
};

// A null result is how AddTagEntries learns that a kind is left out.
const TTagKind* TagKindOf(TItemKind Kind) {
  for (const TTagKind& Tag : TagKinds)
    if (Tag.Kind == Kind) return &Tag;
  return nullptr;
}

// The scope field's name for members of a type of this kind.
std::string_view ScopeKindName(TItemKind Kind) {
  switch (Kind) {
  case TItemKind::Class: return "class";
  case TItemKind::Record: return "record";
  case TItemKind::Object: return "object";
  case TItemKind::Interface: return "interface";
  case TItemKind::Helper: return "helper";
  case TItemKind::Enum: return "enum";
  default: return "type";
  }
}

// The lower rank comes first among entries of one name: a class TFoo (0) precedes an old-style
// object TFoo (2), and both precede a unit TFoo (4).
int RankOf(TItemKind Kind) {
  // Old-style objects after classes: a unit that still declares one is
  // most often the legacy twin of a class of the same name.
  switch (Kind) {
  case TItemKind::Class: case TItemKind::Interface: return 0;
  case TItemKind::Record: case TItemKind::Helper: return 1;
  case TItemKind::Object: return 2;
  case TItemKind::ClassReference: case TItemKind::Enum: case TItemKind::Type: return 3;
  case TItemKind::Unit: case TItemKind::Program: case TItemKind::Library: case TItemKind::Package: return 4;
  default: return 5;
  }
}

// Climbs the Parent indices until a negative one marks the top level. The climb starts at the
// parent, so a routine does not count as inside itself and keeps its own tag.
bool InsideRoutine(const std::vector<TStructureItem>& Items, const TStructureItem& Item) {
  for (std::int32_t P = Item.Parent; P >= 0; P = Items[P].Parent)
    if (Items[P].Kind == TItemKind::Routine || Items[P].Kind == TItemKind::Method) return true;
  return false;
}

// A tag's fields hold no tab or line break.
void AppendClean(std::string& Out, std::string_view Text) {
  // One byte replaces one byte, so a CR LF pair becomes two spaces.
  for (const char C : Text) Out += C == '\t' || C == '\n' || C == '\r' ? ' ' : C;
}

} // namespace

void AddTagEntries(const TUnitStructure& Structure, std::string_view File, std::vector<TTagEntry>& Entries) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  for (std::size_t I = 0; I < Items.size(); ++I) {
    const TStructureItem& Item = Items[I];
    const TTagKind* Kind = TagKindOf(Item.Kind);
    if (Kind == nullptr || Item.Name.empty() || InsideRoutine(Items, Item)) continue;
    // Only types are dropped here; the flag on an item of another kind does not cost it its entry.
    if (IsTypeKind(Item.Kind) && (Item.Flags & ifForward) != 0) continue;
    TTagEntry Entry;
    Entry.Rank = RankOf(Item.Kind);
    std::string& Line = Entry.Line;
    AppendClean(Line, Item.Name);
    // Both this and FileEnd are offsets taken after cleaning, not views, so they stay right when
    // the entry's string is moved into the vector or during the sort.
    Entry.NameLength = Line.size();
    Line += '\t';
    AppendClean(Line, File);
    Entry.FileEnd = Line.size();
    Entry.Number = Item.NameAt.Line + 1;
    const std::string Number = std::to_string(Entry.Number);
    Line += '\t';
    Line += Number;
    // The ;" ends the address, and older vi-style readers take what follows as a comment.
    Line += ";\"\t";
    Line += Kind->Letter;
    Line += "\tline:";
    Line += Number;
    if (!Item.Scope.empty()) {
      // A method's body: the class it belongs to, its name as qualified.
      const std::string Qualified = Structure.QualifiedName(static_cast<std::int32_t>(I));
      const std::size_t Dot = Qualified.rfind('.');
      // Counterpart leads to the method's declaration, whose parent tells the kind of the owning
      // type; without either, "class" is assumed.
      const std::string_view Owner =
          Item.Counterpart >= 0 && Items[Item.Counterpart].Parent >= 0 ? ScopeKindName(Items[Items[Item.Counterpart].Parent].Kind)
                                                                        : "class";
      Line += '\t';
      Line += Owner;
      Line += ':';
      // Cuts at the last dot: "TOuter.TInner.Run" gives "TOuter.TInner". With no dot the scope's
      // name stays empty.
      Line += std::string_view(Qualified).substr(0, Dot == std::string::npos ? 0 : Dot);
    } else if (Item.Parent >= 0 && IsTypeKind(Items[Item.Parent].Kind)) {
      Line += '\t';
      Line += ScopeKindName(Items[Item.Parent].Kind);
      Line += ':';
      Line += Structure.QualifiedName(Item.Parent);
    }
    if (Item.Visibility != TVisibility::Default) {
      Line += "\taccess:";
      Line += VisibilityName(Item.Visibility);
    }
    if (!Item.Detail.empty() && Item.Kind != TItemKind::ClassReference && IsTypeKind(Item.Kind)) {
      Line += "\tinherits:";
      // Drops spaces and control characters, so "TBase, IFoo" becomes "TBase,IFoo". The cast keeps
      // bytes above 127, which would be negative as signed chars.
      for (const char C : Item.Detail)
        if (static_cast<unsigned char>(C) > 32) Line += C;
    }
    if (Item.Section == TSection::Implementation) Line += "\tfile:";
    Entries.push_back(std::move(Entry));
  }
}

void WriteTagsFile(std::vector<TTagEntry>& Entries, std::string_view Version, TByteSink& Sink) {
  // By name in byte order first, which is what a reader's binary search
  // needs, then by rank, file and line, so the order never depends on the
  // order of the inputs.
  std::sort(Entries.begin(), Entries.end(), [](const TTagEntry& A, const TTagEntry& B) {
    const std::string_view NameA(A.Line.data(), A.NameLength), NameB(B.Line.data(), B.NameLength);
    if (NameA != NameB) return NameA < NameB;
    if (A.Rank != B.Rank) return A.Rank < B.Rank;
    // These views start at the name, not at the file, but the names are equal by now, so the file
    // decides.
    const std::string_view FileA(A.Line.data(), A.FileEnd), FileB(B.Line.data(), B.FileEnd);
    if (FileA != FileB) return FileA < FileB;
    if (A.Number != B.Number) return A.Number < B.Number;
    // std::sort is not stable; with the whole line as the last key, only identical lines can tie.
    return A.Line < B.Line;
  });
  Sink.Append("!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n");
  // The 1 promises readers the byte order made above, so the comparison and this value must change
  // together.
  Sink.Append("!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n");
  Sink.Append("!_TAG_PROGRAM_NAME\ttintwell-export\t//\n");
  Sink.Append("!_TAG_PROGRAM_VERSION\t");
  Sink.Append(Version);
  Sink.Append("\t//\n");
  for (const TTagKind& Kind : TagKinds) {
    Sink.Append("!_TAG_KIND_DESCRIPTION!Pascal\t");
    std::string Line(1, Kind.Letter);
    Line += ',';
    Line += Kind.Name;
    Line += "\t/";
    Line += Kind.Description;
    Line += "/\n";
    Sink.Append(Line);
  }
  for (const TTagEntry& Entry : Entries) Sink.Append(Entry.Line, "\n");
}
