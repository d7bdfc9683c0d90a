#pragma once
// What Copy puts on the clipboard for a selection of a document: the text
// as it is shown, an HTML fragment with inline styles that keeps the token
// styles' colors and type, and an RTF document from the export's RTF
// writer. Both styled forms tokenize the whole lines from the document's
// start up to the selection's end and then cut the result, so a selection
// that starts inside a comment still shows it as one.

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"
#include "view/DisplayLines.h"

class QMimeData;

// A selection [Start, End) of Source, positions as the view gives them;
// Utf8: the text is shown as UTF-8, else as Windows-1252.
struct TSelection {
  TSourceText Source;
  TTextPos Start;
  TTextPos End;
  bool Utf8 = true;
  // The selection goes on over the break after its last line (the whole
  // document taken with its final line break).
  bool FinalBreak = false;
  bool Empty() const { return !(Start < End); }
};

// UTF-8; lines joined by "\n", a selected break at the end (FinalBreak
// included) gives a last "\n". Empty when nothing is selected.
std::string SelectionPlainText(const TSelection& Selection);
// The same for what a view shows and has selected.
std::string SelectionPlainText(const TColorLines& View);

// A <pre> in FontFamily and the default style's colors holding a span per
// stretch of one style other than the default: its color, a background
// that differs from the default one, bold and italic, all as inline
// styles. UTF-8.
QByteArray SelectionHtml(const TSelection& Selection, const QString& FontFamily,
                         const TStyleTable& Styles);

// The RTF writer's document in Styles, cut to the selection; characters
// beyond ASCII become RTF escapes of their Unicode value.
QByteArray SelectionRtf(const TSelection& Selection, const TStyleTable& Styles);

// One clipboard object offering text/plain, text/html and text/rtf. Each
// form is made when a program first asks for it, from the selection and
// the styles as they were at the copy: copying costs nothing, however
// large the selection.
std::unique_ptr<QMimeData> SelectionMimeData(TSelection Selection, const QString& FontFamily,
                                             const TStyleTable& Styles);
