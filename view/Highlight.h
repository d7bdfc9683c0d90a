#pragma once
// Fills a line view with a highlighted document: the tokens of a fresh
// tokenizer over the text become runs in the styles of their kinds (one run
// for neighbouring tokens of one style), every end of line closes a view
// line. The view shares the document's bytes and keeps a style index per
// run, which it turns into colors as it paints. Shared by the main window
// and the preferences preview.

#include "styles/TokenStyles.h"
#include "tokenizer/Tokenizer.h"
#include "view/SourceView.h"

// Clears View, sets its Color to the default style's background, appends
// the runs and lines, then scrolls it to the top left and recomputes its
// gutter width. The last two steps also run when an exception escapes the
// fill (which then propagates); the view keeps what was added so far.
void HighlightLines(TSourceView& View, const TSourceText& Source, const TStyleTable& Styles);

// The same, but only the first screen, and the lines up to about
// FirstBytes, before it returns; the rest goes on from the event loop in
// slices of about SliceBytes (TSourceView::SetBackgroundFill), from the top
// down, since a line's tokens depend on every line before it. Until its
// slice comes a line is drawn plainly in the default style. Everything
// else the view offers (line count, widths, text, selection) is the whole
// document's at once.
// The first part takes a few milliseconds and holds all of most files, so
// that they are complete when the window first paints. A slice takes about
// 2 ms on one core (bench/open_bench: a 200 MB file in some 380 slices), so
// a key or a scroll never waits longer than a frame. The work stays on the
// window's thread: the store is then never read while it grows, and needs
// no lock.
inline constexpr std::size_t FirstHighlightBytes = 256 * 1024;
inline constexpr std::size_t HighlightSliceBytes = 512 * 1024;
void StartHighlight(TSourceView& View, const TSourceText& Source, const TStyleTable& Styles,
                    std::size_t FirstBytes = FirstHighlightBytes,
                    std::size_t SliceBytes = HighlightSliceBytes);
