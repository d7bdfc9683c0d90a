#pragma once
// RTF document of a Pascal source: one paragraph per line, token colors from
// the styles' foregrounds, bold and italic switched as the styles say.

#include <ostream>
#include <string>
#include <string_view>

#include "styles/TokenStyles.h"
#include "tokenizer/DelphiParse.h"

// Hands the document to the stream in blocks of TOutputBuffer::BlockSize
// bytes. Throws EStreamError ("Stream write error") on a short write; what
// the stream took by then is a prefix of the document.
void WriteRtf(const TSourceText& Source, std::ostream& Stream,
              const TStyleTable& Styles = TokenStyles);
// The same document for lines in memory (they are copied into one buffer first).
void WriteRtf(const TStrings& Lines, std::ostream& Stream,
              const TStyleTable& Styles = TokenStyles);

std::string ColorToRtf(TColor Color);   // "\redR\greenG\blueB"
std::string EscapeRtf(std::string_view Text);
