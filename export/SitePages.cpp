#include "export/SitePages.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <utility>

#include "export/HtmlExport.h"
#include "export/SiteMap.h"
#include "export/SiteScript.h"
#include "export/SiteSearch.h"
#include "export/OutputCharset.h"
#include "files/Names.h"
#include "tokenizer/UnitStructure.h"

namespace {

constexpr std::string_view CrLf = "\r\n";

// Every page numbers its lines, and so has an anchor on each.
TDocumentOptions SitePageOptions() {
  // The source blocks and the style sheet are both written with these options, so the rules in the
  // sheet fit the numbered layout of the blocks.
  TDocumentOptions Options;
  Options.LineNumbers = true;
  return Options;
}

void AppendLine(TByteSink& Sink, std::string_view Line) {
  Sink.Append(Line);
  Sink.Append(CrLf);
}

void AppendNumber(TByteSink& Sink, std::uint64_t Value) { Sink.Append(std::to_string(Value)); }

// Href goes out as it stands and must already be encoded, as RelativeHref returns it; Text is
// escaped here.
void AppendLink(TByteSink& Sink, std::string_view Href, std::string_view Text) {
  Sink.Append("<a href=\"");
  Sink.Append(Href);
  Sink.Append("\">");
  AppendEscapedHtml(Sink, Text);
  Sink.Append("</a>");
}

// From the doctype to the open body. Page: the page's own site path;
// Script: whether it loads the site's script.
void AppendHead(TByteSink& Sink, std::string_view Page, std::string_view Title, std::string_view Charset,
                bool Script = false) {
  AppendLine(Sink, "<!DOCTYPE html>");
  AppendLine(Sink, "<html>");
  AppendLine(Sink, "<head>");
  Sink.Append("<meta charset=\"");
  Sink.Append(Charset);
  AppendLine(Sink, "\">");
  Sink.Append("<title>");
  AppendEscapedHtml(Sink, Title);
  AppendLine(Sink, "</title>");
  Sink.Append("<link rel=\"stylesheet\" href=\"");
  Sink.Append(RelativeHref(Page, SiteStyleSheet));
  AppendLine(Sink, "\">");
  if (Script) {
    Sink.Append("<script src=\"");
    Sink.Append(RelativeHref(Page, SiteScript));
    AppendLine(Sink, "\" defer></script>");
  }
  AppendLine(Sink, "</head>");
  AppendLine(Sink, "<body>");
}

// The folders of Folder, each a link to its index, then Last as plain text
// (the file or the folder the page is about). The top crumb is a link too,
// unless the page is the top index itself.
void AppendCrumbs(TByteSink& Sink, std::string_view Page, std::string_view TopName, std::string_view Folder,
                  std::string_view Last) {
  Sink.Append("<nav class=\"crumbs\">");
  // Both are empty only on the top index. A source in the top folder has an empty Folder too, but
  // its Last is set, so its top crumb stays a link.
  if (Last.empty() && Folder.empty()) {
    AppendEscapedHtml(Sink, TopName);
  } else {
    AppendLink(Sink, RelativeHref(Page, IndexPath("")), TopName);
  }
  const std::vector<std::string_view> Parts = SitePathParts(Folder);
  for (std::size_t i = 0; i < Parts.size(); ++i) {
    Sink.Append(" / ");
    // With no Last the page is a folder's index, and the final part of Folder is that page itself,
    // so it gets no link.
    const bool IsLast = Last.empty() && i + 1 == Parts.size();
    if (IsLast) {
      AppendEscapedHtml(Sink, Parts[i]);
    } else {
      // Parts are views into Folder's own characters, so the distance from Folder's start to a
      // part's end is the length of the path so far. In "rtl/objpas/sysutils" the part "objpas"
      // ends at 10, which gives "rtl/objpas".
      const std::string_view Prefix = Folder.substr(0, static_cast<std::size_t>(Parts[i].data() + Parts[i].size() - Folder.data()));
      AppendLink(Sink, RelativeHref(Page, IndexPath(Prefix)), Parts[i]);
    }
  }
  if (!Last.empty()) {
    Sink.Append(" / ");
    AppendEscapedHtml(Sink, Last);
  }
  AppendLine(Sink, "</nav>");
}

void AppendUp(TByteSink& Sink, std::string_view Page, std::string_view UpFolder) {
  Sink.Append("<a class=\"up\" href=\"");
  Sink.Append(RelativeHref(Page, IndexPath(UpFolder)));
  Sink.Append("\">up</a>");
}

void AppendTotals(TByteSink& Sink, const TSiteTotals& Totals) {
  AppendNumber(Sink, Totals.Files);
  Sink.Append(Totals.Files == 1 ? " file, " : " files, ");
  AppendNumber(Sink, Totals.Lines);
  Sink.Append(Totals.Lines == 1 ? " line, " : " lines, ");
  AppendNumber(Sink, Totals.Bytes);
  Sink.Append(Totals.Bytes == 1 ? " byte" : " bytes");
  // Unreadable files are counted in Files as well, so "3 files" with "1 unreadable" means that two
  // were read.
  if (Totals.Unreadable != 0) {
    Sink.Append(", ");
    AppendNumber(Sink, Totals.Unreadable);
    Sink.Append(" unreadable");
  }
}

// Totals are summed field by field; a field added to TSiteTotals stays zero in the folders unless
// it is added here too.
void AddTo(TSiteTotals& Sum, const TSiteTotals& Part) {
  Sum.Files += Part.Files;
  Sum.Unreadable += Part.Unreadable;
  Sum.Bytes += Part.Bytes;
  Sum.Lines += Part.Lines;
}

void AppendCell(TByteSink& Sink, std::uint64_t Value) {
  Sink.Append("<td class=\"n\">");
  AppendNumber(Sink, Value);
  Sink.Append("</td>");
}

// The outline's two lists, of the kinds named by ItemKindName.
enum class TOutlineGroup { None, Types, Routines };

TOutlineGroup GroupOf(std::string_view Kind) {
  for (int K = 0; K < ItemKindCount; ++K) {
    const auto ItemKind = static_cast<TItemKind>(K);
    if (ItemKindName(ItemKind) != Kind) continue;
    if (IsTypeKind(ItemKind)) return TOutlineGroup::Types;
    return ItemKind == TItemKind::Routine ? TOutlineGroup::Routines : TOutlineGroup::None;
  }
  return TOutlineGroup::None;
}

void AppendCount(TByteSink& Sink, std::size_t Count, std::string_view One, std::string_view More) {
  AppendNumber(Sink, Count);
  Sink.Put(' ');
  Sink.Append(Count == 1 ? One : More);
}

// The page's types and routines, each a link to its declaration, in a
// block a reader opens (closed at first, and open and closed without
// script). A name declared more than once (a forward declaration, a
// heading in the interface, the branches of an {$IFDEF}) is listed once,
// at its last declaration: the one with the body or the type's members.
void AppendOutline(TByteSink& Sink, const TDeclaredNames& Names) {
  std::vector<TOutlineGroup> Groups(Names.Size());
  // By the group and the lower-case name: a type and a routine of one name
  // are two entries.
  const auto KeyOf = [&](std::size_t I) {
    return static_cast<char>('0' + static_cast<int>(Groups[I])) + LowerAscii(Names.Name(I));
  };
  std::unordered_map<std::string, std::size_t> Last;
  for (std::size_t I = 0; I < Names.Size(); ++I) {
    Groups[I] = GroupOf(Names.Kind(I));
    if (Groups[I] != TOutlineGroup::None) Last[KeyOf(I)] = I;
  }
  if (Last.empty()) return;
  std::vector<std::size_t> Types, Routines;
  for (std::size_t I = 0; I < Names.Size(); ++I) {
    if (Groups[I] == TOutlineGroup::None || Last[KeyOf(I)] != I) continue;
    (Groups[I] == TOutlineGroup::Types ? Types : Routines).push_back(I);
  }
  Sink.Append("<details class=\"outline\"><summary>Outline: ");
  if (!Types.empty()) AppendCount(Sink, Types.size(), "type", "types");
  if (!Types.empty() && !Routines.empty()) Sink.Append(", ");
  if (!Routines.empty()) AppendCount(Sink, Routines.size(), "routine", "routines");
  AppendLine(Sink, "</summary>");
  const std::pair<std::string_view, const std::vector<std::size_t>*> Lists[] = {{"Types", &Types},
                                                                              {"Routines", &Routines}};
  std::string Anchor;
  for (const auto& [Title, List] : Lists) {
    if (List->empty()) continue;
    Sink.Append("<div class=\"group\">");
    Sink.Append(Title);
    AppendLine(Sink, "</div>");
    AppendLine(Sink, "<ul>");
    // An item's end tag is left out, as HTML allows, and a routine's kind,
    // which its list says: a large unit lists thousands.
    for (const std::size_t I : *List) {
      Anchor.clear();
      Names.AppendAnchor(I, Anchor);
      Sink.Append("<li><a href=\"#");
      Sink.Append(Anchor);
      Sink.Append("\">");
      AppendEscapedHtml(Sink, Names.Name(I));
      Sink.Append("</a>");
      if (List == &Types) {
        Sink.Append(" <i>");
        Sink.Append(Names.Kind(I));
        Sink.Append("</i>");
      }
      Sink.Append(CrLf);
    }
    AppendLine(Sink, "</ul>");
  }
  AppendLine(Sink, "</details>");
}

// "<p class="Class">What N: a, b</p>", each a link to its page; nothing
// for none.
void AppendRelation(TByteSink& Sink, std::string_view Page, std::string_view Class, std::string_view What,
                    std::span<const std::string> Paths) {
  if (Paths.empty()) return;
  Sink.Append("<p class=\"");
  Sink.Append(Class);
  Sink.Append("\">");
  Sink.Append(What);
  Sink.Put(' ');
  AppendNumber(Sink, Paths.size());
  Sink.Append(":");
  for (std::size_t I = 0; I < Paths.size(); ++I) {
    Sink.Append(I == 0 ? " " : ", ");
    AppendLink(Sink, RelativeHref(Page, PagePath(Paths[I])), Paths[I]);
  }
  AppendLine(Sink, "</p>");
}

} // namespace

void WriteSourcePage(const TSitePlace& Place, const TSourceText& Source, std::span<const TTokenView> Tokens,
                     std::span<const THtmlLink> Links, const TDeclaredNames& Names, std::uint64_t Bytes,
                     TByteSink& Sink, const TStyleTable& Styles, const TPageRelations& Relations) {
  const std::string Page = PagePath(Place.SitePath);
  const TTextEncoding Encoding = DetectTextEncoding(Source);
  // ASCII is UTF-8 too; a page that declares nothing leaves the browser to guess.
  AppendHead(Sink, Page, Place.SitePath, Encoding == TTextEncoding::Windows1252 ? CharsetName(Encoding) : "utf-8", true);
  AppendSearchBox(Sink, Page);
  AppendCrumbs(Sink, Page, Place.TopName, SiteFolder(Place.SitePath), SiteFileName(Place.SitePath));
  Sink.Append("<p class=\"facts\">");
  AppendNumber(Sink, Bytes);
  Sink.Append(Bytes == 1 ? " byte, " : " bytes, ");
  AppendNumber(Sink, Source.LineCount());
  Sink.Append(Source.LineCount() == 1 ? " line " : " lines ");
  AppendUp(Sink, Page, SiteFolder(Place.SitePath));
  AppendLine(Sink, "</p>");
  AppendRelation(Sink, Page, "used", "Used by", Relations.UsedBy);
  AppendRelation(Sink, Page, "used", "Included by", Relations.IncludedBy);
  AppendRelation(Sink, Page, "same", "Other files of this unit name", Relations.SameName);
  AppendOutline(Sink, Names);
  WriteHtmlBlock(Source, Tokens, Sink, Styles, SitePageOptions(), Encoding, Links, THtmlNames::Site);
  AppendLine(Sink, "</body>");
  AppendLine(Sink, "</html>");
  Sink.Flush();
}

void WriteUnreadablePage(const TSitePlace& Place, std::string_view Reason, TByteSink& Sink) {
  const std::string Page = PagePath(Place.SitePath);
  AppendHead(Sink, Page, Place.SitePath, "utf-8");
  AppendSearchBox(Sink, Page);
  AppendCrumbs(Sink, Page, Place.TopName, SiteFolder(Place.SitePath), SiteFileName(Place.SitePath));
  Sink.Append("<p class=\"facts\">could not be read: ");
  AppendEscapedHtml(Sink, Reason);
  Sink.Append(" ");
  AppendUp(Sink, Page, SiteFolder(Place.SitePath));
  AppendLine(Sink, "</p>");
  AppendLine(Sink, "</body>");
  AppendLine(Sink, "</html>");
  Sink.Flush();
}

std::vector<TFolderIndex> BuildFolderIndexes(std::span<const TSiteFile> Files) {
  // Every folder with its direct files and subfolders; std::map keeps them
  // in byte order, so a folder comes before its subfolders and "" first.
  struct TFolder {
    std::map<std::string, const TSiteFile*> Files;
    std::map<std::string, TSiteTotals> Subfolders;
    TSiteTotals Totals;
  };
  std::map<std::string, TFolder> Folders;
  Folders[""];
  for (const TSiteFile& File : Files) {
    TSiteTotals Own;
    Own.Files = 1;
    Own.Bytes = File.Bytes;
    Own.Lines = File.Lines;
    Own.Unreadable = File.Problem.empty() ? 0 : 1;
    std::string_view Folder = SiteFolder(File.Path);
    Folders[std::string(Folder)].Files.emplace(std::string(SiteFileName(File.Path)), &File);
    // The file counts in its folder and in every folder above it.
    for (;;) {
      AddTo(Folders[std::string(Folder)].Totals, Own);
      if (Folder.empty()) break;
      const std::string_view Parent = SiteFolder(Folder);
      AddTo(Folders[std::string(Parent)].Subfolders[std::string(SiteFileName(Folder))], Own);
      Folder = Parent;
    }
  }

  std::vector<TFolderIndex> Indexes;
  Indexes.reserve(Folders.size());
  for (const auto& [Path, Folder] : Folders) {
    TFolderIndex Index;
    Index.Folder = Path;
    Index.Totals = Folder.Totals;
    for (const auto& [Name, Totals] : Folder.Subfolders) Index.Entries.push_back({Name, true, Totals, {}});
    for (const auto& [Name, File] : Folder.Files) {
      TSiteTotals Own;
      Own.Files = 1;
      Own.Bytes = File->Bytes;
      Own.Lines = File->Lines;
      Own.Unreadable = File->Problem.empty() ? 0 : 1;
      Index.Entries.push_back({Name, false, Own, File->Problem, File->UsedBy});
    }
    Indexes.push_back(std::move(Index));
  }
  return Indexes;
}

void WriteFolderIndex(const TFolderIndex& Index, std::string_view TopName, std::span<const std::string> Trees,
                      TByteSink& Sink) {
  const std::string Page = IndexPath(Index.Folder);
  AppendHead(Sink, Page, Index.Folder.empty() ? TopName : std::string_view(Index.Folder), "utf-8");
  AppendSearchBox(Sink, Page);
  AppendCrumbs(Sink, Page, TopName, Index.Folder, {});
  if (Index.Folder.empty()) {
    Sink.Append("<p class=\"trees\">");
    Sink.Append(Trees.size() == 1 ? "Made from " : "Made from the trees ");
    for (std::size_t i = 0; i < Trees.size(); ++i) {
      if (i > 0) Sink.Append(", ");
      Sink.Append("<code>");
      AppendEscapedHtml(Sink, Trees[i]);
      Sink.Append("</code>");
    }
    AppendLine(Sink, "</p>");
  } else {
    Sink.Append("<p class=\"facts\">");
    AppendUp(Sink, Page, SiteFolder(Index.Folder));
    AppendLine(Sink, "</p>");
  }

  AppendLine(Sink, "<table class=\"index\">");
  AppendLine(Sink, "<tr><th>Name</th><th>Files</th><th>Lines</th><th>Bytes</th><th>Used by</th></tr>");
  for (const TIndexEntry& Entry : Index.Entries) {
    const std::string Path = Index.Folder.empty() ? Entry.Name : Index.Folder + "/" + Entry.Name;
    if (Entry.Folder) {
      Sink.Append("<tr class=\"folder\"><td>");
      AppendLink(Sink, RelativeHref(Page, IndexPath(Path)), Entry.Name + "/");
      Sink.Append("</td>");
      AppendCell(Sink, Entry.Totals.Files);
    } else {
      Sink.Append(Entry.Problem.empty() ? "<tr><td>" : "<tr class=\"unreadable\"><td>");
      AppendLink(Sink, RelativeHref(Page, PagePath(Path)), Entry.Name);
      Sink.Append("</td><td></td>");
    }
    if (!Entry.Folder && !Entry.Problem.empty()) {
      Sink.Append("<td colspan=\"2\">unreadable: ");
      AppendEscapedHtml(Sink, Entry.Problem);
      Sink.Append("</td>");
    } else {
      AppendCell(Sink, Entry.Totals.Lines);
      AppendCell(Sink, Entry.Totals.Bytes);
    }
    if (Entry.Folder) Sink.Append("<td></td>");
    else AppendCell(Sink, Entry.UsedBy);
    AppendLine(Sink, "</tr>");
  }
  AppendLine(Sink, "</table>");
  Sink.Append("<p class=\"total\">");
  AppendTotals(Sink, Index.Totals);
  AppendLine(Sink, "</p>");
  AppendLine(Sink, "</body>");
  AppendLine(Sink, "</html>");
  Sink.Flush();
}

void WriteSearchPage(std::span<const std::string> Index, std::string_view TopName, TByteSink& Sink) {
  const std::string_view Page = SearchPagePath;
  AppendHead(Sink, Page, "search " + std::string(TopName), "utf-8");
  AppendCrumbs(Sink, Page, TopName, "", "search");
  Sink.Append("<form class=\"search page\" action=\"");
  Sink.Append(RelativeHref(Page, Page));
  AppendLine(Sink, "\"><input type=\"search\" id=\"search-query\" name=\"q\" autocomplete=\"off\" "
                   "placeholder=\"A name or a part of it: TStringList, strlist, tsl\" aria-label=\"Search names and files\"></form>");
  AppendLine(Sink, "<noscript><p>The search needs JavaScript.</p></noscript>");
  AppendLine(Sink, "<p class=\"facts\" id=\"search-status\">Loading the index.</p>");
  AppendLine(Sink, "<ol class=\"results\" id=\"search-results\"></ol>");
  AppendLine(Sink, "<p><button type=\"button\" id=\"search-more\" hidden>More</button></p>");
  const auto AppendScript = [&](std::string_view Path) {
    Sink.Append("<script src=\"");
    Sink.Append(RelativeHref(Page, Path));
    AppendLine(Sink, "\"></script>");
  };
  for (const std::string& Script : Index) AppendScript(Script);
  AppendScript(SearchScriptPath);
  AppendLine(Sink, "</body>");
  AppendLine(Sink, "</html>");
  Sink.Flush();
}

void WriteSiteStyleSheet(TByteSink& Sink, const TStyleTable& Styles) {
  WriteHtmlStyleSheet(Sink, Styles, SitePageOptions(), THtmlNames::Site);
  static constexpr std::string_view Layout[] = {
      "body {background: #EEEEEE; color: #000000; font-family: sans-serif; margin: 1em 2em;}",
      "pre.default {border: 1px solid Silver; border-bottom-color: Gray; border-right-color: Gray; "
      "padding: 10px; overflow-x: auto; position: relative;}",
      // A line's number is its link; the script gives it its address when
      // the pointer comes near, so that the pages need not carry it.
      "pre.default > a:empty {text-decoration: none;}",
      "pre.default > a:empty[href]:hover::before {text-decoration: underline;}",
      // A marked line is marked whole, its text and the block's width: a
      // layer over the line that darkens what is under it by its color, so
      // that the text and a comment's own background show through. The
      // address's line is marked without the script too (:target); with it,
      // the script marks lines and ranges itself (class m).
      "html:not(.js) pre.default > a:target::after, pre.default > a.m::after {content: \"\"; position: absolute; "
      "left: 0; right: 0; height: 1.2em; height: 1lh; background: #FFFF99; mix-blend-mode: multiply; "
      "pointer-events: none;}",
      "a.ref {color: inherit; text-decoration: underline;}",
      // A name's link is quiet until pointed at: most names of a page are links.
      "pre a {color: inherit; text-decoration: none;}",
      "pre a:hover {text-decoration: underline;}",
      "pre a.ref {text-decoration: underline;}",
      ".used, .same {color: #404040; font-size: 90%;}",
      ".crumbs {font-size: 110%; margin-bottom: 0.5em;}",
      ".facts, .trees, .total {color: #404040;}",
      "a.up {margin-left: 1em;}",
      "table.index {border-collapse: collapse; background: #FFFFFF;}",
      "table.index th, table.index td {padding: 2px 12px; text-align: left; border-bottom: 1px solid #E0E0E0;}",
      "table.index td.n {text-align: right;}",
      "tr.unreadable td {color: #CC0000;}",
      "details.outline {margin-bottom: 0.5em;}",
      "details.outline summary {cursor: pointer; color: #404040;}",
      "details.outline .group {margin-top: 0.4em; font-weight: bold;}",
      "details.outline ul {columns: 22em; margin: 0.2em 0; padding-left: 1.5em; font-family: monospace;}",
      "details.outline i {color: #808080; font-family: sans-serif; font-size: 85%;}",
  };
  for (const std::string_view Line : Layout) AppendLine(Sink, Line);
  AppendSearchStyles(Sink);
  Sink.Flush();
}

void WriteSiteScript(TByteSink& Sink) {
  Sink.Append(SiteScriptText());
  Sink.Flush();
}
