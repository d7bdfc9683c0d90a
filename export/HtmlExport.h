#pragma once
// HTML 4.01 page of a Pascal source: a style sheet with one class per
// highlighted token kind, the source in a preformatted block.

#include <string>
#include <string_view>

#include "export/ByteSink.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

// Writes the whole page to Sink and flushes it. Throws what the sink throws
// (EStreamError); what the sink's destination took by then is a prefix of
// the page. Title is escaped like the text, since a file name may hold "<"
// or "&".
void WriteHtml(const TSourceText& Source, TByteSink& Sink, std::string_view Title, const TStyleTable& Styles);

std::string EscapeHtml(std::string_view Text);
// The same text appended to Sink.
void AppendEscapedHtml(TByteSink& Sink, std::string_view Text);
// Same colors, bold and italic as Styles[siDefault]; ColorIndex is ignored.
bool IsDefaultStyle(const TTokenStyle& Style, const TStyleTable& Styles);
