#include "export/SiteLinks.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "files/Names.h"

namespace {

using TDecl = TFileSummary::TDecl;

bool IsHeader(TItemKind Kind) {
  return Kind == TItemKind::Unit || Kind == TItemKind::Program || Kind == TItemKind::Library ||
         Kind == TItemKind::Package;
}

bool IsRoutine(TItemKind Kind) { return Kind == TItemKind::Routine || Kind == TItemKind::Method; }

// FNV-1a over the name in lower case; Seed keeps plain names and qualified
// routine names apart.
std::uint64_t NameHash(std::string_view Name, std::uint64_t Seed) {
  std::uint64_t Hash = 14695981039346656037ull ^ Seed;
  for (const char C : Name) Hash = (Hash ^ static_cast<unsigned char>(LowerAscii(C))) * 1099511628211ull;
  return Hash;
}

constexpr std::uint64_t PlainSeed = 0;
constexpr std::uint64_t RoutineSeed = 0x9E3779B97F4A7C15ull;

} // namespace

TFileSummary SummarizeFile(const TUnitStructure& Structure, const TDeclaredNames& Names) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  TFileSummary Summary;
  for (const TStructureItem& Item : Items) {
    if (IsHeader(Item.Kind)) {
      Summary.HasHeader = true;
      Summary.UnitName = Item.Name;
    }
    else if (Item.Kind == TItemKind::UsedUnit) Summary.Uses.push_back({std::string(Item.Name)});
    else if (Item.Kind == TItemKind::Include)
      Summary.Includes.push_back({std::string(Item.Name), Item.Section == TSection::Interface,
                                  Item.Section == TSection::None});
  }
  for (std::uint32_t N = 0; N < Names.Size(); ++N) {
    const TStructureItem& Item = Items[static_cast<std::size_t>(Names.Item(N))];
    TDecl Decl;
    Decl.Name = N;
    const bool TopEnumValue = Item.Kind == TItemKind::EnumValue && Item.Parent >= 0 &&
                              Items[static_cast<std::size_t>(Item.Parent)].Parent < 0;
    // A body whose heading this file holds is found by the heading.
    const bool PairedBody = (Item.Flags & ifBody) != 0 && Item.Counterpart >= 0;
    if ((Item.Parent < 0 && Item.Scope.empty() && !PairedBody) || TopEnumValue) {
      const TSection Section = TopEnumValue ? Items[static_cast<std::size_t>(Item.Parent)].Section : Item.Section;
      Decl.Flags |= TFileSummary::dfTop;
      if (Section == TSection::Interface) Decl.Flags |= TFileSummary::dfInterface;
      if (Section == TSection::None) Decl.Flags |= TFileSummary::dfFragment;
      if (TopEnumValue) Decl.Skip = static_cast<std::uint16_t>(Names.Name(N).size() - Item.Name.size());
    }
    if (IsRoutine(Item.Kind)) {
      Decl.Flags |= TFileSummary::dfRoutine;
      if ((Item.Flags & ifBody) != 0) Decl.Flags |= TFileSummary::dfBody;
    }
    if (Item.Parent >= 0 && IsTypeKind(Items[static_cast<std::size_t>(Item.Parent)].Kind)) Decl.Flags |= TFileSummary::dfMember;
    if ((Decl.Flags & TFileSummary::dfTop) != 0) Decl.TopHash = NameHash(Names.Name(N).substr(Decl.Skip), PlainSeed);
    if ((Decl.Flags & (TFileSummary::dfRoutine | TFileSummary::dfMember)) != 0)
      Decl.QualifiedHash = NameHash(Names.Name(N), RoutineSeed);
    if (Decl.Flags != 0) Summary.Decls.push_back(Decl);
  }
  // Kept for the whole run, beside every other file's.
  Summary.Decls.shrink_to_fit();
  return Summary;
}

TSiteIndex::TSiteIndex(std::span<const TDeclaredNames> Names, std::span<const TFileSummary> Summaries,
                       std::vector<std::vector<std::uint32_t>> Uses, std::vector<std::vector<std::uint32_t>> Includes,
                       std::span<const std::uint32_t> Includer)
    : FNames(Names) {
  const auto Count = static_cast<std::uint32_t>(Summaries.size());
  // A chain of includers longer than this is a cycle.
  constexpr int MaxChain = 64;
  FRoot.resize(Count);
  for (std::uint32_t File = 0; File < Count; ++File) {
    std::uint32_t Root = File;
    int Steps = 0;
    while (!Summaries[Root].HasHeader && Includer[Root] != NoFile && Steps < MaxChain) {
      Root = Includer[Root];
      ++Steps;
    }
    FRoot[File] = Steps == MaxChain ? File : Root;
  }

  FUses.resize(Count);
  FUnitNames.resize(Count);
  for (std::uint32_t File = 0; File < Count; ++File) FUnitNames[File] = Summaries[File].UnitName;
  std::vector<std::uint32_t> Seen(Count, NoFile);  // the root whose walk met the file last
  struct TStep {
    std::uint32_t File;
    bool Interface;     // the file's fragments count to the interface
    std::size_t Next;   // its next include to follow
  };
  std::vector<TStep> Stack;
  // Every entry as it is made, and its hash.
  std::vector<TEntry> Entries;
  std::vector<std::uint64_t> Hashes;
  for (std::uint32_t Root = 0; Root < Count; ++Root) {
    if (FRoot[Root] != Root) continue;
    // Every file of the unit in text order, each once: a file's names,
    // then the files it includes, where its directives stand.
    auto Enter = [&](std::uint32_t File, bool Interface) {
      Seen[File] = Root;
      Stack.push_back({File, Interface, 0});
      for (const TDecl& Decl : Summaries[File].Decls) {
        if ((Decl.Flags & TFileSummary::dfTop) != 0) {
          const bool InInterface = (Decl.Flags & TFileSummary::dfInterface) != 0 ||
                                   ((Decl.Flags & TFileSummary::dfFragment) != 0 && Interface);
          Hashes.push_back(Decl.TopHash);
          Entries.push_back({Root, File, Decl.Name, Decl.Skip,
                             static_cast<std::uint8_t>(InInterface ? TFileSummary::dfInterface : 0)});
        }
        if ((Decl.Flags & (TFileSummary::dfRoutine | TFileSummary::dfMember)) != 0) {
          Hashes.push_back(Decl.QualifiedHash);
          Entries.push_back({Root, File, Decl.Name, 0,
                             static_cast<std::uint8_t>(Decl.Flags & (TFileSummary::dfRoutine | TFileSummary::dfBody |
                                                                     TFileSummary::dfMember))});
        }
      }
      const std::vector<std::uint32_t>& Used = Uses[File];
      for (const std::uint32_t Unit : Used)
        if (Unit != NoFile && Unit != Root) FUses[Root].push_back(Unit);
    };
    Enter(Root, false);
    while (!Stack.empty()) {
      TStep& Step = Stack.back();
      const std::vector<TFileSummary::TInclude>& Directives = Summaries[Step.File].Includes;
      if (Step.Next >= Directives.size() || Stack.size() > MaxChain) {
        Stack.pop_back();
        continue;
      }
      const std::size_t J = Step.Next++;
      const std::uint32_t Target = J < Includes[Step.File].size() ? Includes[Step.File][J] : NoFile;
      if (Target == NoFile || Seen[Target] == Root) continue;
      Enter(Target, Directives[J].InInterface || (Directives[J].InFragment && Step.Interface));
    }
  }
  // Grouped by hash with their order kept: the entries were made root by
  // root, so each hash's stay in root order, as the lookups read them. A
  // stable radix sort of the hashes reads and writes in runs; a table of
  // heads filled entry by entry took a cache miss or two each.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> Keyed(Entries.size()), Sorted(Entries.size());
  for (std::size_t E = 0; E < Entries.size(); ++E) Keyed[E] = {Hashes[E], static_cast<std::uint32_t>(E)};
  std::vector<std::uint32_t> Counts(1 << 16);
  for (int Shift = 0; Shift < 64; Shift += 16) {
    std::fill(Counts.begin(), Counts.end(), 0);
    for (const auto& Pair : Keyed) ++Counts[(Pair.first >> Shift) & 0xFFFF];
    std::uint32_t Next = 0;
    for (std::uint32_t& Count : Counts) Next += std::exchange(Count, Next);
    for (const auto& Pair : Keyed) Sorted[Counts[(Pair.first >> Shift) & 0xFFFF]++] = Pair;
    Keyed.swap(Sorted);
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>>().swap(Sorted);
  FEntries.resize(Entries.size());
  std::size_t Runs = 0;
  for (std::size_t E = 0; E < Keyed.size(); ++E) {
    FEntries[E] = Entries[Keyed[E].second];
    if (E == 0 || Keyed[E].first != Keyed[E - 1].first) ++Runs;
  }
  std::size_t Slots = 16;
  while (Slots < 2 * Runs) Slots *= 2;
  FHeads.assign(Slots, THead{});
  for (std::size_t E = 0; E < Keyed.size();) {
    std::size_t End = E + 1;
    while (End < Keyed.size() && Keyed[End].first == Keyed[E].first) ++End;
    std::size_t Slot = static_cast<std::size_t>(Keyed[E].first) & (Slots - 1);
    while (FHeads[Slot].Count != 0) Slot = (Slot + 1) & (Slots - 1);
    FHeads[Slot] = {Keyed[E].first, static_cast<std::uint32_t>(E), static_cast<std::uint32_t>(End - E)};
    E = End;
  }
}

std::span<const TSiteIndex::TEntry> TSiteIndex::Matching(std::uint64_t Hash) const {
  if (FHeads.empty()) return {};
  const std::size_t Mask = FHeads.size() - 1;
  for (std::size_t Slot = static_cast<std::size_t>(Hash) & Mask;; Slot = (Slot + 1) & Mask) {
    const THead& Head = FHeads[Slot];
    if (Head.Count == 0) return {};
    if (Head.Hash == Hash) return std::span<const TEntry>(FEntries).subspan(Head.Begin, Head.Count);
  }
}

bool TSiteIndex::Matches(const TEntry& Entry, std::string_view Name) const {
  return EqualNoCase(FNames[Entry.File].Name(Entry.Name).substr(Entry.Skip), Name);
}

namespace {

template <class TEntrySpan>
auto OfRoot(TEntrySpan Entries, std::uint32_t Root) {
  const auto Begin = std::lower_bound(Entries.begin(), Entries.end(), Root,
                                      [](const auto& Entry, std::uint32_t R) { return Entry.Root < R; });
  auto End = Begin;
  while (End != Entries.end() && End->Root == Root) ++End;
  return Entries.subspan(static_cast<std::size_t>(Begin - Entries.begin()), static_cast<std::size_t>(End - Begin));
}

} // namespace

std::optional<TNameTarget> TSiteIndex::Find(std::string_view Name, std::uint32_t File) const {
  const auto Entries = Matching(NameHash(Name, PlainSeed));
  if (Entries.empty()) return std::nullopt;
  const std::uint32_t Root = FRoot[File];
  // The unit's own: its interface's first, as the scanner's lookup does.
  std::optional<TNameTarget> First;
  for (const TEntry& Entry : OfRoot(Entries, Root)) {
    if ((Entry.Flags & (TFileSummary::dfRoutine | TFileSummary::dfMember)) != 0 || !Matches(Entry, Name)) continue;
    if ((Entry.Flags & TFileSummary::dfInterface) != 0) return TNameTarget{Entry.File, Entry.Name};
    if (!First) First = TNameTarget{Entry.File, Entry.Name};
  }
  if (First) return First;
  const std::vector<std::uint32_t>& Used = FUses[Root];
  for (auto Unit = Used.rbegin(); Unit != Used.rend(); ++Unit)
    if (const std::optional<TNameTarget> Found = InInterface(Entries, *Unit, Name)) return Found;
  return std::nullopt;
}

std::optional<TNameTarget> TSiteIndex::InInterface(std::span<const TEntry> Entries, std::uint32_t Unit,
                                                   std::string_view Name) const {
  for (const TEntry& Entry : OfRoot(Entries, Unit))
    if ((Entry.Flags & (TFileSummary::dfRoutine | TFileSummary::dfMember | TFileSummary::dfInterface)) ==
            TFileSummary::dfInterface &&
        Matches(Entry, Name))
      return TNameTarget{Entry.File, Entry.Name};
  return std::nullopt;
}

std::optional<TNameTarget> TSiteIndex::OtherHalf(std::string_view Qualified, bool WantBody, std::uint32_t File) const {
  const auto Entries = Matching(NameHash(Qualified, RoutineSeed));
  for (const TEntry& Entry : OfRoot(Entries, FRoot[File]))
    if ((Entry.Flags & TFileSummary::dfRoutine) != 0 && ((Entry.Flags & TFileSummary::dfBody) != 0) == WantBody &&
        Matches(Entry, Qualified))
      return TNameTarget{Entry.File, Entry.Name};
  return std::nullopt;
}

std::optional<TNameTarget> TSiteIndex::FindMember(std::string_view Qualified, std::uint32_t File) const {
  const auto Entries = Matching(NameHash(Qualified, RoutineSeed));
  for (const TEntry& Entry : OfRoot(Entries, FRoot[File]))
    if ((Entry.Flags & (TFileSummary::dfMember | TFileSummary::dfBody)) == TFileSummary::dfMember &&
        Matches(Entry, Qualified))
      return TNameTarget{Entry.File, Entry.Name};
  return std::nullopt;
}

namespace {

// Kinds that declare a name the scanner's Lookup may find.
bool DeclaresName(TItemKind Kind) {
  switch (Kind) {
  case TItemKind::Unit: case TItemKind::Program: case TItemKind::Library: case TItemKind::Package:
  case TItemKind::InterfaceSection: case TItemKind::ImplementationSection: case TItemKind::InitializationSection:
  case TItemKind::FinalizationSection: case TItemKind::MainBlock: case TItemKind::Uses: case TItemKind::UsedUnit:
  case TItemKind::Include: case TItemKind::Region:
    return false;
  default: return true;
  }
}

// The method body around Scope (an item, -1 for none) whose class this
// file does not declare: "procedure TFoo.Bar" with no heading here.
std::int32_t UnpairedBody(const TUnitStructure& Structure, std::int32_t Scope) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  for (std::int32_t Up = Scope; Up >= 0; Up = Items[static_cast<std::size_t>(Up)].Parent) {
    const TStructureItem& Item = Items[static_cast<std::size_t>(Up)];
    if (Item.Kind == TItemKind::Routine && !Item.Scope.empty()) return Item.Counterpart < 0 ? Up : -1;
  }
  return -1;
}

// A name's hash in any letter case, never 0 (the free slot's key).
std::uint64_t NameKeyOf(std::string_view Name) {
  const std::uint64_t Hash = NameHash(Name, PlainSeed);
  return Hash == 0 ? 1 : Hash;
}

std::uint64_t Mix(std::uint64_t A, std::uint64_t B) {
  const std::uint64_t Mixed = (A ^ (B * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
  return Mixed == 0 ? 1 : Mixed;
}

// A map from nonzero 64-bit keys (hashes of names: two names of one hash
// on one page would share an answer, which 64 bits make vanishingly rare),
// open addressing, grown at half full; a pointer into it lasts until the
// next Insert.
template <class TValue>
class TCache {
public:
  const TValue* Find(std::uint64_t Key) const {
    if (FKeys.empty()) return nullptr;
    for (std::size_t Slot = Key & (FKeys.size() - 1);; Slot = (Slot + 1) & (FKeys.size() - 1)) {
      if (FKeys[Slot] == Key) return &FValues[Slot];
      if (FKeys[Slot] == 0) return nullptr;
    }
  }
  TValue* Find(std::uint64_t Key) { return const_cast<TValue*>(static_cast<const TCache&>(*this).Find(Key)); }

  const TValue& Insert(std::uint64_t Key, TValue Value) {
    if (2 * (FCount + 1) > FKeys.size()) Grow();
    std::size_t Slot = Key & (FKeys.size() - 1);
    while (FKeys[Slot] != 0 && FKeys[Slot] != Key) Slot = (Slot + 1) & (FKeys.size() - 1);
    if (FKeys[Slot] == 0) ++FCount;
    FKeys[Slot] = Key;
    FValues[Slot] = std::move(Value);
    return FValues[Slot];
  }

private:
  void Grow() {
    std::vector<std::uint64_t> Keys(std::max<std::size_t>(64, 2 * FKeys.size()), 0);
    std::vector<TValue> Values(Keys.size());
    for (std::size_t I = 0; I < FKeys.size(); ++I) {
      if (FKeys[I] == 0) continue;
      std::size_t Slot = FKeys[I] & (Keys.size() - 1);
      while (Keys[Slot] != 0) Slot = (Slot + 1) & (Keys.size() - 1);
      Keys[Slot] = FKeys[I];
      Values[Slot] = std::move(FValues[I]);
    }
    FKeys = std::move(Keys);
    FValues = std::move(Values);
  }

  std::vector<std::uint64_t> FKeys;
  std::vector<TValue> FValues;
  std::size_t FCount = 0;
};

class THashSet {
public:
  explicit THashSet(std::size_t Expected) {
    std::size_t Slots = 64;
    while (Slots < 2 * Expected) Slots *= 2;
    FKeys.assign(Slots, 0);
  }
  void Insert(std::uint64_t Key) {
    std::size_t Slot = Key & (FKeys.size() - 1);
    while (FKeys[Slot] != 0 && FKeys[Slot] != Key) Slot = (Slot + 1) & (FKeys.size() - 1);
    FKeys[Slot] = Key;
  }
  bool Contains(std::uint64_t Key) const {
    for (std::size_t Slot = Key & (FKeys.size() - 1);; Slot = (Slot + 1) & (FKeys.size() - 1)) {
      if (FKeys[Slot] == Key) return true;
      if (FKeys[Slot] == 0) return false;
    }
  }

private:
  std::vector<std::uint64_t> FKeys;  // more slots than keys: one is always free
};

// What a name in the code stands for.
struct TMeaning {
  enum TKind : std::uint8_t { None, Here, Elsewhere } Kind = None;
  TNameTarget Target;  // Here: Target.Name is an entry of the page's names
};

// A "." that selects a member, not the ".." of a range.
bool SelectsMember(const TTokenView& Token) {
  const std::string_view Text = Token.Text;
  return Token.Kind == tkSymbol && !Text.empty() && Text.back() == '.' && (Text.size() < 2 || Text[Text.size() - 2] != '.');
}

} // namespace

std::size_t AddNameLinks(std::span<const TTokenView> Tokens, const TUnitStructure& Structure,
                         const TDeclaredNames& Names, const TSiteIndex& Index, std::uint32_t File,
                         const std::function<std::string(std::uint32_t To)>& PageHref, std::vector<THtmlLink>& Links) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  std::vector<std::int32_t> AnchorOf(Items.size(), -1);  // per item, its entry of Names
  for (std::size_t N = 0; N < Names.Size(); ++N) AnchorOf[static_cast<std::size_t>(Names.Item(N))] = static_cast<std::int32_t>(N);
  // Names this page declares anywhere, by hash: only those can the
  // scanner's scopes find, and Lookup itself compares the names.
  THashSet DeclaredHere(Items.size());
  bool UnpairedBodies = false;
  for (const TStructureItem& Item : Items) {
    if (DeclaresName(Item.Kind) && !Item.Name.empty()) DeclaredHere.Insert(NameKeyOf(Item.Name));
    if (Item.Kind == TItemKind::Routine && !Item.Scope.empty() && Item.Counterpart < 0) UnpairedBodies = true;
  }
  // The declaring tokens, by where their bytes lie.
  std::vector<std::pair<const char*, std::uint32_t>> Declaring;
  Declaring.reserve(Names.Size());
  for (std::uint32_t N = 0; N < Names.Size(); ++N)
    Declaring.emplace_back(Items[static_cast<std::size_t>(Names.Item(N))].Name.data(), N);
  std::sort(Declaring.begin(), Declaring.end());

  const std::size_t FileLinks = Links.size();
  std::vector<const char*> Taken;  // the file references' starts and ends, in pairs
  for (std::size_t L = 0; L < FileLinks; ++L) {
    Taken.push_back(Links[L].Text.data());
    Taken.push_back(Links[L].Text.data() + Links[L].Text.size());
  }
  std::sort(Taken.begin(), Taken.end());
  // The tokens come in text order, and so does this cursor.
  std::size_t Passed = 0;  // of Taken, the bounds at or before the token
  const auto InReference = [&](const char* At) {
    while (Passed < Taken.size() && Taken[Passed] <= At) ++Passed;
    // Odd: between a start and its end.
    return (Passed & 1) != 0;
  };

  // The address of each declaration linked, made once per page.
  std::vector<std::string> Hrefs;
  TCache<std::uint32_t> HrefOfTarget;  // by file and name: an index into Hrefs
  std::vector<std::string> PageHrefs(0);
  TCache<std::uint32_t> PageOfFile;
  const auto HrefOf = [&](const TNameTarget& Target) -> const std::string& {
    const std::uint64_t Key = (static_cast<std::uint64_t>(Target.File) << 32 | Target.Name) + 1;
    if (const std::uint32_t* Known = HrefOfTarget.Find(Key)) return Hrefs[*Known];
    std::string Href;
    if (Target.File != File) {
      const std::uint32_t* Page = PageOfFile.Find(Target.File + 1ull);
      if (Page == nullptr) {
        PageHrefs.push_back(PageHref(Target.File));
        Page = &PageOfFile.Insert(Target.File + 1ull, static_cast<std::uint32_t>(PageHrefs.size() - 1));
      }
      Href = PageHrefs[*Page];
    }
    Href += '#';
    Index.AppendAnchor(Target, Href);
    Hrefs.push_back(std::move(Href));
    HrefOfTarget.Insert(Key, static_cast<std::uint32_t>(Hrefs.size() - 1));
    return Hrefs.back();
  };
  // What a name means where it stands, by the innermost item around it,
  // whether a "." selects it, and its name: the same for every place of
  // one routine, so each is looked up once.
  TCache<TMeaning> Meanings;
  // What the other files give for a name, the same all over the page.
  TCache<std::optional<TNameTarget>> Elsewhere;

  std::size_t Made = 0;
  std::size_t NextDeclaring = 0;
  std::int32_t Scope = -1;  // the innermost item around the places before ScopeUntil
  TPlace ScopeUntil{0, 0};
  const TTokenView* Previous = nullptr;  // the last token that is not blank or a comment
  const TTokenView* BeforeThat = nullptr;
  for (const TTokenView& Token : Tokens) {
    if (Token.Kind == tkSpace || Token.Kind == tkComment || Token.Kind == tkEndOfLine || Token.Kind == tkPreprocessor)
      continue;
    const bool AfterDot = Previous != nullptr && SelectsMember(*Previous);
    // "Unit.Name" and "Self.Name": the one word before the dot.
    const std::string_view Qualifier =
        AfterDot && Previous->Text == "." && BeforeThat != nullptr && BeforeThat->Kind == tkIdentifier ? BeforeThat->Text
                                                                                                    : std::string_view();
    BeforeThat = Previous;
    Previous = &Token;
    const char* const Begin = Token.Text.data();
    const char* const End = Begin + Token.Text.size();
    // Declarations within this token (an operator's symbol may share one).
    bool Declares = false;
    while (NextDeclaring < Declaring.size() && Declaring[NextDeclaring].first < End) {
      const auto [At, N] = Declaring[NextDeclaring++];
      if (At < Begin) continue;
      Declares = true;
      const std::size_t ItemIndex = static_cast<std::size_t>(Names.Item(N));
      const TStructureItem& Item = Items[ItemIndex];
      THtmlLink Anchor;
      Anchor.Text = Item.Name;
      Anchor.Id = Names.Anchor(N);
      Anchor.Class = {};
      if (Item.Counterpart >= 0 && AnchorOf[static_cast<std::size_t>(Item.Counterpart)] >= 0) {
        Anchor.Href += '#';
        Names.AppendAnchor(static_cast<std::size_t>(AnchorOf[static_cast<std::size_t>(Item.Counterpart)]), Anchor.Href);
      } else if (IsRoutine(Item.Kind)) {
        const std::optional<TNameTarget> Other = Index.OtherHalf(Names.Name(N), (Item.Flags & ifBody) == 0, File);
        if (Other && !(Other->File == File && Other->Name == N)) Anchor.Href = HrefOf(*Other);
      }
      if (!Anchor.Href.empty()) ++Made;
      Links.push_back(std::move(Anchor));
    }
    if (Declares || Token.Kind != tkIdentifier || InReference(Begin)) continue;

    const std::string_view Text = Token.Text;
    const std::uint64_t NameKey = NameKeyOf(Text);
    const TPlace At{Token.Line, Token.Column};
    // The innermost item around a place changes only where an item begins
    // or the one found ends: found again only there.
    if (!(At < ScopeUntil)) {
      Scope = Structure.ItemAt(At);
      const auto Next = std::upper_bound(Items.begin(), Items.end(), At,
                                         [](TPlace Place, const TStructureItem& Item) { return Place < Item.Start; });
      ScopeUntil = Next == Items.end() ? TPlace{std::numeric_limits<std::int32_t>::max(), 0} : Next->Start;
      if (Scope >= 0) ScopeUntil = std::min(ScopeUntil, Items[static_cast<std::size_t>(Scope)].End);
    }
    std::uint64_t Key = Mix(NameKey, (static_cast<std::uint64_t>(Scope + 1) << 1) | (AfterDot ? 1 : 0));
    if (!Qualifier.empty()) Key = Mix(Key, NameKeyOf(Qualifier));
    const TMeaning* Meaning = Meanings.Find(Key);
    if (Meaning == nullptr) {
      TMeaning Found;
      bool Settled = false;
      if (DeclaredHere.Contains(NameKey)) {
        const std::int32_t Item = Structure.Lookup(Text, At);
        if (Item >= 0) {
          // Declared by the page's own scopes, even where it has no anchor
          // (a local, a parameter): no other file's name is meant.
          Settled = true;
          const TStructureItem& Declared = Items[static_cast<std::size_t>(Item)];
          const bool Member = Declared.Parent >= 0 && IsTypeKind(Items[static_cast<std::size_t>(Declared.Parent)].Kind);
          const std::int32_t N = AnchorOf[static_cast<std::size_t>(Item)];
          if (N >= 0 && (!AfterDot || Member)) Found = {TMeaning::Here, TNameTarget{File, static_cast<std::uint32_t>(N)}};
        }
      }
      const bool OfSelf = EqualNoCase(Qualifier, "Self");
      if (!Settled && AfterDot && !Qualifier.empty() && !OfSelf) {
        if (const std::optional<TNameTarget> Target = Index.FindInUnit(Text, Qualifier, File))
          Found = {TMeaning::Elsewhere, *Target};
      }
      if (!Settled && (!AfterDot || OfSelf)) {
        // A method body of a class declared in another file of the unit
        // sees its class's members: "TStringList." and the name.
        const std::int32_t Body = UnpairedBodies ? UnpairedBody(Structure, Scope) : -1;
        if (Body >= 0 && AnchorOf[static_cast<std::size_t>(Body)] >= 0) {
          const std::string_view Qualified = Names.Name(static_cast<std::size_t>(AnchorOf[static_cast<std::size_t>(Body)]));
          std::string Member(Qualified.substr(0, Qualified.rfind('.') + 1));
          Member += Text;
          if (const std::optional<TNameTarget> Target = Index.FindMember(Member, File))
            Found = {TMeaning::Elsewhere, *Target};
        }
        if (Found.Kind == TMeaning::None && !AfterDot) {
          const std::optional<TNameTarget>* Known = Elsewhere.Find(NameKey);
          if (Known == nullptr) Known = &Elsewhere.Insert(NameKey, Index.Find(Text, File));
          if (*Known) Found = {TMeaning::Elsewhere, **Known};
        }
      }
      Meaning = &Meanings.Insert(Key, Found);
    }
    if (Meaning->Kind == TMeaning::None) continue;
    THtmlLink Link;
    Link.Text = Text;
    if (Meaning->Kind == TMeaning::Here) {
      Link.Href += '#';
      Names.AppendAnchor(Meaning->Target.Name, Link.Href);
    } else {
      Link.Href = HrefOf(Meaning->Target);
    }
    Link.Class = {};
    Links.push_back(std::move(Link));
    ++Made;
  }
  // Both runs are in text order: the file references as found, the names token by token.
  std::inplace_merge(Links.begin(), Links.begin() + static_cast<std::ptrdiff_t>(FileLinks), Links.end(),
                     [](const THtmlLink& A, const THtmlLink& B) { return A.Text.data() < B.Text.data(); });
  return Made;
}

std::optional<TNameTarget> TSiteIndex::FindInUnit(std::string_view Name, std::string_view Unit, std::uint32_t File) const {
  const auto Entries = Matching(NameHash(Name, PlainSeed));
  if (Entries.empty()) return std::nullopt;
  const std::vector<std::uint32_t>& Used = FUses[FRoot[File]];
  // The last clause naming the unit, as for a name alone.
  for (auto It = Used.rbegin(); It != Used.rend(); ++It)
    if (EqualNoCase(FUnitNames[*It], Unit)) return InInterface(Entries, *It, Name);
  return std::nullopt;
}
