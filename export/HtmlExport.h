#pragma once
// HTML 4.01 page of a Pascal source: a style sheet with one class per
// highlighted token kind, the source in a preformatted block.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "export/ByteSink.h"
#include "export/DocumentWriter.h"
#include "export/DocumentOptions.h"
#include "export/OutputCharset.h"
#include "tokenizer/Tokenizer.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

// Writes the whole page (with Options.Fragment the <pre> block alone) to
// Sink and flushes it. Throws what the sink throws (EStreamError); what the
// sink's destination took by then is a prefix of the page. Title is escaped
// like the text, since a file name may hold "<" or "&".
//
// A page whose text and title are ASCII alone declares no character set;
// otherwise a meta line declares utf-8 when the text is valid UTF-8 and
// windows-1252 when not, and the source bytes stay as they are. Title
// characters the declared set cannot hold are written as character
// references. The hidden characters of a UTF-8 source
// (tokenizer/HiddenChars.h) are written as their marks unless
// Options.HiddenMarks is off: "&lt;U+202E&gt;" in a span of the mark's
// colors (styles/HiddenMarkStyle.h) that keeps the character as a
// reference in its title.
void WriteHtml(const TSourceText& Source, TByteSink& Sink, std::string_view Title, const TStyleTable& Styles,
               const TDocumentOptions& Options = {});

// The same page as a document writer, for writing its body in pieces.
std::unique_ptr<TDocumentWriter> HtmlDocument(const TSourceText& Source, std::string_view Title,
                                              const TStyleTable& Styles, const TDocumentOptions& Options);

// Which names a block's markup uses. Page: the single-page export's, a span
// of the style's class around each run of a kind (<span class="reserved">)
// and a span of the gutter's class per line number. Site: the lighter form
// the pages of a site share, whose style sheet is the site's own
// (WriteHtmlStyleSheet with these names): each run in its style's short
// element (SiteElement in styles/StyleInfo.h: <b>begin</b>), and each line
// opened by an empty anchor "<a id=L12></a>" whose number the style sheet
// counts, so that the text of a number is in no page. A site page is well
// under half the bytes that way (bench/site_bench.sh).
enum class THtmlNames : std::uint8_t { Page, Site };

// A stretch of a source's text that links to another page or carries an
// anchor, or both: Text is a view into the source's bytes within one line.
// Href, Id, Title and Class are written as they stand, so they must hold no
// byte an attribute would read otherwise (RelativeHref in export/SiteMap.h
// gives such addresses, AnchorText in export/SiteNames.h such ids; Title
// escaped by EscapeHtml). An empty one is left out; Class is "ref" for a
// link to a file, empty for a name's link, which the style sheet keeps
// quiet.
struct THtmlLink {
  std::string_view Text;
  std::string Href;
  std::string Id{};
  std::string Title{};
  std::string_view Class = "ref";
};

// The <pre> block alone, as WriteHtml writes it with Options.Fragment, with
// each of Links an <a> element around its text (a <span> for an anchor
// without an address: nothing to follow). Tokens: Source's
// whole token stream, as ReadAllTokens gives it. Links are in the order of
// the text and do not overlap. Encoding: DetectTextEncoding of Source.
// Names: Page as WriteHtml writes it, Site in the site's lighter markup. Does
// not flush Sink.
void WriteHtmlBlock(const TSourceText& Source, std::span<const TTokenView> Tokens, TByteSink& Sink,
                    const TStyleTable& Styles, const TDocumentOptions& Options, TTextEncoding Encoding,
                    std::span<const THtmlLink> Links, THtmlNames Names = THtmlNames::Page);

// The style sheet's lines, as a page with these styles and options carries
// them between its comment marks, each ending in CR LF; with Names Site the
// rules for blocks in the site's markup instead, as a sheet of their own
// holds them. Flushes Sink.
void WriteHtmlStyleSheet(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options = {},
                         THtmlNames Names = THtmlNames::Page);

std::string EscapeHtml(std::string_view Text);
// The same text appended to Sink.
void AppendEscapedHtml(TByteSink& Sink, std::string_view Text);
// Same colors, bold and italic as Styles[siDefault].
bool IsDefaultStyle(const TTokenStyle& Style, const TStyleTable& Styles);
