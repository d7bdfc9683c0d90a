#pragma once
// HTML 4.01 page of a Pascal source: a style sheet with one class per
// highlighted token kind, the source in a preformatted block.

#include <ostream>
#include <string>
#include <string_view>

#include "styles/TokenStyles.h"
#include "tokenizer/DelphiParse.h"

// Hands the page to the stream in blocks of TOutputBuffer::BlockSize bytes.
// Throws EStreamError ("Stream write error") when the stream does not take
// every byte; what it took by then is a prefix of the page.
void WriteHtml(const TSourceText& Source, std::ostream& Stream, std::string_view Title,
               const TStyleTable& Styles = TokenStyles);
// The same page for lines in memory (they are copied into one buffer first).
void WriteHtml(const TStrings& Lines, std::ostream& Stream, std::string_view Title,
               const TStyleTable& Styles = TokenStyles);

std::string EscapeHtml(std::string_view Text);
// Same colors, bold and italic as Styles[siDefault]; ColorIndex is ignored.
bool IsDefaultStyle(const TTokenStyle& Style, const TStyleTable& Styles = TokenStyles);
