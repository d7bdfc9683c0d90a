/*
 * Scans the pages of a written site with a small hand-written tag reader and reports links that
 * lead nowhere. ForEachTag does the parsing, and LinksOf and IdsOf collect from the tags it hands
 * them. CheckSite works in two passes: the first settles everything about a link's address and
 * file, and queues the links that also carry a fragment. The second groups that queue by target
 * file, so that ids are looked up one file at a time. Each link's running number then brings the
 * failures of both passes back into page order.
 */
#include "tests/cli/site_link_check.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_set>
#include <utility>

#include "tokenizer/Utf8.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string, which gives no links and no ids.
std::string Read(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// The named entities the exporter writes, and character references.
std::string DecodeEntities(const std::string& Text) {
  static const std::pair<std::string, char> Entities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string Out;
  // One pass over the input, and decoded output is never read again: "&amp;lt;" becomes "&lt;",
  // not "<". An "&" that starts nothing known is copied as it stands.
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
    if (!Replaced && Text.compare(i, 2, "&#") == 0) {
      const bool Hex = i + 2 < Text.size() && (Text[i + 2] == 'x' || Text[i + 2] == 'X');
      std::size_t End = i + (Hex ? 3 : 2);
      unsigned long Code = 0;
      // Stopping once Code passes 0x10FFFF keeps a long run of digits from overflowing it. For
      // "&#x41;" the digits give 4 * 16 + 1 = 65, an "A".
      while (End < Text.size() && Code <= 0x10FFFF &&
             (Hex ? HexValue(Text[End]) >= 0 : Text[End] >= '0' && Text[End] <= '9'))
        Code = Code * (Hex ? 16 : 10) + static_cast<unsigned long>(HexValue(Text[End++]));
      // Without a digit, a closing ";" or a valid code point (surrogates are none), the reference
      // stays in the text as written.
      if (End < Text.size() && Text[End] == ';' && End > i + (Hex ? 3 : 2) && Code <= 0x10FFFF &&
          (Code < 0xD800 || Code > 0xDFFF)) {
        char Bytes[4];
        Out.append(Bytes, EncodeUtf8(static_cast<char32_t>(Code), Bytes));
        i = End + 1;
        Replaced = true;
      }
    }
    if (!Replaced) Out += Text[i++];
  }
  return Out;
}

// False for a malformed escape.
bool DecodePercent(const std::string& Text, std::string& Out) {
  Out.clear();
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '%') {
      Out += Text[i];
      continue;
    }
    // An escape cut short by the end of the text counts as malformed, like one with a wrong digit.
    // "%20" gives 2 * 16 + 0 = 32, a space.
    const int High = i + 1 < Text.size() ? HexValue(Text[i + 1]) : -1;
    const int Low = i + 2 < Text.size() ? HexValue(Text[i + 2]) : -1;
    if (High < 0 || Low < 0) return false;
    Out += static_cast<char>(High * 16 + Low);
    i += 2;
  }
  return true;
}

char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool IsSpace(char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f'; }

struct TTag {
  std::string Name;  // lower case
  std::vector<std::pair<std::string, std::string>> Attributes;  // names lower case, values as written

  const std::string* Find(std::string_view Attribute) const {
    // When a tag repeats an attribute the first one wins, as in a browser. The pointer is good
    // only as long as the tag itself.
    for (const auto& [Name, Value] : Attributes)
      if (Name == Attribute) return &Value;
    return nullptr;
  }
};

// Position of the first case-insensitive match of Lowered (lower case) in
// Html at or after From, or npos.
std::size_t FindLowered(const std::string& Html, std::string_view Lowered, std::size_t From) {
  for (std::size_t Pos = From; Pos + Lowered.size() <= Html.size(); ++Pos) {
    std::size_t i = 0;
    while (i < Lowered.size() && Lower(Html[Pos + i]) == Lowered[i]) ++i;
    if (i == Lowered.size()) return Pos;
  }
  return std::string::npos;
}

// Calls Each(Tag, End) for every start tag of Html, End just after its ">".
template <class TEach>
void ForEachTag(const std::string& Html, TEach&& Each) {
  std::size_t Pos = 0;
  while ((Pos = Html.find('<', Pos)) != std::string::npos) {
    if (Html.compare(Pos, 4, "<!--") == 0) {
      const std::size_t End = Html.find("-->", Pos + 4);
      // A comment that is never closed swallows the rest of the page.
      Pos = End == std::string::npos ? Html.size() : End + 3;
      continue;
    }
    std::size_t i = Pos + 1;
    const bool Letter = i < Html.size() && ((Html[i] >= 'a' && Html[i] <= 'z') || (Html[i] >= 'A' && Html[i] <= 'Z'));
    if (!Letter) {  // an end tag, a declaration or a lone "<"
      const std::size_t End = Html.find('>', i);
      Pos = End == std::string::npos ? Html.size() : End + 1;
      continue;
    }
    TTag Tag;
    while (i < Html.size() && !IsSpace(Html[i]) && Html[i] != '>' && Html[i] != '/') Tag.Name += Lower(Html[i++]);
    // Each round moves forward even on a stray "=": the name is then empty, the "=" and its value
    // are consumed, and the pair is dropped below. Without that the loop would never end.
    for (;;) {
      while (i < Html.size() && (IsSpace(Html[i]) || Html[i] == '/')) ++i;
      if (i >= Html.size() || Html[i] == '>') break;
      std::string Name;
      while (i < Html.size() && !IsSpace(Html[i]) && Html[i] != '>' && Html[i] != '/' && Html[i] != '=')
        Name += Lower(Html[i++]);
      while (i < Html.size() && IsSpace(Html[i])) ++i;
      // Stays empty for an attribute without "=", which is still recorded.
      std::string Value;
      if (i < Html.size() && Html[i] == '=') {
        ++i;
        while (i < Html.size() && IsSpace(Html[i])) ++i;
        // A quoted value may hold ">" and spaces without ending the tag. An unquoted one runs to
        // the next space or ">", so the slashes of href=a/b.html belong to it.
        if (i < Html.size() && (Html[i] == '"' || Html[i] == '\'')) {
          const char Quote = Html[i++];
          const std::size_t Close = std::min(Html.find(Quote, i), Html.size());
          Value = Html.substr(i, Close - i);
          i = Close + 1;
        } else {
          while (i < Html.size() && !IsSpace(Html[i]) && Html[i] != '>') Value += Html[i++];
        }
      }
      if (!Name.empty()) Tag.Attributes.emplace_back(std::move(Name), std::move(Value));
    }
    // An unclosed quote leaves i one past the end of Html, so the position is cut back before it
    // is used for searching or substr.
    const std::size_t End = std::min(i + 1, Html.size());
    Each(Tag, End);
    Pos = End;
    // Their text is not markup.
    if (Tag.Name == "script" || Tag.Name == "style") {
      // Stops on the closing tag itself, which the next round skips as an end tag.
      const std::size_t Close = FindLowered(Html, "</" + Tag.Name, Pos);
      Pos = Close == std::string::npos ? Html.size() : Close;
    }
  }
}

std::string StripTags(const std::string& Html) {
  std::string Out;
  bool InTag = false;
  for (const char C : Html) {
    if (C == '<') InTag = true;
    else if (C == '>') InTag = false;
    else if (!InTag) Out += C;
  }
  // Decoding comes after the stripping, so that an escaped "&lt;b&gt;" survives as the text "<b>".
  return DecodeEntities(Out);
}

bool IsBelow(const fs::path& Path, const fs::path& Root) {
  // Compares whole path components, so "/site2" is not below "/site". Root counts as below itself.
  // Both paths must be normalized already, as ".." is not resolved here.
  const auto [RootIt, PathIt] = std::mismatch(Root.begin(), Root.end(), Path.begin(), Path.end());
  return RootIt == Root.end();
}

// The ids a fragment needs: itself, or both ends of a range "L3-L5".
std::vector<std::string> IdsNamedBy(const std::string& Fragment) {
  const std::size_t Dash = Fragment.find("-L");
  const auto Digits = [](std::string_view Text) {
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
  };
  // For "L3-L5" Dash is 2, the digits are "3" and "5", and the ids are "L3" and "L5". Anything
  // else, such as "L3-Lx", is taken as one plain id.
  if (Fragment.size() > 1 && Fragment[0] == 'L' && Dash != std::string::npos &&
      Digits(std::string_view(Fragment).substr(1, Dash - 1)) && Digits(std::string_view(Fragment).substr(Dash + 2)))
    return {Fragment.substr(0, Dash), Fragment.substr(Dash + 1)};
  return {Fragment};
}

// A link whose file is there and whose fragment waits for that file's ids.
struct TPending {
  fs::path Target;
  std::string Fragment;
  std::string Where;   // "PAGE: HREF"
  std::size_t Order;   // of the link among all checked
};

} // namespace

std::vector<TPageLink> LinksOf(const std::string& Html) {
  std::vector<TPageLink> Links;
  ForEachTag(Html, [&](const TTag& Tag, std::size_t End) {
    // Within one tag the links come in this order, however the tag writes them.
    for (const char* Attribute : {"href", "src", "action"}) {
      const std::string* Value = Tag.Find(Attribute);
      if (Value != nullptr && std::string_view(Attribute) == "action" && Tag.Name != "form") continue;
      if (Value == nullptr) continue;
      TPageLink Link;
      Link.Href = DecodeEntities(*Value);
      if (const std::string* Class = Tag.Find("class")) Link.Class = *Class;
      if (Tag.Name == "a") {
        // An <a> that is never closed takes the rest of the page as its text.
        const std::size_t Close = FindLowered(Html, "</a>", End);
        Link.Text = StripTags(Html.substr(End, Close == std::string::npos ? std::string::npos : Close - End));
      }
      Links.push_back(std::move(Link));
    }
  });
  return Links;
}

std::vector<std::string> IdsOf(const std::string& Html) {
  std::vector<std::string> Ids;
  ForEachTag(Html, [&](const TTag& Tag, std::size_t) {
    if (const std::string* Id = Tag.Find("id")) Ids.push_back(DecodeEntities(*Id));
  });
  return Ids;
}

TLinkCheck CheckSite(const fs::path& Root) {
  TLinkCheck Result;
  // Throws when Root does not exist. The absolute path it gives is what the targets are compared
  // with in IsBelow.
  const fs::path Top = fs::canonical(Root);
  std::vector<fs::path> Pages;
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Top))
    if (Entry.is_regular_file() && Entry.path().extension() == ".html") Pages.push_back(Entry.path());
  // Directory iteration has no fixed order; sorting makes the report the same from run to run.
  std::sort(Pages.begin(), Pages.end());
  Result.Pages = Pages.size();

  std::vector<std::pair<std::size_t, std::string>> Broken;  // by the link's order
  std::vector<TPending> Pending;
  std::vector<std::string> Repeated;  // ids a page gives twice
  for (const fs::path& Page : Pages) {
    const std::string PageName = Page.lexically_relative(Top).generic_string();
    const std::string Html = Read(Page);
    // An id given twice leads a link to the first alone.
    std::vector<std::string> Ids = IdsOf(Html);
    std::sort(Ids.begin(), Ids.end());
    // Needs the sorted ids. With a, a, a, b the first a is reported once, and upper_bound then
    // jumps to b.
    for (auto It = Ids.begin(); (It = std::adjacent_find(It, Ids.end())) != Ids.end();) {
      Repeated.push_back(PageName + ": id " + *It + " given more than once");
      It = std::upper_bound(It, Ids.end(), *It);
    }
    for (const TPageLink& Link : LinksOf(Html)) {
      // Numbered before any test, so failed links count as checked too.
      const std::size_t Order = Result.Checked++;
      const std::string Where = PageName + ": " + Link.Href;
      auto Fail = [&](const std::string& Reason) { Broken.emplace_back(Order, Where + ": " + Reason); };
      // The fragment is cut off before the query: "p.html?q=x#L10" gives the file "p.html" and the
      // fragment "L10". A "?" after the "#" belongs to the fragment.
      const std::size_t Hash = Link.Href.find('#');
      const std::string Address = Link.Href.substr(0, Hash);
      const std::string FilePart = Address.substr(0, Address.find('?'));
      // A colon marks a scheme such as "https:" or "mailto:". The test runs on the undecoded text,
      // so a file name can still carry a colon as "%3A".
      if (FilePart.find(':') != std::string::npos || (!FilePart.empty() && FilePart[0] == '/')) {
        Fail("not a relative address");
        continue;
      }
      std::string Decoded, Fragment;
      // Decoded only after the split, so that "%23" or "%3F" in a file name is not taken for a
      // separator.
      if (!DecodePercent(FilePart, Decoded) ||
          (Hash != std::string::npos && !DecodePercent(Link.Href.substr(Hash + 1), Fragment))) {
        Fail("malformed percent escape");
        continue;
      }
      // Normalizing resolves each ".." by text alone, which the test with IsBelow relies on.
      const fs::path Target = FilePart.empty() ? Page : (Page.parent_path() / Decoded).lexically_normal();
      if (!IsBelow(Target, Top)) {
        Fail("leads out of the site");
        continue;
      }
      if (!fs::is_regular_file(Target)) {
        Fail("no such file");
        continue;
      }
      // "#" alone is the page's top.
      if (!Fragment.empty()) Pending.push_back({Target, Fragment, Where, Order});
    }
  }

  // Each file's ids read once, for all the links into it, and let go.
  std::stable_sort(Pending.begin(), Pending.end(),
                   [](const TPending& A, const TPending& B) { return A.Target < B.Target; });
  std::unordered_set<std::string> Ids;
  // Points into Pending, which must not grow or be reordered during this loop.
  const fs::path* IdsOfFile = nullptr;
  for (const TPending& Link : Pending) {
    if (IdsOfFile == nullptr || *IdsOfFile != Link.Target) {
      const std::vector<std::string> Found = IdsOf(Read(Link.Target));
      Ids = std::unordered_set<std::string>(Found.begin(), Found.end());
      IdsOfFile = &Link.Target;
    }
    for (const std::string& Id : IdsNamedBy(Link.Fragment)) {
      if (Ids.count(Id)) continue;
      Broken.emplace_back(Link.Order, Link.Where + ": no element with id " + Id);
      // One line per link, even when both ends of a range are missing.
      break;
    }
  }
  // Missing ids were added after all the other failures; sorting by number puts them back among
  // their neighbours.
  std::stable_sort(Broken.begin(), Broken.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  for (auto& [Order, Line] : Broken) Result.Broken.push_back(std::move(Line));
  Result.Broken.insert(Result.Broken.end(), std::make_move_iterator(Repeated.begin()),
                       std::make_move_iterator(Repeated.end()));
  return Result;
}

// The returned list also holds the lines on repeated ids, so a site with sound links can still
// give a list that is not empty.
std::vector<std::string> CheckSiteLinks(const fs::path& Root, std::size_t& Checked) {
  TLinkCheck Result = CheckSite(Root);
  Checked = Result.Checked;
  // A member of a local is not moved on its own, so without std::move the list would be copied.
  return std::move(Result.Broken);
}
