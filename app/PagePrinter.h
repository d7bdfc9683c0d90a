#pragma once
// A document printed on the pages of export/PageLayout.h, the layout that
// the exported PDF has too: the same rows, wraps, gutter and header, drawn
// with a painter on the printer (or the print preview) in the styles'
// colours and the monospace font.

#include <string>

#include "export/PageLayout.h"
#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"

class QPrinter;

struct TPrintRange {
  // The lines printed, 0-based and both included; all of them by default.
  std::int64_t First = 0;
  std::int64_t Last = INT64_MAX;
};

// Pages for Source on Printer's paper; Geometry's page size is taken from
// the printer. Returns the number of pages printed.
std::int64_t PrintPages(QPrinter& Printer, const TSourceText& Source, const std::string& Title,
                        const TStyleTable& Styles, TPageGeometry Geometry, TPrintRange Range = {});
