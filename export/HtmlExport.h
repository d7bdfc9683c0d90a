#pragma once
// HTML 4.01 page of a Pascal source: a style sheet with one class per
// highlighted token kind, the source in a preformatted block.

#include <string>
#include <string_view>

#include "export/ByteSink.h"
#include "export/DocumentOptions.h"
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
// references.
void WriteHtml(const TSourceText& Source, TByteSink& Sink, std::string_view Title, const TStyleTable& Styles,
               const TDocumentOptions& Options = {});

// The style sheet's lines, as a page with these styles and options carries
// them between its comment marks, each ending in CR LF. Flushes Sink.
void WriteHtmlStyleSheet(TByteSink& Sink, const TStyleTable& Styles, const TDocumentOptions& Options = {});

std::string EscapeHtml(std::string_view Text);
// The same text appended to Sink.
void AppendEscapedHtml(TByteSink& Sink, std::string_view Text);
// Same colors, bold and italic as Styles[siDefault]; ColorIndex is ignored.
bool IsDefaultStyle(const TTokenStyle& Style, const TStyleTable& Styles);
