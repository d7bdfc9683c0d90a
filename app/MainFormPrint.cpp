// Printing the shown document, and its preview: the pages of the PDF
// export (export/PageLayout.h) drawn on the printer.

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "app/DocumentTab.h"
#include "app/MainForm.h"
#include "app/PagePrinter.h"
#include "files/Names.h"
#include "styles/TokenStyles.h"
#include "view/SourceView.h"

std::int64_t TMainForm::PrintTo(QPrinter& Printer) {
  const TSourceView& V = *View();
  TPageGeometry Geometry;
  Geometry.LineNumbers = V.ShowLineNums();
  TPrintRange Range;
  if (V.HasSelection()) {
    Range.First = V.SelStart().Line;
    // A selection that ends at a line's start leaves that line out.
    Range.Last = V.SelEnd().Byte == 0 && V.SelEnd().Line > V.SelStart().Line ? V.SelEnd().Line - 1 : V.SelEnd().Line;
  }
  const std::string Name = CurrentFile();
  const std::string Title = Name.substr(Name.find_last_of('/') + 1);
  return PrintPages(Printer, Document(), Title, TokenStyles, Geometry, Range);
}

void TMainForm::OnPrint() {
  if (CurrentFile().empty()) return;
  QPrinter Printer(QPrinter::HighResolution);
  QPrintDialog Dialog(&Printer, this);
  Dialog.setWindowTitle(QStringLiteral("Print"));
  if (View()->HasSelection()) Dialog.setOption(QAbstractPrintDialog::PrintSelection);
  if (Dialog.exec() != QDialog::Accepted) return;
  PrintTo(Printer);
}

void TMainForm::OnPrintPreview() {
  if (CurrentFile().empty()) return;
  QPrinter Printer(QPrinter::HighResolution);
  QPrintPreviewDialog Preview(&Printer, this);
  Preview.setObjectName(QStringLiteral("PrintPreview"));
  connect(&Preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* On) { PrintTo(*On); });
  Preview.exec();
}
