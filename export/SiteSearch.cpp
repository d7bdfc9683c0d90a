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

// An anchor that an address can carry as it is and that the places'
// format can hold: it never ends in "." (which stands for "the name
// follows") and holds no "," or blank (which part the fields).
bool IsUsableAnchor(std::string_view Anchor) {
  if (Anchor.empty() || Anchor.back() == '.') return false;
  return std::all_of(Anchor.begin(), Anchor.end(), [](char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '.' ||
           C == '-';
  });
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

// The letter of the kind numbered Number, as search.js reads it back.
char KindLetter(std::size_t Number) {
  constexpr std::size_t Letters = 26;
  if (Number >= 2 * Letters) throw std::logic_error("the search index holds at most 52 kinds of names");
  return static_cast<char>(Number < Letters ? 'A' + Number : 'a' + (Number - Letters));
}

struct TPlace {
  std::uint32_t Name;  // the name's position in the index's order
  std::uint32_t Kind;  // its kind's number in the kinds table
  std::uint32_t File;  // the file's number
  const TSiteName* Site;
};

void AppendPlace(std::string& Out, const TPlace& Place, std::string_view Name) {
  Out += KindLetter(Place.Kind);
  AppendBase36(Out, Place.File);
  Out += ',';
  AppendBase36(Out, Place.Site->Line);
  const std::string_view Anchor = Place.Site->Anchor;
  if (!IsUsableAnchor(Anchor)) {
    Out += ',';
    return;
  }
  if (Anchor == Name) return;
  Out += ',';
  // "TStringList.Sort" of the name "Sort" is "TStringList.": the members
  // of a class, which are most names, give their anchors so.
  if (Anchor.size() > Name.size() + 1 && Anchor.ends_with(Name) && Anchor[Anchor.size() - Name.size() - 1] == '.')
    Out.append(Anchor.substr(0, Anchor.size() - Name.size()));
  else
    Out.append(Anchor);
}

std::string ShardPath(std::size_t Number) { return "search/names-" + std::to_string(Number) + ".js"; }

} // namespace

std::vector<TSearchScript> BuildSearchIndex(std::span<const TSearchFile> Files, std::size_t ShardBytes) {
  std::vector<std::uint32_t> FileOrder(Files.size());
  std::iota(FileOrder.begin(), FileOrder.end(), 0u);
  std::sort(FileOrder.begin(), FileOrder.end(),
            [&](std::uint32_t A, std::uint32_t B) { return Files[A].Path < Files[B].Path; });

  // The kinds, numbered by rank so that the table reads in the places' order.
  std::vector<std::string_view> Kinds;
  for (const TSearchFile& File : Files)
    for (const TSiteName& Name : File.Names)
      if (std::find(Kinds.begin(), Kinds.end(), Name.Kind) == Kinds.end()) Kinds.push_back(Name.Kind);
  std::stable_sort(Kinds.begin(), Kinds.end(),
                   [](std::string_view A, std::string_view B) { return KindRank(A) < KindRank(B); });
  std::unordered_map<std::string_view, std::uint32_t> KindNumber;
  for (std::size_t I = 0; I < Kinds.size(); ++I) KindNumber.emplace(Kinds[I], static_cast<std::uint32_t>(I));

  // Every distinct name once, then its position in the index's order.
  std::unordered_map<std::string_view, std::uint32_t> NameNumber;
  std::vector<std::string_view> Names;
  std::vector<TPlace> Places;
  for (std::uint32_t Number = 0; Number < FileOrder.size(); ++Number) {
    for (const TSiteName& Name : Files[FileOrder[Number]].Names) {
      if (!IsUsableName(Name.Name)) continue;
      const auto [It, Inserted] = NameNumber.emplace(Name.Name, static_cast<std::uint32_t>(Names.size()));
      if (Inserted) Names.push_back(Name.Name);
      Places.push_back({It->second, KindNumber.at(Name.Kind), Number, &Name});
    }
  }
  std::vector<std::uint32_t> Order(Names.size());
  std::iota(Order.begin(), Order.end(), 0u);
  std::sort(Order.begin(), Order.end(), [&](std::uint32_t A, std::uint32_t B) { return NameBefore(Names[A], Names[B]); });
  std::vector<std::uint32_t> Position(Names.size());
  for (std::uint32_t I = 0; I < Order.size(); ++I) Position[Order[I]] = I;
  for (TPlace& Place : Places) Place.Name = Position[Place.Name];
  std::sort(Places.begin(), Places.end(), [](const TPlace& A, const TPlace& B) {
    if (A.Name != B.Name) return A.Name < B.Name;
    if (A.Kind != B.Kind) return A.Kind < B.Kind;
    if (A.File != B.File) return A.File < B.File;
    return A.Site->Line < B.Site->Line;
  });

  std::vector<TSearchScript> Scripts;
  std::string Text(Push);
  Text += "{kinds: [";
  for (std::size_t I = 0; I < Kinds.size(); ++I) {
    if (I > 0) Text += ", ";
    AppendJsString(Text, Kinds[I]);
  }
  Text += "], files: [\n";
  for (std::size_t I = 0; I < FileOrder.size(); ++I) {
    const std::string_view Path = Files[FileOrder[I]].Path;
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
    Text += I + 1 < FileOrder.size() ? ",\n" : "\n";
  }
  Text += "]});\n";
  Scripts.push_back({"search/files.js", std::move(Text)});

  std::string ShardNames, ShardPlaces;
  const auto EndShard = [&] {
    std::string Shard(Push);
    Shard += "{names: \"";
    Shard += ShardNames;
    Shard += "\",\nplaces: \"";
    Shard += ShardPlaces;
    Shard += "\"});\n";
    Scripts.push_back({ShardPath(Scripts.size()), std::move(Shard)});
    ShardNames.clear();
    ShardPlaces.clear();
  };
  for (std::size_t First = 0; First < Places.size();) {
    std::size_t End = First;
    while (End < Places.size() && Places[End].Name == Places[First].Name) ++End;
    const std::string_view Name = Names[Order[Places[First].Name]];
    if (!ShardNames.empty()) {
      ShardNames += "\\n";
      ShardPlaces += "\\n";
    }
    AppendJsText(ShardNames, Name);
    for (std::size_t I = First; I < End; ++I) {
      if (I > First) ShardPlaces += ' ';
      AppendPlace(ShardPlaces, Places[I], Name);
    }
    if (ShardNames.size() + ShardPlaces.size() >= ShardBytes) EndShard();
    First = End;
  }
  if (!ShardNames.empty()) EndShard();
  return Scripts;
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
