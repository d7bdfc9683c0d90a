#pragma once
// Fills a line view with a highlighted document: the tokens of a fresh
// tokenizer over the text become runs in the styles of their kinds (one run
// for neighbouring tokens of one style), every end of line closes a view
// line. Shared by the main window and the preferences
// preview.

#include "styles/TokenStyles.h"
#include "tokenizer/DelphiParse.h"
#include "view/DisplayLines.h"

// Clears View, sets its Color to the default style's background, appends
// the runs and lines, then scrolls it to the top left and recomputes its
// gutter width. The last two steps also run when an exception escapes the
// fill (which then propagates); the view keeps what was added so far.
void HighlightLines(TColorLines& View, const TSourceText& Source, const TStyleTable& Styles);
