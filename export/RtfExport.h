#pragma once
// RTF document of a Pascal source: one paragraph per line, token colors from
// the styles' foregrounds, bold and italic switched as the styles say.

#include <ostream>
#include <string>
#include <string_view>

#include "styles/TokenStyles.h"
#include "tokenizer/DelphiParse.h"

// Streams the header, the color table and then each line as it completes.
// Throws EStreamError ("Stream write error") on a short write.
void WriteRtf(const TStrings& Lines, std::ostream& Stream,
              const TStyleTable& Styles = TokenStyles);

std::string ColorToRtf(TColor Color);   // "\redR\greenG\blueB"
std::string EscapeRtf(std::string_view Text);
