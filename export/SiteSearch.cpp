#include "export/SiteSearch.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "export/SiteMap.h"
#include "tokenizer/DocumentCharacters.h"
#include "tokenizer/Utf8.h"

// export/site/search.js, built into the program (tintwell_embed_file in
// CMakeLists.txt).
std::string_view SiteSearchScriptText();

namespace {

constexpr std::string_view CrLf = "\r\n";
constexpr std::string_view Push = "(self.tintwellIndex = self.tintwellIndex || []).push(";

void AppendEscapedCodePoint(std::string& Out, std::uint32_t Code) {
  static constexpr char Hex[] = "0123456789abcdef";
  const auto Unit = [&](std::uint32_t Value) {
    Out += "\\u";
    for (int Shift = 12; Shift >= 0; Shift -= 4) Out += Hex[(Value >> Shift) & 15];
  };
  if (Code == '"' || Code == '\\') {
    Out += '\\';
    Out += static_cast<char>(Code);
  } else if (Code >= 0x20 && Code < 0x7F && Code != '<') {
    // "<" stays out, so that no text reads as "</script>" or "<!--".
    Out += static_cast<char>(Code);
  } else if (Code < 0x10000) {
    Unit(Code);
  } else {
    Unit(0xD800 + ((Code - 0x10000) >> 10));
    Unit(0xDC00 + ((Code - 0x10000) & 0x3FF));
  }
}

// The characters of Bytes, escaped for a JavaScript string literal, without
// the quotes: UTF-8 when valid, else Windows-1252.
void AppendJsText(std::string& Out, std::string_view Bytes) {
  const auto Plain = [](char C) { return C >= 0x20 && C < 0x7F && C != '"' && C != '\\' && C != '<'; };
  if (std::all_of(Bytes.begin(), Bytes.end(), Plain)) {
    Out.append(Bytes);
  } else if (IsAscii(Bytes)) {
    for (const char C : Bytes) AppendEscapedCodePoint(Out, static_cast<unsigned char>(C));
  } else if (IsValidUtf8(Bytes)) {
    ForEachCodePoint(Bytes, [&](char32_t Code) { AppendEscapedCodePoint(Out, Code); });
  } else {
    for (const char C : Bytes) AppendEscapedCodePoint(Out, Cp1252ToUtf16(static_cast<unsigned char>(C)));
  }
}

void AppendJsString(std::string& Out, std::string_view Bytes) {
  Out += '"';
  AppendJsText(Out, Bytes);
  Out += '"';
}

void AppendBase36(std::string& Out, std::uint64_t Value) {
  char Digits[16];
  int Count = 0;
  do {
    Digits[Count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[Value % 36];
    Value /= 36;
  } while (Value != 0);
  while (Count > 0) Out += Digits[--Count];
}

bool IsUsableName(std::string_view Name) {
  return !Name.empty() && std::none_of(Name.begin(), Name.end(), [](char C) {
    const auto Byte = static_cast<unsigned char>(C);
    return Byte < 0x20 || Byte == 0x7F;
  });
}

// An anchor that an address can carry as it is, and that the places'
// format can hold (no "," or blank, which part the fields).
bool IsUsableAnchor(std::string_view Anchor) {
  return !Anchor.empty() && std::all_of(Anchor.begin(), Anchor.end(), [](char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '.' ||
           C == '-' || C == '~';
  });
}

// A scope the places' format can hold.
bool IsUsableScope(std::string_view Scope) {
  return std::none_of(Scope.begin(), Scope.end(), [](char C) {
    return static_cast<unsigned char>(C) <= 0x20 || C == ',' || C == 0x7F;
  });
}

// The declared name of a qualified one, its last part ("Sort" of
// "TStringList.Sort"), which the search matches; before it, its scope.
std::string_view DeclaredPart(std::string_view Qualified) {
  const std::size_t Dot = Qualified.rfind('.');
  if (Dot == std::string_view::npos || Dot + 1 == Qualified.size()) return Qualified;
  return Qualified.substr(Dot + 1);
}

// Units first, then types, methods and properties (a method's declaration
// before its body, which is a routine), routines, and the rest: what a
// reader looking for a name most often means comes first among its places.
int KindRank(std::string_view Kind) {
  static constexpr std::string_view Order[] = {
      "unit",   "program",         "library", "package", "class",    "interface",      "record",
      "object", "helper",          "enum",    "type",    "class-reference", "method", "property",
      "routine", "constant",       "resourcestring",     "variable", "field",          "enum-value",
  };
  const auto It = std::find(std::begin(Order), std::end(Order), Kind);
  return static_cast<int>(It - std::begin(Order));
}

char AsciiLower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// The index's order of names: by the text with ASCII letters lowered, then
// by the text itself.
bool NameBefore(std::string_view A, std::string_view B) {
  const std::size_t Common = std::min(A.size(), B.size());
  for (std::size_t I = 0; I < Common; ++I) {
    const char LowerA = AsciiLower(A[I]), LowerB = AsciiLower(B[I]);
    if (LowerA != LowerB) return static_cast<unsigned char>(LowerA) < static_cast<unsigned char>(LowerB);
  }
  if (A.size() != B.size()) return A.size() < B.size();
  return A < B;
}

// The first eight bytes of Name with ASCII letters lowered, the first in
// the highest byte and zeros after a shorter name, so that keys compare as
// NameBefore compares those bytes. The names' sort compares whole names
// only where the keys tie: it took 0.29 s of the 1.2 s that fpc-source's
// index took with NameBefore alone (bench/site_bench.sh).
std::uint64_t NameSortKey(std::string_view Name) {
  std::uint64_t Key = 0;
  for (std::size_t I = 0; I < 8; ++I)
    Key = Key << 8 | (I < Name.size() ? static_cast<unsigned char>(AsciiLower(Name[I])) : 0u);
  return Key;
}

// Task on a thread of its own among Workers, or here and now where no
// thread can be started (a limit on processes or on address space).
template <class TTask>
void RunBeside(std::vector<std::jthread>& Workers, TTask&& Task) {
  try {
    Workers.emplace_back(Task);
  } catch (const std::system_error&) {
    Task();
  }
}

// Sorts [First, Last) by Less (a strict order) on up to Threads threads:
// pieces sorted side by side, then merged in pairs, side by side too. The
// two sorts of fpc-source's index take 0.22 s of its 0.67 s on one thread;
// the whole site on all cores took 1.61 s with them on one, 1.40 s with
// this (bench/site_bench.sh, medians of 5). Where Less leaves two items
// tied, their order may follow the number of threads: the callers' items
// that tie write the same bytes.
template <class TIterator, class TLess>
void SortOnThreads(TIterator First, TIterator Last, TLess Less, unsigned Threads) {
  const auto Size = static_cast<std::size_t>(Last - First);
  std::size_t Pieces = 1;
  while (Pieces * 2 <= std::min<std::size_t>(Threads, 16) && Size / (Pieces * 2) >= 65536) Pieces *= 2;
  if (Pieces == 1) return std::sort(First, Last, Less);
  std::vector<TIterator> Bounds;
  for (std::size_t I = 0; I <= Pieces; ++I) Bounds.push_back(First + static_cast<std::ptrdiff_t>(Size * I / Pieces));
  {
    std::vector<std::jthread> Workers;
    for (std::size_t I = 0; I < Pieces; ++I)
      RunBeside(Workers, [&, I] { std::sort(Bounds[I], Bounds[I + 1], Less); });
  }
  for (std::size_t Width = 1; Width < Pieces; Width *= 2) {
    std::vector<std::jthread> Workers;
    for (std::size_t I = 0; I + Width < Pieces; I += 2 * Width)
      RunBeside(Workers, [&, I, Width] {
        // Its buffer is taken without throwing; with none it merges in place.
        std::inplace_merge(Bounds[I], Bounds[I + Width], Bounds[std::min(I + 2 * Width, Pieces)], Less);
      });
  }
}

// The letter of the kind numbered Number (below KindLetters), as search.js
// reads it back.
constexpr std::size_t KindLetters = 52;
static_assert(ItemKindCount <= KindLetters, "a letter for each kind the scanner names");
char KindLetter(std::size_t Number) {
  return static_cast<char>(Number < 26 ? 'A' + Number : 'a' + (Number - 26));
}

// One place of a name, small: a large tree has a million.
struct TNamePlace {
  std::uint32_t Name;     // the name's number: as first seen, then its position in the index's order
  std::uint32_t KindFile; // its kind's number, then the file's: ordered by kind, then file
  std::uint32_t Scope;    // the scope's number, from 1 (first seen, then in the table's order); 0 for none
  std::uint32_t Line;
  // What the places' format writes of the anchor (AnchorCode): all the
  // place's facts, so that writing the places in the names' order reads
  // nothing from the files' names scattered through memory.
  std::uint32_t Anchor;

  static constexpr int FileBits = 26;
  std::uint32_t Kind() const { return KindFile >> FileBits; }
  std::uint32_t File() const { return KindFile & ((1u << FileBits) - 1); }
};

// TNamePlace::Anchor: the anchor is the scope and the name; there is none
// to give (the place is reached by its line); it adds "-N" (the code is
// N, from 2); else Texts[code & ~OwnText] is the whole anchor.
constexpr std::uint32_t ImpliedAnchor = 0, NoAnchor = 1, OwnText = 0x80000000u;

// Site's scope: its qualified name before Declared, when the places'
// format can hold it.
std::string_view ScopeOf(std::string_view Qualified, std::string_view Declared) {
  const std::string_view Scope = Qualified.substr(0, Qualified.size() - Declared.size());
  return IsUsableScope(Scope) ? Scope : std::string_view();
}

// Kind, file and line; then the scope's number (its place in the scopes'
// table), unless it is empty and the anchor the name itself; then the
// anchor, unless it is the scope and the name: only its "-2" where it adds
// one, empty where there is none (the place is reached by its line). So
// most places, the members of a class and the bodies of routines, carry a
// number or two after the line.
std::uint32_t AnchorCode(std::string_view Anchor, std::string_view Name, std::string_view Scope,
                         std::vector<std::string>& Texts) {
  if (!IsUsableAnchor(Anchor)) return NoAnchor;
  const bool Named = Anchor.size() >= Scope.size() + Name.size() && Anchor.starts_with(Scope) &&
                     Anchor.substr(Scope.size()).starts_with(Name);
  const std::string_view Rest = Named ? Anchor.substr(Scope.size() + Name.size()) : Anchor;
  if (Named && Rest.empty()) return ImpliedAnchor;
  if (Named && Rest.size() >= 2 && Rest.size() <= 10 && Rest[0] == '-' && Rest[1] != '0' &&
      std::all_of(Rest.begin() + 1, Rest.end(), [](char C) { return C >= '0' && C <= '9'; })) {
    const std::uint64_t Number = std::stoull(std::string(Rest.substr(1)));
    if (Number >= 2 && Number < OwnText) return static_cast<std::uint32_t>(Number);
  }
  if (Named && Rest[0] == '-') {
    Texts.emplace_back(Rest);
  } else {
    // A whole anchor that begins with "-" would read as an ending.
    if (Anchor[0] == '-') return NoAnchor;
    Texts.emplace_back(Anchor);
  }
  return OwnText | static_cast<std::uint32_t>(Texts.size() - 1);
}

void AppendPlace(std::string& Out, const TNamePlace& Place, std::span<const std::string> Texts) {
  Out += KindLetter(Place.Kind());
  AppendBase36(Out, Place.File());
  Out += ',';
  AppendBase36(Out, Place.Line);
  if (Place.Scope == 0 && Place.Anchor == ImpliedAnchor) return;
  Out += ',';
  if (Place.Scope != 0) AppendBase36(Out, Place.Scope - 1);
  if (Place.Anchor == ImpliedAnchor) return;
  Out += ',';
  if (Place.Anchor & OwnText) {
    Out.append(Texts[Place.Anchor & ~OwnText]);
  } else if (Place.Anchor != NoAnchor) {
    Out += '-';
    Out += std::to_string(Place.Anchor);
  }
}

std::string ShardPath(std::size_t Number) { return "search/names-" + std::to_string(Number) + ".js"; }

void AppendFileList(std::string& Text, std::span<const TSearchFile> Files, std::span<const std::uint32_t> Order) {
  Text += "files: [\n";
  for (std::size_t I = 0; I < Order.size(); ++I) {
    const std::string_view Path = Files[Order[I]].Path;
    if (IsValidUtf8(Path)) {
      AppendJsString(Text, Path);
    } else {
      // The address names the file's own bytes, which the text shown cannot.
      Text += '[';
      AppendJsString(Text, Path);
      Text += ", ";
      AppendJsString(Text, RelativeHref(SearchPagePath, PagePath(Path)));
      Text += ']';
    }
    Text += I + 1 < Order.size() ? ",\n" : "\n";
  }
  Text += ']';
}

} // namespace

std::vector<std::string> WriteSearchIndex(std::span<const TSearchFile> Files, const TSearchScriptOut& Out,
                                          unsigned Threads, std::size_t ShardBytes) {
  std::vector<std::uint32_t> FileOrder(Files.size());
  std::iota(FileOrder.begin(), FileOrder.end(), 0u);
  std::sort(FileOrder.begin(), FileOrder.end(),
            [&](std::uint32_t A, std::uint32_t B) { return Files[A].Path < Files[B].Path; });
  if (Files.size() >= (std::size_t{1} << TNamePlace::FileBits))
    throw std::length_error("the search index holds at most 67,108,863 files");

  // Every distinct kind, name and scope once, each place pointing at them
  // by the number it was first seen with; the kinds and the scopes take
  // their numbers in the index's order afterwards.
  std::vector<std::string_view> Kinds, Names, Scopes;
  std::vector<std::uint32_t> ScopeCounts;
  std::unordered_map<std::string_view, std::uint32_t> NameNumber, ScopeNumber;
  std::vector<TNamePlace> Places;
  std::vector<std::string> AnchorTexts;  // the few anchors given whole
  std::size_t Count = 0;
  for (const TSearchFile& File : Files) Count += File.Names.size() + (File.Declared ? File.Declared->Size() : 0);
  Places.reserve(Count);
  NameNumber.reserve(Count / 2);
  // Names in a row mostly share a kind, and the members of a type a scope.
  std::string_view LastKind, LastScope;
  std::uint32_t LastKindNumber = 0, LastScopeNumber = 0;
  const auto Add = [&](std::uint32_t Number, std::string_view Qualified, std::string_view Kind, std::uint32_t Line,
                       std::string_view Anchor) {
    const std::string_view Declared = DeclaredPart(Qualified);
    if (!IsUsableName(Declared)) return;
    const auto [It, Inserted] = NameNumber.emplace(Declared, static_cast<std::uint32_t>(Names.size()));
    if (Inserted) Names.push_back(Declared);
    if (Kinds.empty() || Kind != LastKind) {
      LastKind = Kind;
      LastKindNumber = static_cast<std::uint32_t>(std::find(Kinds.begin(), Kinds.end(), LastKind) - Kinds.begin());
      if (LastKindNumber == Kinds.size()) Kinds.push_back(LastKind);
      // The scanner has a few dozen kinds at most.
      if (Kinds.size() > KindLetters) throw std::logic_error("the search index holds at most 52 kinds of names");
    }
    const std::string_view Scope = ScopeOf(Qualified, Declared);
    if (!Scope.empty() && (LastScopeNumber == 0 || Scope != LastScope)) {
      const auto [At, New] = ScopeNumber.emplace(Scope, static_cast<std::uint32_t>(Scopes.size() + 1));
      if (New) {
        Scopes.push_back(Scope);
        ScopeCounts.push_back(0);
      }
      LastScope = Scope;
      LastScopeNumber = At->second;
    }
    if (!Scope.empty()) ++ScopeCounts[LastScopeNumber - 1];
    Places.push_back({It->second, LastKindNumber << TNamePlace::FileBits | Number, Scope.empty() ? 0 : LastScopeNumber,
                      Line, AnchorCode(Anchor, Declared, Scope, AnchorTexts)});
  };
  std::string Anchor;
  for (std::uint32_t Number = 0; Number < FileOrder.size(); ++Number) {
    const TSearchFile& File = Files[FileOrder[Number]];
    for (const TSiteName& Name : File.Names) Add(Number, Name.Name, Name.Kind, Name.Line, Name.Anchor);
    if (File.Declared)
      for (std::size_t N = 0; N < File.Declared->Size(); ++N) {
        Anchor.clear();
        File.Declared->AppendAnchor(N, Anchor);
        Add(Number, File.Declared->Name(N), File.Declared->Kind(N), File.Declared->Line(N), Anchor);
      }
  }
  NameNumber = {};
  ScopeNumber = {};
  // The kinds by rank, so that the table reads in the places' order; the
  // scopes most places name take the shortest numbers.
  std::vector<std::uint32_t> KindOrder(Kinds.size()), ScopeOrder(Scopes.size());
  std::iota(KindOrder.begin(), KindOrder.end(), 0u);
  std::stable_sort(KindOrder.begin(), KindOrder.end(),
                   [&](std::uint32_t A, std::uint32_t B) { return KindRank(Kinds[A]) < KindRank(Kinds[B]); });
  std::iota(ScopeOrder.begin(), ScopeOrder.end(), 0u);
  std::sort(ScopeOrder.begin(), ScopeOrder.end(), [&](std::uint32_t A, std::uint32_t B) {
    return ScopeCounts[A] != ScopeCounts[B] ? ScopeCounts[A] > ScopeCounts[B] : Scopes[A] < Scopes[B];
  });
  std::vector<std::pair<std::uint64_t, std::uint32_t>> NameOrder(Names.size());
  for (std::uint32_t I = 0; I < Names.size(); ++I) NameOrder[I] = {NameSortKey(Names[I]), I};
  // The names are distinct: no two tie.
  SortOnThreads(
      NameOrder.begin(), NameOrder.end(),
      [&](const auto& A, const auto& B) {
        return A.first != B.first ? A.first < B.first : NameBefore(Names[A.second], Names[B.second]);
      },
      Threads);
  // Each old number's new one.
  std::vector<std::uint32_t> KindAt(Kinds.size()), ScopeAt(Scopes.size()), NameAt(Names.size());
  for (std::uint32_t I = 0; I < KindOrder.size(); ++I) KindAt[KindOrder[I]] = I;
  for (std::uint32_t I = 0; I < ScopeOrder.size(); ++I) ScopeAt[ScopeOrder[I]] = I + 1;
  for (std::uint32_t I = 0; I < NameOrder.size(); ++I) NameAt[NameOrder[I].second] = I;
  for (TNamePlace& Place : Places) {
    Place.Name = NameAt[Place.Name];
    Place.KindFile = KindAt[Place.Kind()] << TNamePlace::FileBits | Place.File();
    if (Place.Scope != 0) Place.Scope = ScopeAt[Place.Scope - 1];
  }
  // Places that tie on all of these write the same text.
  SortOnThreads(
      Places.begin(), Places.end(),
      [](const TNamePlace& A, const TNamePlace& B) {
        if (A.Name != B.Name) return A.Name < B.Name;
        if (A.KindFile != B.KindFile) return A.KindFile < B.KindFile;
        if (A.Line != B.Line) return A.Line < B.Line;
        if (A.Scope != B.Scope) return A.Scope < B.Scope;
        return A.Anchor < B.Anchor;
      },
      Threads);

  std::vector<std::string> Paths;
  const auto Deliver = [&](std::string Path, std::initializer_list<std::string_view> Pieces) {
    Out(Path, Pieces);
    Paths.push_back(std::move(Path));
  };
  std::string Text(Push);
  Text += "{kinds: [";
  for (std::size_t I = 0; I < KindOrder.size(); ++I) {
    if (I > 0) Text += ", ";
    AppendJsString(Text, Kinds[KindOrder[I]]);
  }
  Text += "],\nscopes: \"";
  for (std::size_t I = 0; I < ScopeOrder.size(); ++I) {
    if (I > 0) Text += "\\n";
    AppendJsText(Text, Scopes[ScopeOrder[I]]);
  }
  Text += "\",\n";
  AppendFileList(Text, Files, FileOrder);
  Text += "});\n";
  Deliver("search/files.js", {Text});
  Text = {};

  // Shards of whole names, cut where an estimate of their text (a name's
  // length, ten bytes a place and its anchor's own text) reaches
  // ShardBytes: known before any is written, so that they are written side
  // by side, and the same for any number of threads.
  struct TShard {
    std::size_t First, End;  // places
    std::string Names, Places;
  };
  std::vector<TShard> Shards;
  std::size_t Estimate = 0, ShardFirst = 0;
  for (std::size_t First = 0; First < Places.size();) {
    std::size_t End = First + 1;
    while (End < Places.size() && Places[End].Name == Places[First].Name) ++End;
    Estimate += Names[NameOrder[Places[First].Name].second].size() + 2;
    for (std::size_t I = First; I < End; ++I)
      Estimate += 10 + (Places[I].Anchor & OwnText ? AnchorTexts[Places[I].Anchor & ~OwnText].size() : 0);
    First = End;
    if (Estimate >= ShardBytes || First == Places.size()) {
      Shards.push_back({ShardFirst, First, {}, {}});
      ShardFirst = First;
      Estimate = 0;
    }
  }
  const auto Fill = [&](TShard& Shard) {
    for (std::size_t First = Shard.First; First < Shard.End;) {
      std::size_t End = First + 1;
      while (End < Shard.End && Places[End].Name == Places[First].Name) ++End;
      if (First > Shard.First) {
        Shard.Names += "\\n";
        Shard.Places += "\\n";
      }
      AppendJsText(Shard.Names, Names[NameOrder[Places[First].Name].second]);
      for (std::size_t I = First; I < End; ++I) {
        if (I > First) Shard.Places += ' ';
        AppendPlace(Shard.Places, Places[I], AnchorTexts);
      }
      First = End;
    }
  };
  // A batch of shards at a time, one a thread: no more text is held than
  // the threads are writing. fpc-source's index took 0.69 s on all cores
  // with its shards written one after the other, 0.62 s so (medians of 5,
  // alternating).
  const std::size_t Batch = std::clamp<std::size_t>(Threads, 1, 16);
  for (std::size_t From = 0; From < Shards.size(); From += Batch) {
    const std::size_t To = std::min(Shards.size(), From + Batch);
    std::vector<std::exception_ptr> Failed(To - From);
    {
      std::vector<std::jthread> Workers;
      for (std::size_t I = From; I < To; ++I) {
        const auto Task = [&, I] {
          try {
            Fill(Shards[I]);
          } catch (...) {
            Failed[I - From] = std::current_exception();  // for the caller, not the thread, to throw
          }
        };
        if (To - From == 1) Task(); else RunBeside(Workers, Task);
      }
    }
    for (const std::exception_ptr& Failure : Failed)
      if (Failure) std::rethrow_exception(Failure);
    const std::string Head = std::string(Push) + "{names: \"";
    for (std::size_t I = From; I < To; ++I) {
      Deliver(ShardPath(Paths.size()), {Head, Shards[I].Names, "\",\nplaces: \"", Shards[I].Places, "\"});\n"});
      std::string().swap(Shards[I].Names);
      std::string().swap(Shards[I].Places);
    }
  }
  return Paths;
}

std::string_view SearchPageScript() { return SiteSearchScriptText(); }

void AppendSearchBox(TByteSink& Sink, std::string_view Page) {
  Sink.Append("<form class=\"search\" action=\"");
  Sink.Append(RelativeHref(Page, SearchPagePath));
  Sink.Append("\"><input type=\"search\" name=\"q\" placeholder=\"Search\" aria-label=\"Search names and files\"></form>");
  Sink.Append(CrLf);
}

void AppendSearchStyles(TByteSink& Sink) {
  static constexpr std::string_view Styles[] = {
      "form.search {float: right; margin: 0 0 0.5em 1em;}",
      "form.search input {font: inherit; padding: 2px 6px;}",
      "form.search.page {float: none; margin: 0.5em 0;}",
      "form.search.page input {width: 40em; max-width: 100%;}",
      "ol.results {padding-left: 2em;}",
      "ol.results li {margin: 2px 0;}",
      "ol.results a {font-family: monospace; font-weight: bold;}",
      "ol.results .scope {font-weight: normal;}",
      "ol.results .kind {color: #006600; margin-left: 0.5em;}",
      "ol.results .where {color: #404040; margin-left: 0.5em;}",
  };
  for (const std::string_view Line : Styles) {
    Sink.Append(Line);
    Sink.Append(CrLf);
  }
}

bool IsSearchFile(std::string_view SitePath) {
  if (SitePath == SearchPagePath) return true;
  constexpr std::string_view Folder = "search/";
  return SitePath.starts_with(Folder) && SitePath.ends_with(".js") &&
         SitePath.find('/', Folder.size()) == std::string_view::npos;
}
