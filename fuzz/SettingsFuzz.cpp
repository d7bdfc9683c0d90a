// The settings file: after writing one key to a file of any content, that
// key reads back as written and every other key and section reads as
// before; a write that is refused leaves the file as it was.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/Names.h"
#include "fuzz/FuzzCheck.h"
#include "styles/IniFile.h"

namespace {

std::string_view Trim(std::string_view S) {
  const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\v' || C == '\f'; };
  while (!S.empty() && Blank(S.front())) S.remove_prefix(1);
  while (!S.empty() && Blank(S.back())) S.remove_suffix(1);
  return S;
}

// The section names of Text as headers spell them: read independently of
// the parser under test, so that a section it loses shows.
std::vector<std::string> SectionNames(std::string_view Text) {
  std::vector<std::string> Names;
  bool First = true;
  while (!Text.empty()) {
    const std::size_t Lf = Text.find('\n');
    std::string_view Line = Text.substr(0, Lf);
    Text.remove_prefix(Lf == std::string_view::npos ? Text.size() : Lf + 1);
    if (First && Line.substr(0, 3) == "\xEF\xBB\xBF") Line.remove_prefix(3);
    First = false;
    Line = Trim(Line);
    const std::size_t Close = Line.find(']');
    if (!Line.empty() && Line.front() == '[' && Close != std::string_view::npos)
      Names.emplace_back(Trim(Line.substr(1, Close - 1)));
  }
  return Names;
}

std::string ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// A folder in memory when there is one: the store's fsync costs nothing there.
std::string ScratchFile() {
  const std::filesystem::path Base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  const std::filesystem::path Folder = Base / ("tw-fuzz-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(Folder);
  return (Folder / "settings.ini").string();
}

} // namespace

// The input is the file's content; the key written is taken from it too (the
// first section and key, or new ones), its new value from the last line, so
// that mutations reach the names as well as the content.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  static const std::string Path = ScratchFile();
  const std::string Content(reinterpret_cast<const char*>(Data), Size);
  {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Content;
  }
  const TIniSnapshot Before = TIniFile(Path).Load();
  const std::vector<std::string> Sections = SectionNames(Content);

  std::string Section = Sections.empty() ? "Fuzz" : Sections.front();
  std::string Key = "Written";
  if (!Sections.empty()) {
    const auto Values = Before.ReadSectionValues(Section);
    if (!Values.empty()) Key = Values.front().first;
  }
  const std::size_t LastBreak = Content.rfind('\n');
  const std::string Value = Content.substr(LastBreak == std::string::npos ? 0 : LastBreak + 1, 40);

  try {
    TIniFile(Path).WriteString(Section, Key, Value);
  } catch (const EIniFileException&) {
    FUZZ_CHECK(ReadAll(Path) == Content);
    return 0;
  }

  const TIniSnapshot After = TIniFile(Path).Load();
  FUZZ_CHECK(After.ReadString(Section, Key, "\x01missing") == Trim(Value));
  for (const std::string& Name : Sections) {
    FUZZ_CHECK(After.SectionExists(Name));
    auto Old = Before.ReadSectionValues(Name);
    auto New = After.ReadSectionValues(Name);
    if (EqualNoCase(Trim(Name), Trim(Section))) {
      const auto Drop = [&](auto& Pairs) {
        std::erase_if(Pairs, [&](const auto& Pair) { return EqualNoCase(Pair.first, Key); });
      };
      Drop(Old);
      Drop(New);
    }
    FUZZ_CHECK(Old == New);
  }
  FUZZ_CHECK(After.SectionExists(Section));
  return 0;
}
