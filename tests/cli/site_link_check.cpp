#include "tests/cli/site_link_check.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

std::string DecodeEntities(const std::string& Text) {
  static const std::pair<std::string, char> Entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string Out;
  for (std::size_t i = 0; i < Text.size();) {
    bool Replaced = false;
    for (const auto& [Entity, C] : Entities) {
      if (Text.compare(i, Entity.size(), Entity) == 0) {
        Out += C;
        i += Entity.size();
        Replaced = true;
        break;
      }
    }
    if (!Replaced) Out += Text[i++];
  }
  return Out;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// False for a malformed escape.
bool DecodePercent(const std::string& Text, std::string& Out) {
  Out.clear();
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '%') {
      Out += Text[i];
      continue;
    }
    const int High = i + 1 < Text.size() ? HexValue(Text[i + 1]) : -1;
    const int Low = i + 2 < Text.size() ? HexValue(Text[i + 2]) : -1;
    if (High < 0 || Low < 0) return false;
    Out += static_cast<char>(High * 16 + Low);
    i += 2;
  }
  return true;
}

std::string AttributeAfter(const std::string& Html, std::size_t ValueStart) {
  const std::size_t End = Html.find('"', ValueStart);
  return Html.substr(ValueStart, End == std::string::npos ? std::string::npos : End - ValueStart);
}

std::string StripTags(const std::string& Html) {
  std::string Out;
  bool InTag = false;
  for (const char C : Html) {
    if (C == '<') InTag = true;
    else if (C == '>') InTag = false;
    else if (!InTag) Out += C;
  }
  return DecodeEntities(Out);
}

bool IsBelow(const fs::path& Path, const fs::path& Root) {
  const auto [RootIt, PathIt] = std::mismatch(Root.begin(), Root.end(), Path.begin(), Path.end());
  return RootIt == Root.end();
}

} // namespace

std::vector<TPageLink> LinksOf(const std::string& Html) {
  std::vector<TPageLink> Links;
  for (std::size_t Pos = Html.find('<'); Pos != std::string::npos; Pos = Html.find('<', Pos + 1)) {
    const bool IsAnchor = Html.compare(Pos, 3, "<a ") == 0;
    const bool IsLink = Html.compare(Pos, 6, "<link ") == 0;
    if (!IsAnchor && !IsLink) continue;
    const std::size_t TagEnd = Html.find('>', Pos);
    if (TagEnd == std::string::npos) break;
    const std::string Tag = Html.substr(Pos, TagEnd - Pos);
    const std::size_t Href = Tag.find(" href=\"");
    if (Href == std::string::npos) continue;
    TPageLink Link;
    Link.Href = DecodeEntities(AttributeAfter(Tag, Href + 7));
    const std::size_t Class = Tag.find(" class=\"");
    if (Class != std::string::npos) Link.Class = AttributeAfter(Tag, Class + 8);
    if (IsAnchor) {
      const std::size_t Close = Html.find("</a>", TagEnd);
      Link.Text = StripTags(Html.substr(TagEnd + 1, Close - TagEnd - 1));
    }
    Links.push_back(std::move(Link));
  }
  return Links;
}

std::vector<std::string> IdsOf(const std::string& Html) {
  std::vector<std::string> Ids;
  for (std::size_t Pos = Html.find(" id=\""); Pos != std::string::npos; Pos = Html.find(" id=\"", Pos + 1))
    Ids.push_back(DecodeEntities(AttributeAfter(Html, Pos + 5)));
  return Ids;
}

std::vector<std::string> CheckSiteLinks(const fs::path& Root, std::size_t& Checked) {
  Checked = 0;
  const fs::path Top = fs::canonical(Root);
  std::map<fs::path, std::set<std::string>> IdsByFile;
  auto IdsOfFile = [&](const fs::path& File) -> const std::set<std::string>& {
    auto It = IdsByFile.find(File);
    if (It == IdsByFile.end()) {
      const std::vector<std::string> Ids = IdsOf(Read(File));
      It = IdsByFile.emplace(File, std::set<std::string>(Ids.begin(), Ids.end())).first;
    }
    return It->second;
  };

  std::vector<std::string> Broken;
  std::vector<fs::path> Pages;
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Top))
    if (Entry.is_regular_file() && Entry.path().extension() == ".html") Pages.push_back(Entry.path());
  std::sort(Pages.begin(), Pages.end());

  for (const fs::path& Page : Pages) {
    const std::string PageName = Page.lexically_relative(Top).generic_string();
    for (const TPageLink& Link : LinksOf(Read(Page))) {
      ++Checked;
      auto Fail = [&](const std::string& Reason) { Broken.push_back(PageName + ": " + Link.Href + ": " + Reason); };
      const std::size_t Hash = Link.Href.find('#');
      const std::string FilePart = Link.Href.substr(0, Hash);
      const std::string Fragment = Hash == std::string::npos ? std::string() : Link.Href.substr(Hash + 1);
      if (FilePart.find(':') != std::string::npos || (!FilePart.empty() && FilePart[0] == '/')) {
        Fail("not a relative address");
        continue;
      }
      std::string Decoded;
      if (!DecodePercent(FilePart, Decoded)) {
        Fail("malformed percent escape");
        continue;
      }
      const fs::path Target = FilePart.empty() ? Page : (Page.parent_path() / Decoded).lexically_normal();
      if (!IsBelow(Target, Top)) {
        Fail("leads out of the site");
        continue;
      }
      if (!fs::is_regular_file(Target)) {
        Fail("no such file");
        continue;
      }
      if (Hash != std::string::npos && !IdsOfFile(Target).count(Fragment)) Fail("no element with id " + Fragment);
    }
  }
  return Broken;
}
