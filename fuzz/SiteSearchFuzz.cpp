// The site's search index over the names any text declares, in a file whose
// name is the input's first line (any bytes): every script is ASCII with no
// "<", every string literal in it is well formed, and each shard has one
// list of places per name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/SiteNames.h"
#include "export/SiteSearch.h"
#include "fuzz/FuzzCheck.h"
#include "tokenizer/UnitStructure.h"

namespace {

bool IsHex(char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

// The string literal that opens at Text[At] read back, a line break for each
// \n and any other character as itself or "?"; At ends past its closing
// quote. Fails the run on anything the writer may not write.
std::string ReadLiteral(std::string_view Text, std::size_t& At) {
  std::string Read;
  for (++At; At < Text.size() && Text[At] != '"'; ++At) {
    const char C = Text[At];
    FUZZ_CHECK(C >= 0x20 && C < 0x7F);
    if (C != '\\') {
      Read += C;
      continue;
    }
    FUZZ_CHECK(At + 1 < Text.size());
    const char Escape = Text[++At];
    if (Escape == 'u') {
      FUZZ_CHECK(At + 4 < Text.size());
      for (int I = 1; I <= 4; ++I) FUZZ_CHECK(IsHex(Text[At + I]));
      At += 4;
      Read += '?';
    } else {
      FUZZ_CHECK(Escape == 'n' || Escape == '"' || Escape == '\\');
      Read += Escape == 'n' ? '\n' : Escape;
    }
  }
  FUZZ_CHECK(At < Text.size());  // closed
  ++At;
  return Read;
}

std::size_t Lines(const std::string& Text) {
  std::size_t Count = 1;
  for (const char C : Text) Count += C == '\n';
  return Count;
}

void CheckScript(const std::string& Path, const std::string& Text) {
  std::vector<std::string> Literals;
  for (std::size_t At = 0; At < Text.size();) {
    const char C = Text[At];
    FUZZ_CHECK(static_cast<unsigned char>(C) < 0x80 && C != '<');
    if (C == '"') {
      Literals.push_back(ReadLiteral(Text, At));
    } else {
      ++At;
    }
  }
  if (Path == "search/files.js") return;
  // {names: "...", places: "..."}
  FUZZ_CHECK(Literals.size() == 2);
  FUZZ_CHECK(Lines(Literals[0]) == Lines(Literals[1]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
  const std::size_t Break = Input.find('\n');
  const std::string Path(Break == std::string_view::npos ? std::string_view("u.pas") : Input.substr(0, Break));
  const std::string_view Text = Break == std::string_view::npos ? Input : Input.substr(Break + 1);
  for (const TSyntax Syntax : {TSyntax::Classic, TSyntax::Modern}) {
    const std::vector<TSiteName> Names = DeclaredNames(ScanStructure(TSourceText::FromText(Text).WithSyntax(Syntax)));
    const TSearchFile Files[] = {{Path, Names}, {"other/b.pas", Names}};
    std::size_t Scripts = 0;
    const std::vector<std::string> Paths = WriteSearchIndex(
        Files,
        [&](const std::string& ScriptPath, std::span<const std::string_view> Pieces) {
          std::string Script;
          for (const std::string_view Piece : Pieces) Script += Piece;
          CheckScript(ScriptPath, Script);
          FUZZ_CHECK(IsSearchFile(ScriptPath));
          ++Scripts;
        },
        1, 256);
    FUZZ_CHECK(Paths.size() == Scripts);
  }
  return 0;
}
