#include "export/SiteSearch.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <unordered_map>

#include "export/HtmlExport.h"
#include "export/SiteMap.h"
#include "tokenizer/DocumentCharacters.h"
#include "tokenizer/Utf8.h"

// search.js as bytes, generated from export/site/search.js at build time.
extern const unsigned char SiteSearchScriptBytes[];
extern const std::size_t SiteSearchScriptSize;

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
  if (IsAscii(Bytes)) {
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

// Units first, then types, routines, members and the rest: what a reader
// looking for a name most often means comes first among its places.
int KindRank(std::string_view Kind) {
  static constexpr std::string_view Order[] = {
      "unit",   "program",         "library", "package", "class",    "interface",      "record",
      "object", "helper",          "enum",    "type",    "class-reference", "routine", "method",
      "property", "constant",      "resourcestring",     "variable", "field",          "enum-value",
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

// The letter of the kind numbered Number (below KindLetters), as search.js
// reads it back.
constexpr std::size_t KindLetters = 52;
char KindLetter(std::size_t Number) {
  return static_cast<char>(Number < 26 ? 'A' + Number : 'a' + (Number - 26));
}

// One place of a name, small: a large tree has a million.
struct TNamePlace {
  std::uint32_t Name;     // the name's position in the index's order
  std::uint32_t KindFile; // its kind's number, then the file's: ordered by kind, then file
  const TSiteName* Site;  // Name qualified, as the site names it

  static constexpr int FileBits = 26;
  std::uint32_t Kind() const { return KindFile >> FileBits; }
  std::uint32_t File() const { return KindFile & ((1u << FileBits) - 1); }
};

// Site's scope: its qualified name before Declared, when the places'
// format can hold it.
std::string_view ScopeOf(const TSiteName& Site, std::string_view Declared) {
  const std::string_view Scope = std::string_view(Site.Name).substr(0, Site.Name.size() - Declared.size());
  return IsUsableScope(Scope) ? Scope : std::string_view();
}

// Kind, file and line; then the scope's number (its place in the scopes'
// table), unless it is empty and the
// anchor the name itself; then the anchor, unless it is the scope and the
// name: only its "-2" where it adds one, empty where there is none (the
// place is reached by its line). So most places, the members of a class
// and the bodies of routines, carry a number or two after the line.
using TScopeNumbers = std::unordered_map<std::string_view, std::uint32_t>;

void AppendPlace(std::string& Out, const TNamePlace& Place, std::string_view Name, const TScopeNumbers& Scopes) {
  Out += KindLetter(Place.Kind());
  AppendBase36(Out, Place.File());
  Out += ',';
  AppendBase36(Out, Place.Site->Line);
  const std::string_view Anchor = Place.Site->Anchor, Scope = ScopeOf(*Place.Site, Name);
  const bool Named = Anchor.size() >= Scope.size() + Name.size() && Anchor.starts_with(Scope) &&
                     Anchor.substr(Scope.size()).starts_with(Name);
  const std::string_view Rest = Named ? Anchor.substr(Scope.size() + Name.size()) : Anchor;
  // A whole anchor that begins with "-" would read as an ending.
  const bool Usable = IsUsableAnchor(Anchor) && (Named ? Rest.empty() || Rest[0] == '-' : Anchor[0] != '-');
  if (Scope.empty() && Usable && Named && Rest.empty()) return;
  Out += ',';
  if (!Scope.empty()) AppendBase36(Out, Scopes.at(Scope));
  if (Usable && Named && Rest.empty()) return;
  Out += ',';
  if (Usable) Out.append(Named ? Rest : Anchor);
}

// How many characters a name shares with the one before it, for the
// names' front coding: ASCII bytes only, so that the count is the same in
// the script's characters; at most 35, one digit in base 36.
std::size_t SharedPrefix(std::string_view Before, std::string_view Name) {
  std::size_t Count = 0;
  const std::size_t Most = std::min({Before.size(), Name.size(), std::size_t{35}});
  while (Count < Most && Before[Count] == Name[Count] && static_cast<unsigned char>(Name[Count]) < 0x80) ++Count;
  return Count;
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
                                          std::size_t ShardBytes) {
  std::vector<std::uint32_t> FileOrder(Files.size());
  std::iota(FileOrder.begin(), FileOrder.end(), 0u);
  std::sort(FileOrder.begin(), FileOrder.end(),
            [&](std::uint32_t A, std::uint32_t B) { return Files[A].Path < Files[B].Path; });
  if (Files.size() >= (std::size_t{1} << TNamePlace::FileBits))
    throw std::length_error("the search index holds at most 67,108,863 files");

  // The kinds, numbered by rank so that the table reads in the places' order.
  std::vector<std::string_view> Kinds;
  for (const TSearchFile& File : Files)
    for (const TSiteName& Name : File.Names)
      if (std::find(Kinds.begin(), Kinds.end(), Name.Kind) == Kinds.end()) Kinds.push_back(Name.Kind);
  std::stable_sort(Kinds.begin(), Kinds.end(),
                   [](std::string_view A, std::string_view B) { return KindRank(A) < KindRank(B); });
  std::unordered_map<std::string_view, std::uint32_t> KindNumber;
  // The scanner has a few dozen kinds at most.
  if (Kinds.size() > KindLetters) throw std::logic_error("the search index holds at most 52 kinds of names");
  for (std::size_t I = 0; I < Kinds.size(); ++I) KindNumber.emplace(Kinds[I], static_cast<std::uint32_t>(I));

  // Every distinct name and scope once, each place pointing at them.
  std::unordered_map<std::string_view, std::uint32_t> NameNumber;
  std::vector<std::string_view> Names;
  TScopeNumbers ScopeNumbers;  // how many places name each scope, then its number
  std::vector<TNamePlace> Places;
  std::size_t Count = 0;
  for (const TSearchFile& File : Files) Count += File.Names.size();
  Places.reserve(Count);
  for (std::uint32_t Number = 0; Number < FileOrder.size(); ++Number) {
    for (const TSiteName& Name : Files[FileOrder[Number]].Names) {
      const std::string_view Declared = DeclaredPart(Name.Name);
      if (!IsUsableName(Declared)) continue;
      const auto [It, Inserted] = NameNumber.emplace(Declared, static_cast<std::uint32_t>(Names.size()));
      if (Inserted) Names.push_back(Declared);
      if (const std::string_view Scope = ScopeOf(Name, Declared); !Scope.empty()) ++ScopeNumbers[Scope];
      Places.push_back({It->second, KindNumber.at(Name.Kind) << TNamePlace::FileBits | Number, &Name});
    }
  }
  // The scopes most places name take the shortest numbers.
  std::vector<std::pair<std::string_view, std::uint32_t>> Scopes(ScopeNumbers.begin(), ScopeNumbers.end());
  std::sort(Scopes.begin(), Scopes.end(), [](const auto& A, const auto& B) {
    return A.second != B.second ? A.second > B.second : A.first < B.first;
  });
  for (std::size_t I = 0; I < Scopes.size(); ++I) ScopeNumbers[Scopes[I].first] = static_cast<std::uint32_t>(I);

  std::vector<std::uint32_t> Order(Names.size());
  std::iota(Order.begin(), Order.end(), 0u);
  std::sort(Order.begin(), Order.end(), [&](std::uint32_t A, std::uint32_t B) { return NameBefore(Names[A], Names[B]); });
  std::vector<std::uint32_t> Position(Names.size());
  for (std::uint32_t I = 0; I < Order.size(); ++I) Position[Order[I]] = I;
  for (TNamePlace& Place : Places) Place.Name = Position[Place.Name];
  std::sort(Places.begin(), Places.end(), [](const TNamePlace& A, const TNamePlace& B) {
    if (A.Name != B.Name) return A.Name < B.Name;
    if (A.KindFile != B.KindFile) return A.KindFile < B.KindFile;
    return A.Site->Line < B.Site->Line;
  });

  std::vector<std::string> Paths;
  const auto Deliver = [&](std::string Path, std::initializer_list<std::string_view> Pieces) {
    Out(Path, Pieces);
    Paths.push_back(std::move(Path));
  };
  std::string Text(Push);
  Text += "{kinds: [";
  for (std::size_t I = 0; I < Kinds.size(); ++I) {
    if (I > 0) Text += ", ";
    AppendJsString(Text, Kinds[I]);
  }
  Text += "],\nscopes: \"";
  for (std::size_t I = 0; I < Scopes.size(); ++I) {
    if (I > 0) Text += "\\n";
    AppendJsText(Text, Scopes[I].first);
  }
  Text += "\",\n";
  AppendFileList(Text, Files, FileOrder);
  Text += "});\n";
  Deliver("search/files.js", {Text});
  Text = {};

  std::string ShardNames, ShardPlaces;
  // Sized once: a doubling would hold twice what a shard needs.
  ShardNames.reserve(std::min(ShardBytes, Places.size() * 8) + 64);
  ShardPlaces.reserve(std::min(ShardBytes, Places.size() * 16) + 64);
  std::string_view Before;  // the name before, in this shard
  const auto EndShard = [&] {
    const std::string Head = std::string(Push) + "{names: \"";
    Deliver(ShardPath(Paths.size()), {Head, ShardNames, "\",\nplaces: \"", ShardPlaces, "\"});\n"});
    ShardNames.clear();
    ShardPlaces.clear();
    Before = {};
  };
  for (std::size_t First = 0; First < Places.size();) {
    std::size_t End = First;
    while (End < Places.size() && Places[End].Name == Places[First].Name) ++End;
    const std::string_view Name = Names[Order[Places[First].Name]];
    if (!Before.empty()) {
      ShardNames += "\\n";
      ShardPlaces += "\\n";
    }
    const std::size_t Shared = SharedPrefix(Before, Name);
    ShardNames += "0123456789abcdefghijklmnopqrstuvwxyz"[Shared];
    AppendJsText(ShardNames, Name.substr(Shared));
    Before = Name;
    for (std::size_t I = First; I < End; ++I) {
      if (I > First) ShardPlaces += ' ';
      AppendPlace(ShardPlaces, Places[I], Name, ScopeNumbers);
    }
    if (ShardNames.size() + ShardPlaces.size() >= ShardBytes) EndShard();
    First = End;
  }
  if (!ShardNames.empty()) EndShard();
  return Paths;
}

std::string_view SearchPageScript() {
  return {reinterpret_cast<const char*>(SiteSearchScriptBytes), SiteSearchScriptSize};
}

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
