#pragma once
// Finding a text in the document's bytes. The query is given in the
// document's own encoding (see EncodeForDocument), so the search never
// decodes the document. Letter case folds for ASCII, and in a Windows-1252
// document also for its Latin letters (À..Þ with à..þ, Š Œ Ž Ÿ with
// š œ ž ÿ); in a UTF-8 document only ASCII letters fold. Plain C++, no Qt.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TSearchQuery {
  std::string Bytes;       // in the document's encoding; empty finds nothing
  bool MatchCase = false;
  bool WholeWords = false; // a query's word edge has no identifier character beside it
  bool Utf8 = true;        // how the document is drawn
};

// Every match of Query in Text, as the offset of its first byte, in order.
// Text holds the lines in order, back to back or with their breaks (CR, LF)
// between them; line i starts at LineStarts[i] (ascending, the first one 0)
// and a match never runs from one line into the next, so a query that holds
// a CR or LF finds nothing; matches do not overlap.
std::vector<std::uint32_t> FindAll(std::string_view Text, const std::vector<std::uint32_t>& LineStarts,
                                   const TSearchQuery& Query);
