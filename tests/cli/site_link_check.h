#pragma once
// A link checker for written sites: every href of every page must lead to
// a file of the site, and to an element with that id when it names one.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// One href as a page writes it, and the text of its link element.
struct TPageLink {
  std::string Href;  // as written, entities decoded
  std::string Class; // the element's class attribute, empty when it has none
  std::string Text;  // the element's content, markup removed, entities decoded
};

// Every <a ... href="..."> of Html, in order; <link href> too, with empty Text.
std::vector<TPageLink> LinksOf(const std::string& Html);
// Every id="..." of Html.
std::vector<std::string> IdsOf(const std::string& Html);

// Walks every .html file below Root. For each href: percent-decoded, taken
// from the page's folder, it must name a regular file below Root (not
// above it, not a folder); its fragment, if any, must be an id of that file
// (an href of only "#L12" means the page itself). Returns one line
// "PAGE: HREF: REASON" per broken link, PAGE relative to Root; empty when
// every link resolves. Counts the links checked in Checked.
std::vector<std::string> CheckSiteLinks(const std::filesystem::path& Root, std::size_t& Checked);
