#pragma once
// What Copy puts on the clipboard for a view's selection: the text as it is
// shown, an HTML fragment with inline styles that keeps the runs' colors and
// type, and an RTF document from the export's RTF writer. Empty strings
// when nothing is selected.

#include <QString>

#include <memory>
#include <string>

#include "styles/TokenStyles.h"

class QMimeData;
class TColorLines;

// UTF-8; lines joined by "\n", a selected break at the end gives a last "\n".
std::string SelectionPlainText(const TColorLines& View);

// A <pre> in FontFamily and the default style's colors holding a span per
// stretch of one style: its color, a background that differs from the
// default one, bold and italic, all as inline styles. UTF-8.
std::string SelectionHtml(const TColorLines& View, const QString& FontFamily,
                          const TStyleTable& Styles);

// The whole lines up to the selection's end are tokenized and written by
// the RTF writer in Styles; the document is then cut to the selection, so a
// selection that starts inside a comment still shows it as one. Characters
// beyond ASCII become RTF escapes of their Unicode value.
std::string SelectionRtf(const TColorLines& View, const TStyleTable& Styles);

// text/plain, text/html and text/rtf of the selection in one object.
std::unique_ptr<QMimeData> SelectionMimeData(const TColorLines& View, const QString& FontFamily,
                                             const TStyleTable& Styles);
