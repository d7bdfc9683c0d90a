#pragma once
// A link checker for written sites: every href and src of every page, and
// every form's action, must lead to a file of the site, and to an element
// with that id when it names one. Used by the tests and, as the command
// site_link_check, on a whole written site (bench/site_bench.sh).
//
// Addresses are read as a browser reads them: a query ("search.html?q=x")
// is the page's business and not checked; a fragment "L10-L20" is a range
// of lines, which the page's script marks, and holds when both ends are ids
// of the page. Attributes may be quoted either way or not at all; the text
// of <script> and <style> elements and comments hold no links.

#include <filesystem>
#include <string>
#include <vector>

// One href, src or form action as a page writes it, and the text of its link
// element.
struct TPageLink {
  std::string Href;  // the attribute's value, entities decoded
  std::string Class; // the element's class attribute, empty when it has none
  std::string Text;  // an <a>'s content, markup removed, entities decoded; empty for any other element
};

// Every href, src and form action of Html, in order.
std::vector<TPageLink> LinksOf(const std::string& Html);
// Every id of Html, in order.
std::vector<std::string> IdsOf(const std::string& Html);

struct TLinkCheck {
  // "PAGE: HREF: REASON", PAGE relative to the site's top, in page order;
  // then "PAGE: id ID given more than once", for each id a page repeats.
  std::vector<std::string> Broken;
  std::size_t Pages = 0;           // the .html files read
  std::size_t Checked = 0;         // the hrefs and srcs checked
};

// Walks every .html file below Root. For each href, src and action: its query
// dropped, percent-decoded, taken from the page's folder, it must name a
// regular file below Root (not above it, not a folder); its fragment, if
// any, must be an id of that file (an address of only "#L12" means the
// page itself), or for "L<first>-L<last>" both ends must be. No page may
// give one id twice: a link would lead to the first alone.
TLinkCheck CheckSite(const std::filesystem::path& Root);

// The same, for the tests: the broken links, and the count checked.
std::vector<std::string> CheckSiteLinks(const std::filesystem::path& Root, std::size_t& Checked);
