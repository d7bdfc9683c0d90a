#include "export/SiteLinks.h"

#include <algorithm>
#include <unordered_map>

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

TFileSummary SummarizeFile(const TUnitStructure& Structure, std::span<const TSiteName> Names) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  TFileSummary Summary;
  for (const TStructureItem& Item : Items) {
    if (IsHeader(Item.Kind)) Summary.HasHeader = true;
    else if (Item.Kind == TItemKind::UsedUnit) Summary.Uses.push_back({std::string(Item.Name)});
    else if (Item.Kind == TItemKind::Include)
      Summary.Includes.push_back({std::string(Item.Name), Item.Section == TSection::Interface,
                                  Item.Section == TSection::None});
  }
  for (std::uint32_t N = 0; N < Names.size(); ++N) {
    const TStructureItem& Item = Items[static_cast<std::size_t>(Names[N].Item)];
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
      if (TopEnumValue) Decl.Skip = static_cast<std::uint16_t>(Names[N].Name.size() - Item.Name.size());
    }
    if (IsRoutine(Item.Kind)) {
      Decl.Flags |= TFileSummary::dfRoutine;
      if ((Item.Flags & ifBody) != 0) Decl.Flags |= TFileSummary::dfBody;
    }
    if (Item.Parent >= 0 && IsTypeKind(Items[static_cast<std::size_t>(Item.Parent)].Kind)) Decl.Flags |= TFileSummary::dfMember;
    if (Decl.Flags != 0) Summary.Decls.push_back(Decl);
  }
  return Summary;
}

TSiteIndex::TSiteIndex(std::span<const std::vector<TSiteName>> Names, std::span<const TFileSummary> Summaries,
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
  std::vector<std::uint32_t> Seen(Count, NoFile);  // the root whose walk met the file last
  struct TStep {
    std::uint32_t File;
    bool Interface;     // the file's fragments count to the interface
    std::size_t Next;   // its next include to follow
  };
  std::vector<TStep> Stack;
  for (std::uint32_t Root = 0; Root < Count; ++Root) {
    if (FRoot[Root] != Root) continue;
    std::uint32_t Order = 0;
    // Every file of the unit in text order, each once: a file's names,
    // then the files it includes, where its directives stand.
    auto Enter = [&](std::uint32_t File, bool Interface) {
      Seen[File] = Root;
      Stack.push_back({File, Interface, 0});
      for (const TDecl& Decl : Summaries[File].Decls) {
        const TSiteName& Name = Names[File][Decl.Name];
        if ((Decl.Flags & TFileSummary::dfTop) != 0) {
          const bool InInterface = (Decl.Flags & TFileSummary::dfInterface) != 0 ||
                                   ((Decl.Flags & TFileSummary::dfFragment) != 0 && Interface);
          FEntries.push_back({NameHash(std::string_view(Name.Name).substr(Decl.Skip), PlainSeed), Root, File,
                              Decl.Name, Order++, static_cast<std::uint8_t>(InInterface ? TFileSummary::dfInterface : 0),
                              Decl.Skip});
        }
        if ((Decl.Flags & (TFileSummary::dfRoutine | TFileSummary::dfMember)) != 0)
          FEntries.push_back({NameHash(Name.Name, RoutineSeed), Root, File, Decl.Name, Order++,
                              static_cast<std::uint8_t>(Decl.Flags & (TFileSummary::dfRoutine | TFileSummary::dfBody |
                                                                      TFileSummary::dfMember)),
                              0});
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
  std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& A, const TEntry& B) {
    return std::tie(A.Hash, A.Root, A.Order) < std::tie(B.Hash, B.Root, B.Order);
  });
}

std::span<const TSiteIndex::TEntry> TSiteIndex::Matching(std::uint64_t Hash) const {
  const auto [Begin, End] = std::equal_range(FEntries.begin(), FEntries.end(), Hash, [](const auto& A, const auto& B) {
    if constexpr (std::is_same_v<std::decay_t<decltype(A)>, TEntry>) return A.Hash < B;
    else return A < B.Hash;
  });
  return {Begin, End};
}

bool TSiteIndex::Matches(const TEntry& Entry, std::string_view Name) const {
  return EqualNoCase(std::string_view(FNames[Entry.File][Entry.Name].Name).substr(Entry.Skip), Name);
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
    for (const TEntry& Entry : OfRoot(Entries, *Unit))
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

struct TNoCaseHash {
  std::size_t operator()(std::string_view Name) const { return static_cast<std::size_t>(NameHash(Name, PlainSeed)); }
};
struct TNoCaseEqual {
  bool operator()(std::string_view A, std::string_view B) const { return EqualNoCase(A, B); }
};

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

// A "." that selects a member, not the ".." of a range.
bool SelectsMember(const TTokenView& Token) {
  const std::string_view Text = Token.Text;
  return Token.Kind == tkSymbol && !Text.empty() && Text.back() == '.' && (Text.size() < 2 || Text[Text.size() - 2] != '.');
}

} // namespace

std::size_t AddNameLinks(std::span<const TTokenView> Tokens, const TUnitStructure& Structure,
                         std::span<const TSiteName> Names, const TSiteIndex& Index, std::uint32_t File,
                         const std::function<std::string(std::uint32_t To)>& PageHref, std::vector<THtmlLink>& Links) {
  const std::vector<TStructureItem>& Items = Structure.Items();
  std::vector<std::int32_t> AnchorOf(Items.size(), -1);  // per item, its entry of Names
  for (std::size_t N = 0; N < Names.size(); ++N) AnchorOf[static_cast<std::size_t>(Names[N].Item)] = static_cast<std::int32_t>(N);
  // Names this page declares anywhere: only those can the scanner's scopes find.
  std::unordered_map<std::string_view, bool, TNoCaseHash, TNoCaseEqual> DeclaredHere;
  for (const TStructureItem& Item : Items)
    if (DeclaresName(Item.Kind) && !Item.Name.empty()) DeclaredHere.emplace(Item.Name, true);
  // The declaring tokens, by where their bytes lie.
  std::vector<std::pair<const char*, std::uint32_t>> Declaring;
  Declaring.reserve(Names.size());
  for (std::uint32_t N = 0; N < Names.size(); ++N)
    Declaring.emplace_back(Items[static_cast<std::size_t>(Names[N].Item)].Name.data(), N);
  std::sort(Declaring.begin(), Declaring.end());

  const std::size_t FileLinks = Links.size();
  std::vector<const char*> Taken;  // the file references' starts and ends, in pairs
  for (std::size_t L = 0; L < FileLinks; ++L) {
    Taken.push_back(Links[L].Text.data());
    Taken.push_back(Links[L].Text.data() + Links[L].Text.size());
  }
  std::sort(Taken.begin(), Taken.end());
  const auto InReference = [&](const char* At) {
    // Odd: between a start and its end.
    return ((std::upper_bound(Taken.begin(), Taken.end(), At) - Taken.begin()) & 1) != 0;
  };

  // Per target file, its page's address; per name, what the other files give.
  std::unordered_map<std::uint32_t, std::string> Hrefs;
  const auto HrefOf = [&](const TNameTarget& Target) {
    std::string Href;
    if (Target.File != File) {
      auto It = Hrefs.find(Target.File);
      if (It == Hrefs.end()) It = Hrefs.emplace(Target.File, PageHref(Target.File)).first;
      Href = It->second;
    }
    Href += '#';
    Href += Index.NameOf(Target).Anchor;
    return Href;
  };
  using TFound = std::unordered_map<std::string_view, std::optional<TNameTarget>, TNoCaseHash, TNoCaseEqual>;
  TFound Elsewhere;
  // The members of the class of the unpaired method body MembersOf.
  TFound Members;
  std::int32_t MembersOf = -1;
  std::string ClassPrefix;

  std::size_t Made = 0;
  std::size_t NextDeclaring = 0;
  const TTokenView* Previous = nullptr;  // the last token that is not blank or a comment
  for (const TTokenView& Token : Tokens) {
    if (Token.Kind == tkSpace || Token.Kind == tkComment || Token.Kind == tkEndOfLine || Token.Kind == tkPreprocessor)
      continue;
    const bool AfterDot = Previous != nullptr && SelectsMember(*Previous);
    Previous = &Token;
    const char* const Begin = Token.Text.data();
    const char* const End = Begin + Token.Text.size();
    // Declarations within this token (an operator's symbol may share one).
    bool Declares = false;
    while (NextDeclaring < Declaring.size() && Declaring[NextDeclaring].first < End) {
      const auto [At, N] = Declaring[NextDeclaring++];
      if (At < Begin) continue;
      Declares = true;
      const TSiteName& Name = Names[N];
      const std::size_t ItemIndex = static_cast<std::size_t>(Name.Item);
      const TStructureItem& Item = Items[ItemIndex];
      THtmlLink Anchor;
      Anchor.Text = Item.Name;
      Anchor.Id = Name.Anchor;
      Anchor.Class = {};
      if (Item.Counterpart >= 0 && AnchorOf[static_cast<std::size_t>(Item.Counterpart)] >= 0) {
        Anchor.Href = "#" + Names[static_cast<std::size_t>(AnchorOf[static_cast<std::size_t>(Item.Counterpart)])].Anchor;
      } else if (IsRoutine(Item.Kind)) {
        const std::optional<TNameTarget> Other = Index.OtherHalf(Name.Name, (Item.Flags & ifBody) == 0, File);
        if (Other && !(Other->File == File && Other->Name == N)) Anchor.Href = HrefOf(*Other);
      }
      if (!Anchor.Href.empty()) ++Made;
      Links.push_back(std::move(Anchor));
    }
    if (Declares || Token.Kind != tkIdentifier || InReference(Begin)) continue;

    const std::string_view Text = Token.Text;
    if (DeclaredHere.count(Text) != 0) {
      const std::int32_t Found = Structure.Lookup(Text, {Token.Line, Token.Column});
      if (Found >= 0) {
        const TStructureItem& Item = Items[static_cast<std::size_t>(Found)];
        const bool Member = Item.Parent >= 0 && IsTypeKind(Items[static_cast<std::size_t>(Item.Parent)].Kind);
        const std::int32_t N = AnchorOf[static_cast<std::size_t>(Found)];
        if (N >= 0 && (!AfterDot || Member)) {
          THtmlLink Link;
          Link.Text = Text;
          Link.Href = "#" + Names[static_cast<std::size_t>(N)].Anchor;
          Link.Class = {};
          Links.push_back(std::move(Link));
          ++Made;
        }
        // Declared by the page's own scopes, even where it has no anchor
        // (a local, a parameter): no other file's name is meant.
        continue;
      }
    }
    if (AfterDot) continue;
    std::optional<TNameTarget> Target;
    // A method body of a class declared in another file of the unit sees
    // its class's members: "TStringList." and the name.
    const std::int32_t Body = UnpairedBody(Structure, Structure.ItemAt({Token.Line, Token.Column}));
    if (Body >= 0 && AnchorOf[static_cast<std::size_t>(Body)] >= 0) {
      if (Body != MembersOf) {
        MembersOf = Body;
        Members.clear();
        const std::string& Qualified = Names[static_cast<std::size_t>(AnchorOf[static_cast<std::size_t>(Body)])].Name;
        ClassPrefix = Qualified.substr(0, Qualified.rfind('.') + 1);
      }
      auto Member = Members.find(Text);
      if (Member == Members.end()) Member = Members.emplace(Text, Index.FindMember(ClassPrefix + std::string(Text), File)).first;
      Target = Member->second;
    }
    if (!Target) {
      auto Cached = Elsewhere.find(Text);
      if (Cached == Elsewhere.end()) Cached = Elsewhere.emplace(Text, Index.Find(Text, File)).first;
      Target = Cached->second;
    }
    if (!Target) continue;
    THtmlLink Link;
    Link.Text = Text;
    Link.Href = HrefOf(*Target);
    Link.Class = {};
    Links.push_back(std::move(Link));
    ++Made;
  }
  std::sort(Links.begin(), Links.end(),
            [](const THtmlLink& A, const THtmlLink& B) { return A.Text.data() < B.Text.data(); });
  return Made;
}
