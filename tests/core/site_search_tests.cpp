// The site's search index as written for search.js: every text escaped into
// ASCII string literals that read back to what they were, names ordered and
// split into shards without losing or cutting one, places ordered and their
// anchors shortened or dropped; the box on a page and the paths the search
// may write.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/SiteNames.h"
#include "export/SiteSearch.h"
#include "tokenizer/UnitStructure.h"
#include "tokenizer/Utf8.h"

namespace {

struct TSearchScript {
  std::string Path;
  std::string Text;
};

// The index's scripts as WriteSearchIndex gives them, checked against the
// paths it returns.
std::vector<TSearchScript> BuildSearchIndex(std::span<const TSearchFile> Files,
                                            std::size_t ShardBytes = SearchShardBytes, unsigned Threads = 1) {
  std::vector<TSearchScript> Scripts;
  const std::vector<std::string> Paths = WriteSearchIndex(
      Files,
      [&](const std::string& Path, std::span<const std::string_view> Text) {
        Scripts.push_back({Path, {}});
        for (const std::string_view Piece : Text) Scripts.back().Text += Piece;
      },
      Threads, ShardBytes);
  std::vector<std::string> Given;
  for (const TSearchScript& Script : Scripts) Given.push_back(Script.Path);
  EXPECT_EQ(Given, Paths);
  return Scripts;
}

void AppendUtf8(std::string& Out, std::uint32_t Code) {
  char Bytes[4];
  Out.append(Bytes, EncodeUtf8(static_cast<char32_t>(Code), Bytes));
}

// The JavaScript string literal that starts at Text[At] (its opening quote)
// read back as UTF-8; At ends past its closing quote. Only the escapes the
// writer may use are known: anything else fails the test.
std::string ReadLiteral(std::string_view Text, std::size_t& At) {
  std::string Out;
  EXPECT_EQ(Text[At], '"');
  ++At;
  std::uint32_t High = 0;
  while (At < Text.size() && Text[At] != '"') {
    const char C = Text[At++];
    if (C != '\\') {
      Out += C;
      continue;
    }
    const char E = Text[At++];
    if (E == 'n') {
      Out += '\n';
    } else if (E == '"' || E == '\\') {
      Out += E;
    } else if (E == 'u') {
      const auto Unit = static_cast<std::uint32_t>(std::stoul(std::string(Text.substr(At, 4)), nullptr, 16));
      At += 4;
      if (Unit >= 0xD800 && Unit < 0xDC00) {
        High = Unit;
      } else if (Unit >= 0xDC00 && Unit < 0xE000) {
        EXPECT_NE(High, 0u) << "a low surrogate alone";
        AppendUtf8(Out, 0x10000 + ((High - 0xD800) << 10) + (Unit - 0xDC00));
        High = 0;
      } else {
        AppendUtf8(Out, Unit);
      }
    } else {
      ADD_FAILURE() << "unexpected escape \\" << E;
    }
  }
  ++At;
  return Out;
}

// The literal after "Key: " in a script.
std::string Member(std::string_view Script, std::string_view Key) {
  const std::size_t Found = Script.find(std::string(Key) + ": \"");
  if (Found == std::string_view::npos) return "(no " + std::string(Key) + ")";
  std::size_t At = Found + Key.size() + 2;
  return ReadLiteral(Script, At);
}

// Every string literal in the file list of files.js, read back.
std::vector<std::string> FileEntries(std::string_view Script) {
  std::vector<std::string> Entries;
  std::size_t At = Script.find("files: [");
  if (At == std::string_view::npos) return {"(no files)"};
  for (At = Script.find('"', At); At != std::string_view::npos; At = Script.find('"', At))
    Entries.push_back(ReadLiteral(Script, At));
  return Entries;
}

std::vector<std::string> Split(const std::string& Text, char By) {
  std::vector<std::string> Parts;
  std::size_t From = 0;
  for (std::size_t At; (At = Text.find(By, From)) != std::string::npos; From = At + 1)
    Parts.push_back(Text.substr(From, At - From));
  Parts.push_back(Text.substr(From));
  return Parts;
}

// The names and their places over all shards, in order, read back: each
// place with its scope's text in braces for the scope's number
// ("A0,a,{TStringList.}").
struct TReadIndex {
  std::vector<std::string> Names;
  std::vector<std::string> Places;
};

TReadIndex ReadNames(const std::vector<TSearchScript>& Scripts) {
  TReadIndex Index;
  const std::vector<std::string> Scopes = Split(Member(Scripts[0].Text, "scopes"), '\n');
  for (std::size_t I = 1; I < Scripts.size(); ++I) {
    const std::vector<std::string> Names = Split(Member(Scripts[I].Text, "names"), '\n');
    const std::vector<std::string> Places = Split(Member(Scripts[I].Text, "places"), '\n');
    EXPECT_EQ(Names.size(), Places.size()) << Scripts[I].Path;
    Index.Names.insert(Index.Names.end(), Names.begin(), Names.end());
    for (const std::string& List : Places) {
      std::string Read;
      for (const std::string& Place : Split(List, ' ')) {
        std::vector<std::string> Fields = Split(Place, ',');
        if (Fields.size() > 2 && !Fields[2].empty()) {
          const std::size_t Scope = std::stoul(Fields[2], nullptr, 36);
          Fields[2] = "{" + (Scope < Scopes.size() ? Scopes[Scope] : "(no scope " + Fields[2] + ")") + "}";
        }
        std::string Joined;
        for (const std::string& Field : Fields) Joined += (Joined.empty() && &Field == &Fields[0] ? "" : ",") + Field;
        Read += (Read.empty() ? "" : " ") + Joined;
      }
      Index.Places.push_back(Read);
    }
  }
  return Index;
}

void ExpectPlainAscii(const std::vector<TSearchScript>& Scripts) {
  for (const TSearchScript& Script : Scripts) {
    EXPECT_TRUE(IsAscii(Script.Text)) << Script.Path;
    EXPECT_EQ(Script.Text.find('<'), std::string::npos) << Script.Path;
  }
}

TEST(SearchIndex, TextsOfAnyBytesReadBackFromAsciiLiterals) {
  struct TCase {
    const char* What;
    std::string Path;
    std::string Shown;  // as the script's text reads it, UTF-8
  };
  const TCase Cases[] = {
      {"quotes", "a/it's \"x\".pas", "a/it's \"x\".pas"},
      {"the end of a script", "a/</script><script>alert(1)</script>.pas", "a/</script><script>alert(1)</script>.pas"},
      {"backslashes", "b\\c\\.pas", "b\\c\\.pas"},
      {"a line break and a tab", "new\nline\t.pas", "new\nline\t.pas"},
      {"UTF-8", "caf\xC3\xA9/\xE2\x80\xA8\xF0\x9F\x98\x80.pas", "caf\xC3\xA9/\xE2\x80\xA8\xF0\x9F\x98\x80.pas"},
      {"not UTF-8: Windows-1252", "caf\xE9\x80.pas", "caf\xC3\xA9\xE2\x82\xAC.pas"},
  };
  // Each file declares its name without ".pas" (a dot would make it qualified).
  const auto Bare = [](const std::string& Path) { return Path.substr(0, Path.size() - 4); };
  std::vector<TSiteName> Names;
  for (const TCase& Case : Cases) Names.push_back({Bare(Case.Path), "class", 1, ""});
  std::vector<TSearchFile> Files;
  for (std::size_t I = 0; I < std::size(Cases); ++I) Files.push_back({Cases[I].Path, {&Names[I], 1}});
  const std::vector<TSearchScript> Scripts = BuildSearchIndex(Files);
  ExpectPlainAscii(Scripts);

  const std::vector<std::string> Entries = FileEntries(Scripts[0].Text);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const auto Found = std::find(Entries.begin(), Entries.end(), Case.Shown);
    EXPECT_NE(Found, Entries.end());
    if (Case.Path != Case.Shown) {
      // The path that is not UTF-8 carries its page's address, its own bytes encoded.
      ASSERT_NE(Found, Entries.end());
      ASSERT_NE(Found + 1, Entries.end());
      EXPECT_EQ(*(Found + 1), "caf%E9%80.pas.html");
    }
  }
  // The names go through the same escaping; a line break would part them, so
  // the name that holds one is left out.
  const TReadIndex Read = ReadNames(Scripts);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    const bool Kept = std::find(Read.Names.begin(), Read.Names.end(), Bare(Case.Shown)) != Read.Names.end();
    EXPECT_EQ(Kept, Case.Shown.find_first_of("\n\t") == std::string::npos);
  }
}

TEST(SearchIndex, NamesInOrderOfTheirLowerCaseThenPlacesByKindFileAndLine) {
  // Files in no order; the same name in several files, kinds and cases.
  const std::vector<TSiteName> Zeta = {{"TList.Sort", "method", 40, "TList.Sort"}, {"TList", "class", 12, "TList"},
                                       {"sort", "routine", 90, "sort"}};
  const std::vector<TSiteName> Alpha = {{"Sort", "routine", 7, "Sort"}, {"TStrings.Sort", "method", 3, "TStrings.Sort"},
                                        {"ABC", "constant", 1, "ABC"}, {"Abc", "variable", 2, "Abc"},
                                        {"_x", "type", 5, "_x"}};
  const std::vector<TSearchFile> Files = {{"z/zeta.pas", Zeta}, {"a/alpha.pas", Alpha}};
  const std::vector<TSearchScript> Scripts = BuildSearchIndex(Files);
  ASSERT_EQ(Scripts.size(), 2u);
  EXPECT_EQ(Scripts[0].Path, "search/files.js");
  EXPECT_EQ(Scripts[1].Path, "search/names-1.js");
  EXPECT_EQ(FileEntries(Scripts[0].Text), (std::vector<std::string>{"a/alpha.pas", "z/zeta.pas"}));
  // The kinds by rank: types, a method's declaration before its body (a
  // routine), then the rest.
  EXPECT_NE(Scripts[0].Text.find("kinds: [\"class\", \"type\", \"method\", \"routine\", \"constant\", \"variable\"]"),
            std::string::npos)
      << Scripts[0].Text;

  const TReadIndex Read = ReadNames(Scripts);
  // "_" (0x5F) sorts before the letters once they are lowered, after them as capitals.
  EXPECT_EQ(Read.Names, (std::vector<std::string>{"_x", "ABC", "Abc", "Sort", "sort", "TList"}));
  // Letters: A class, B type, C method, D routine, E constant, F variable;
  // files 0 alpha, 1 zeta; lines in base 36 (90 is "2i").
  EXPECT_EQ(Read.Places, (std::vector<std::string>{"B0,5", "E0,1", "F0,2", "C0,3,{TStrings.} C1,14,{TList.} D0,7",
                                                   "D1,2i", "A1,c"}));
}

TEST(SearchIndex, PlacesGiveTheScopeAndTheAnchorOnlyWhereNeeded) {
  struct TCase {
    const char* Qualified;
    const char* Anchor;
    const char* Name;   // as listed
    const char* Place;  // as written: kind A, file 0, line 10 ("a")
  };
  const TCase Cases[] = {
      {"Sort", "Sort", "Sort", "A0,a"},
      {"TStringList.Sort", "TStringList.Sort", "Sort", "A0,a,{TStringList.}"},
      {"TOuter.TInner.Sort", "TOuter.TInner.Sort", "Sort", "A0,a,{TOuter.TInner.}"},
      // A name declared again: only what the anchor adds.
      {"Sort", "Sort-2", "Sort", "A0,a,,-2"},
      {"TList.Sort", "TList.Sort-2", "Sort", "A0,a,{TList.},-2"},
      {"TPoint.+", "TPoint.~2B", "+", "A0,a,{TPoint.},TPoint.~2B"},
      {"Gr\xC3\xB6\xC3\x9F" "e", "Gr~C3~B6~C3~9Fe", "Gr\xC3\xB6\xC3\x9F" "e", "A0,a,,Gr~C3~B6~C3~9Fe"},
      {"TGr\xC3\xB6.Sort", "TGr~C3~B6.Sort", "Sort", "A0,a,{TGr\xC3\xB6.},TGr~C3~B6.Sort"},
      {"Sort", "Other", "Sort", "A0,a,,Other"},
      {"Sort", "Sortx", "Sort", "A0,a,,Sortx"},
      {"TList.Sort", "TList.Sort-x", "Sort", "A0,a,{TList.},-x"},
      {"TList.Sort", "TList.Sort-02", "Sort", "A0,a,{TList.},-02"},
      // No anchor, or one an address cannot carry as it is, that would part
      // the fields, or that would read as what an anchor adds: the line.
      {"Sort", "", "Sort", "A0,a,,"},
      {"Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e", "Gr\xC3\xB6\xC3\x9F" "e", "A0,a,,"},
      {"Sort", "a,b", "Sort", "A0,a,,"},
      {"TList.Sort", "TList Sort", "Sort", "A0,a,{TList.},"},
      {"Sort", "-x", "Sort", "A0,a,,"},
      // A scope that would part the fields is not shown.
      {"T X.Sort", "TX.Sort", "Sort", "A0,a,,TX.Sort"},
      {"T,X.Sort", "TX.Sort", "Sort", "A0,a,,TX.Sort"},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Qualified) + " #" + Case.Anchor);
    const TSiteName Name{Case.Qualified, "method", 10, Case.Anchor};
    const TSearchFile File{"u.pas", {&Name, 1}};
    const TReadIndex Read = ReadNames(BuildSearchIndex({&File, 1}));
    ASSERT_EQ(Read.Places.size(), 1u);
    EXPECT_EQ(Read.Names[0], Case.Name);
    EXPECT_EQ(Read.Places[0], Case.Place);
  }
}

TEST(SearchIndex, ShardsSplitBetweenNamesAndKeepEveryOne) {
  std::vector<TSiteName> Names;
  for (int I = 0; I < 300; ++I)
    for (int Copy = 0; Copy < 1 + I % 3; ++Copy)
      Names.push_back({"Name" + std::to_string(1000 + I), "routine", static_cast<std::uint32_t>(I * 10 + Copy), ""});
  const TSearchFile File{"u.pas", Names};
  const std::vector<TSearchScript> Whole = BuildSearchIndex({&File, 1});
  ASSERT_EQ(Whole.size(), 2u);
  const std::vector<TSearchScript> Split = BuildSearchIndex({&File, 1}, 400);
  ASSERT_GT(Split.size(), 5u);
  for (std::size_t I = 1; I < Split.size(); ++I) {
    EXPECT_EQ(Split[I].Path, "search/names-" + std::to_string(I) + ".js");
    EXPECT_TRUE(IsSearchFile(Split[I].Path)) << Split[I].Path;
    // Each closes after the name that reached the size; none is much larger.
    EXPECT_LT(Split[I].Text.size(), 400u + 200u) << Split[I].Path;
  }
  const TReadIndex FromWhole = ReadNames(Whole), FromSplit = ReadNames(Split);
  EXPECT_EQ(FromWhole.Names.size(), 300u);
  EXPECT_EQ(FromSplit.Names, FromWhole.Names);
  EXPECT_EQ(FromSplit.Places, FromWhole.Places);
  // A name's places are never parted from it: Name1002 has three.
  EXPECT_EQ(FromSplit.Places[2], "A0,k,, A0,l,, A0,m,,");
}

TEST(SearchIndex, ScopesAreNumberedMostNamedFirst) {
  const std::vector<TSiteName> Names = {{"TA.X", "method", 1, "TA.X"}, {"TB.X", "method", 2, "TB.X"},
                                        {"TB.Y", "method", 3, "TB.Y"}, {"TC.Z", "method", 4, "TC.Z"},
                                        {"TB.Z", "method", 5, "TB.Z"}};
  const TSearchFile File{"u.pas", Names};
  const std::vector<TSearchScript> Scripts = BuildSearchIndex({&File, 1});
  EXPECT_EQ(Member(Scripts[0].Text, "scopes"), "TB.\nTA.\nTC.");
  EXPECT_EQ(Member(Scripts[1].Text, "places"), "A0,1,1 A0,2,0\nA0,3,0\nA0,4,2 A0,5,0");
}

TEST(SearchIndex, TheSameScriptsOnOneThreadAndOnEight) {
  // Enough places for the sorts to be split, in files given out of order,
  // with names declared again on one line (places that tie).
  std::vector<std::vector<TSiteName>> Names(40);
  for (std::uint32_t I = 0; I < 300000; ++I) {
    const std::string Name = "N" + std::to_string((I * 7919u) % 150000u);
    Names[I % 40].push_back({I % 3 == 0 ? "TScope" + std::to_string(I % 11) + "." + Name : Name,
                             I % 5 == 0 ? "method" : "routine", 1 + I % 97, I % 4 == 0 ? "" : Name});
  }
  std::vector<TSearchFile> Files;
  std::vector<std::string> Paths;
  for (std::size_t I = 0; I < Names.size(); ++I) Paths.push_back("f" + std::to_string((I * 17) % 40) + ".pas");
  for (std::size_t I = 0; I < Names.size(); ++I) Files.push_back({Paths[I], Names[I]});
  const std::vector<TSearchScript> One = BuildSearchIndex(Files, SearchShardBytes, 1);
  const std::vector<TSearchScript> Eight = BuildSearchIndex(Files, SearchShardBytes, 8);
  ASSERT_EQ(One.size(), Eight.size());
  for (std::size_t I = 0; I < One.size(); ++I) {
    EXPECT_EQ(One[I].Path, Eight[I].Path);
    EXPECT_TRUE(One[I].Text == Eight[I].Text) << One[I].Path;
  }
  EXPECT_EQ(ReadNames(One).Names.size(), 150000u);
}

TEST(SearchIndex, NamesKeptCompactGiveTheSameScriptsAsTheirList) {
  // Members, bodies declared again (-2), an operator and a UTF-8 name,
  // whose anchors are given whole.
  const std::string Source =
      "unit U;\ninterface\ntype\n  TList = class\n    procedure Sort;\n    class operator +(A, B: TList): TList;\n"
      "  end;\nconst\n  Gr\xC3\xB6\xC3\x9F" "e = 1;\nprocedure Free;\nimplementation\nprocedure TList.Sort;\nbegin\nend;\n"
      "procedure Free;\nbegin\nend;\nend.\n";
  const TSourceText Text = TSourceText::FromText(Source).WithSyntax(TSyntax::Modern);
  const TUnitStructure Structure = ScanStructure(Text);
  const TDeclaredNames Compact(Structure);
  const std::vector<TSiteName> Listed = Compact.Expanded();
  ASSERT_GE(Listed.size(), 6u);
  const TSearchFile FromList{"u.pas", Listed};
  const TSearchFile FromCompact{"u.pas", {}, &Compact};
  const std::vector<TSearchScript> A = BuildSearchIndex({&FromList, 1}), B = BuildSearchIndex({&FromCompact, 1});
  ASSERT_EQ(A.size(), B.size());
  for (std::size_t I = 0; I < A.size(); ++I) EXPECT_EQ(A[I].Text, B[I].Text) << A[I].Path;
  const TReadIndex Read = ReadNames(B);
  EXPECT_NE(std::find(Read.Names.begin(), Read.Names.end(), "Gr\xC3\xB6\xC3\x9F" "e"), Read.Names.end());
}

TEST(SearchIndex, ASiteWithoutNamesHasItsFileListAlone) {
  const TSearchFile File{"only.pas", {}};
  const std::vector<TSearchScript> Scripts = BuildSearchIndex({&File, 1});
  ASSERT_EQ(Scripts.size(), 1u);
  EXPECT_EQ(FileEntries(Scripts[0].Text), (std::vector<std::string>{"only.pas"}));
  EXPECT_EQ(BuildSearchIndex({}).size(), 1u);
}

TEST(SearchIndex, NamesThatCannotBeListedAreLeftOut) {
  const std::vector<TSiteName> Names = {{"", "routine", 1, ""}, {"a\nb", "routine", 2, ""},
                                        {"c\x7F", "routine", 3, ""}, {"Kept", "routine", 4, ""}};
  const TSearchFile File{"u.pas", Names};
  EXPECT_EQ(ReadNames(BuildSearchIndex({&File, 1})).Names, (std::vector<std::string>{"Kept"}));
}

TEST(SearchBox, LeadsToTheSearchPageFromAnyFolder) {
  const std::pair<std::string, std::string> Cases[] = {
      {"index.html", "search.html"}, {"a.pas.html", "search.html"}, {"rtl/objpas/index.html", "../../search.html"}};
  for (const auto& [Page, Action] : Cases) {
    TMemorySink Sink;
    AppendSearchBox(Sink, Page);
    EXPECT_NE(Sink.Bytes().find("<form class=\"search\" action=\"" + Action + "\"><input type=\"search\" name=\"q\""),
              std::string::npos)
        << Sink.Bytes();
  }
}

TEST(SearchFiles, OnlyTheSearchPageAndScriptsBelowSearch) {
  const std::pair<const char*, bool> Cases[] = {
      {"search.html", true},       {"search/files.js", true},   {"search/names-12.js", true},
      {"search/search.js", true},  {"search/x/files.js", false}, {"search/files.js.html", false},
      {"sub/search.html", false},  {"search", false},           {"searches/files.js", false},
  };
  for (const auto& [Path, Expected] : Cases) EXPECT_EQ(IsSearchFile(Path), Expected) << Path;
}

} // namespace
