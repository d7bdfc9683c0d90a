#pragma once
// What Copy puts on the clipboard for a selection of a document: the text
// as it is shown, an HTML fragment with inline styles that keeps the token
// styles' colors and type, and an RTF document from the export's RTF
// writer. Both styled forms tokenize the selected lines as the whole
// document's stream has them (what the lines before carry into them is read
// first) and then cut the result, so a selection that starts inside a
// comment still shows it as one.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "styles/TokenStyles.h"
#include "tokenizer/SourceText.h"
#include "view/SourceView.h"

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
std::string SelectionPlainText(const TSourceView& View);

// Bounds on what Copy offers and makes. A selection of more than
// StyledSelectionBytes source bytes is offered as text alone: its HTML
// comes to several times its size, and a program that reads every form of
// the clipboard (a mail program, a clipboard manager) would have the window
// build them all. No form may grow past FormBytes; one that would is given
// up as one that memory ran out for. StyledSelectionBytes 0 offers text
// alone for any selection.
struct TClipboardLimits {
  std::size_t StyledSelectionBytes = 8u << 20;
  std::size_t FormBytes = 256u << 20;
};

// The source bytes of the selection, line breaks as the document has them.
std::size_t SelectedBytes(const TSelection& Selection);

// SelectionPlainText as the clipboard's bytes. Throws std::bad_alloc when it
// would pass Limit bytes.
QByteArray SelectionPlainUtf8(const TSelection& Selection, std::size_t Limit = SIZE_MAX);

// A <pre> in FontFamily and the default style's colors holding a span per
// stretch of one style other than the default: its color, a background
// that differs from the default one, bold and italic, all as inline
// styles. UTF-8. Throws std::bad_alloc when it would pass Limit bytes.
QByteArray SelectionHtml(const TSelection& Selection, const QString& FontFamily, const TStyleTable& Styles,
                         std::size_t Limit = SIZE_MAX);

// The RTF writer's document in Styles, cut to the selection; characters
// beyond ASCII become RTF escapes of their Unicode value. Throws
// std::bad_alloc when it would pass Limit bytes.
QByteArray SelectionRtf(const TSelection& Selection, const TStyleTable& Styles, std::size_t Limit = SIZE_MAX);

// One clipboard object offering text/plain and, within Limits, text/html
// and text/rtf. Each form is made when a program asks for it, from the
// selection and the styles as they were at the copy, and is not kept:
// copying costs nothing, however large the selection, and asking again
// makes the form again. A styled form that cannot be made is answered
// empty and no longer offered; the text stays.
std::unique_ptr<QMimeData> SelectionMimeData(TSelection Selection, const QString& FontFamily,
                                             const TStyleTable& Styles, const TClipboardLimits& Limits = {});
