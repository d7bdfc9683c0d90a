#pragma once
// RTF document of a Pascal source: one paragraph per line, token colors from
// the styles' foregrounds, bold and italic switched as the styles say.

#include <string>
#include <string_view>

#include "export/ByteSink.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

// Writes the whole document to Sink and flushes it. Throws what the sink
// throws (EStreamError); what the sink's destination took by then is a
// prefix of the document.
void WriteRtf(const TSourceText& Source, TByteSink& Sink, const TStyleTable& Styles);

std::string ColorToRtf(TColor Color);   // "\redR\greenG\blueB"
std::string EscapeRtf(std::string_view Text);
