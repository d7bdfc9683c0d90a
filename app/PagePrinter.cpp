/*
 * Prints source text in colour, either whole or as a range of lines, and returns the number of
 * pages. PrintPages takes the paper size from the printer, has the text measured and laid out into
 * pages, and hands each page to TPagePainter. A whole document is painted page by page as the
 * layout delivers it; a range is first collected from the full layout and then divided into new
 * pages.
 */
#include "app/PagePrinter.h"

#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "view/PlatformColors.h"

namespace {

// The layout's characters are whole code points; those beyond U+FFFF become two QChars here.
QString Text(std::u32string_view Characters) {
  return QString::fromUcs4(Characters.data(), static_cast<qsizetype>(Characters.size()));
}

// Paints laid-out pages on one printer, from the opening of the print job in the constructor to
// its end in the destructor. Geometry, facts and styles are held by reference and must outlive it.
class TPagePainter {
public:
  TPagePainter(QPrinter& Printer, const TPageGeometry& Geometry, const TPageFacts& Facts, const TStyleTable& Styles,
               const std::string& Title)
      : FPrinter(Printer), FGeometry(Geometry), FFacts(Facts), FStyles(Styles),
        FTitle(QString::fromUtf8(Title.data(), static_cast<qsizetype>(Title.size()))) {
    FPainter.begin(&Printer);
    // Points as the layout counts them, whatever the printer's resolution.
    FPainter.setWindow(0, 0, static_cast<int>(Geometry.Width), static_cast<int>(Geometry.Height));
    FPainter.setViewport(FPainter.viewport());
    // The face number is a pair of bits, 1 for bold and 2 for italic, so 3 is both; Page picks a
    // font by the same bits.
    for (int Face = 0; Face < 4; ++Face) {
      FFonts[Face] = QFont(QStringLiteral("Liberation Mono"));
      FFonts[Face].setStyleHint(QFont::TypeWriter);
      // A pixel here is one unit of the window set above, which is a point on the page, so the
      // size follows the same scale as the cells.
      FFonts[Face].setPixelSize(static_cast<int>(Geometry.FontSize));
      FFonts[Face].setBold(Face & 1);
      FFonts[Face].setItalic(Face & 2);
    }
  }
  ~TPagePainter() { FPainter.end(); }

  void Page(const TPage& Page, std::int64_t Number, std::int64_t Count) {
    // Beginning to paint has already opened the first page, so a new one is asked for only from
    // number 2 on.
    if (Number > 1) FPrinter.newPage();
    const double Cell = FGeometry.FontSize * FGeometry.Advance;
    const double Row = FGeometry.FontSize * FGeometry.LineHeight;
    const double Left = FGeometry.Margin, Top = FGeometry.Margin;
    const QColor Paper = ToQColor(FStyles[siDefault].BkColor);
    FPainter.fillRect(QRectF(0, 0, FGeometry.Width, FGeometry.Height), Paper);
    // Text is drawn from its baseline, taken as 0.8 of the way down the row. With rows of 12
    // points and a top margin of 36, row 0 has its baseline at 45.6.
    const auto Baseline = [&](std::size_t R) { return Top + (R + 0.8) * Row; };
    FPainter.setFont(FFonts[0]);
    FPainter.setPen(ToQColor(FStyles[siDefault].FgColor));
    FPainter.drawText(QPointF(Left, Baseline(0)), FTitle);
    const QString Counter = QStringLiteral("page %1 of %2").arg(Number).arg(Count);
    // Ends the counter at the right edge of the text. With 80 columns and 6 gutter cells, "page 2
    // of 10" has 12 characters and starts at cell 74.
    FPainter.drawText(QPointF(Left + (FFacts.Columns + FFacts.GutterCells - Counter.size()) * Cell, Baseline(0)),
                      Counter);
    for (std::size_t R = 0; R < Page.Rows.size(); ++R) {
      const TPageRow& Line = Page.Rows[R];
      const double Y = Baseline(PageHeaderRows + R);
      // Numbers are right-aligned with one blank cell before the text: in a gutter of 5 cells
      // "120" fills cells 1 to 3. A continued row shows the wrap mark, so each number stands only
      // at the start of its line.
      if (FFacts.GutterCells > 0) {
        const QString Gutter = Line.Continued ? Text(std::u32string(1, PageWrapMark)) : QString::number(Line.Line + 1);
        FPainter.setFont(FFonts[0]);
        FPainter.setPen(ToQColor(FStyles[siDefault].FgColor));
        FPainter.drawText(QPointF(Left + (FFacts.GutterCells - 1 - Gutter.size()) * Cell, Y), Gutter);
      }
      double X = Left + FFacts.GutterCells * Cell;
      for (std::uint32_t K = 0; K < Line.RunCount; ++K) {
        const TPageRun& Run = Page.Runs[Line.FirstRun + K];
        const TTokenStyle& Style = FStyles[Run.Style];
        // The width comes from the cell count, not from the font's measurements, so columns stay
        // aligned across runs and faces.
        const double Width = Cell * Run.Length;
        if (const QColor Back = ToQColor(Style.BkColor); Back != Paper)
          FPainter.fillRect(QRectF(X, Top + (PageHeaderRows + R) * Row, Width, Row), Back);
        FPainter.setFont(FFonts[(Style.Bold ? 1 : 0) | (Style.Italic ? 2 : 0)]);
        FPainter.setPen(ToQColor(Style.FgColor));
        FPainter.drawText(QPointF(X, Y), Text(Page.TextOf(Run)));
        X += Width;
      }
    }
  }

private:
  QPrinter& FPrinter;
  QPainter FPainter;
  const TPageGeometry& FGeometry;
  const TPageFacts& FFacts;
  const TStyleTable& FStyles;
  QString FTitle;
  QFont FFonts[4];
};

} // namespace

// Range holds 0-based line numbers, both ends included. Geometry is a copy, so its paper size can
// be overwritten without touching the caller's.
std::int64_t PrintPages(QPrinter& Printer, const TSourceText& Source, const std::string& Title,
                        const TStyleTable& Styles, TPageGeometry Geometry, TPrintRange Range) {
  const QRectF Paper = Printer.pageLayout().fullRect(QPageLayout::Point);
  Geometry.Width = Paper.width();
  Geometry.Height = Paper.height();
  const TPageFacts Facts = MeasurePages(Source, Geometry);
  // The line count is made signed before 1 is taken off, so an empty text gives -1 and not a huge
  // number.
  const bool Whole = Range.First <= 0 && Range.Last >= static_cast<std::int64_t>(Source.LineCount()) - 1;
  if (Whole) {
    TPagePainter Painter(Printer, Geometry, Facts, Styles, Title);
    LayOutPages(Source, Geometry, Facts, [&](const TPage& Page) { Painter.Page(Page, Page.Number, Facts.Pages); });
    return Facts.Pages;
  }
  // A part: its rows taken from the whole layout, so that the colours are
  // those the text has where it stands, then put on pages of their own.
  TPage Part;
  LayOutPages(Source, Geometry, Facts, [&](const TPage& Page) {
    for (const TPageRow& Row : Page.Rows) {
      // Rows of a wrapped line share its number, so a line is taken with all its continuations or
      // not at all.
      if (Row.Line < Range.First || Row.Line > Range.Last) continue;
      // The first run is the size of Part.Runs before this row's runs are added, since indices
      // into the source page mean nothing in Part.
      Part.Rows.push_back({Row.Line, Row.Continued, static_cast<std::uint32_t>(Part.Runs.size()), Row.RunCount});
      for (std::uint32_t K = 0; K < Row.RunCount; ++K) {
        const TPageRun& Run = Page.Runs[Row.FirstRun + K];
        // The offset likewise is read before the text grows: with 120 characters collected, a run
        // of 5 starts at 120 and the next at 125.
        Part.Runs.push_back({Run.Style, static_cast<std::uint32_t>(Part.Text.size()), Run.Length});
        Part.Text += Page.TextOf(Run);
      }
    }
  });
  const auto PerPage = static_cast<std::size_t>(Facts.RowsPerPage);
  // Rounds up: 130 rows at 60 a page give 189 / 60 = 3. A range that matches no rows still prints
  // one page, with the heading alone.
  const std::int64_t Count = std::max<std::int64_t>(1, static_cast<std::int64_t>((Part.Rows.size() + PerPage - 1) / PerPage));
  TPagePainter Painter(Printer, Geometry, Facts, Styles, Title);
  TPage Page;
  // Runs and text are moved once and shared by every page; only the rows change, and their indices
  // already count from the start of the whole part.
  Page.Runs = std::move(Part.Runs);
  Page.Text = std::move(Part.Text);
  for (std::int64_t Number = 1; Number <= Count; ++Number) {
    // Both ends are capped at the row count. For page 3 of those 130 rows, From is 120 and the end
    // 180 becomes 130, leaving 10 rows.
    const std::size_t From = static_cast<std::size_t>(Number - 1) * PerPage;
    Page.Rows.assign(Part.Rows.begin() + static_cast<std::ptrdiff_t>(std::min(From, Part.Rows.size())),
                     Part.Rows.begin() + static_cast<std::ptrdiff_t>(std::min(From + PerPage, Part.Rows.size())));
    Painter.Page(Page, Number, Count);
  }
  return Count;
}
