/*
 * Searches the view's whole text for what is typed, paints the matches and steps through them by
 * selecting one at a time. Typing reaches Search through a one-shot timer, while the check boxes
 * call it directly; Search rebuilds the list of match offsets and selects the first at or after
 * the origin. Stepping starts from the view's selection, or its top line, rather than from the
 * match last shown, so it follows a reader who has moved. While the timer runs the list still
 * belongs to the earlier text, which is why stepping looks at the timer first.
 */
#include "app/FindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <optional>

#include "tokenizer/DocumentCharacters.h"
#include "view/SourceView.h"
#include "view/SelectionCopy.h"
#include "view/TextSearch.h"

namespace {

// Lines and columns kept in sight around the current match.
constexpr int ContextLines = 3;
constexpr int ContextColumns = 8;

} // namespace

// View is kept by reference and must outlive the bar.
TFindBar::TFindBar(TSourceView& View, QWidget* Parent) : QWidget(Parent), FView(View) {
  setObjectName(QStringLiteral("FindBar"));
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(4, 2, 4, 2);
  auto* Caption = new QLabel(QStringLiteral("Fi&nd:"), this);
  FBox = new QLineEdit(this);
  FBox->setObjectName(QStringLiteral("FindBox"));
  FBox->setClearButtonEnabled(true);
  Caption->setBuddy(FBox);
  auto* Previous = new QToolButton(this);
  Previous->setObjectName(QStringLiteral("FindPrevious"));
  Previous->setText(QStringLiteral("Previous"));
  auto* Next = new QToolButton(this);
  Next->setObjectName(QStringLiteral("FindNext"));
  Next->setText(QStringLiteral("Next"));
  FMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  FMatchCase->setObjectName(QStringLiteral("MatchCase"));
  FWholeWords = new QCheckBox(QStringLiteral("&Whole words"), this);
  FWholeWords->setObjectName(QStringLiteral("WholeWords"));
  FCount = new QLabel(this);
  FCount->setObjectName(QStringLiteral("FindCount"));
  FCount->setMinimumWidth(FCount->fontMetrics().horizontalAdvance(QStringLiteral("000000 of 000000")));
  auto* CloseButton = new QToolButton(this);
  CloseButton->setObjectName(QStringLiteral("FindClose"));
  CloseButton->setText(QStringLiteral("Close"));
  Layout->addWidget(Caption);
  Layout->addWidget(FBox, 1);
  Layout->addWidget(Previous);
  Layout->addWidget(Next);
  Layout->addWidget(FMatchCase);
  Layout->addWidget(FWholeWords);
  Layout->addWidget(FCount);
  Layout->addWidget(CloseButton);

  FDelay = new QTimer(this);
  FDelay->setSingleShot(true);
  connect(FDelay, &QTimer::timeout, this, [this] { Search(); });
  connect(FBox, &QLineEdit::textChanged, this, [this] { Schedule(); });
  connect(FMatchCase, &QCheckBox::toggled, this, [this] { Search(); });
  connect(FWholeWords, &QCheckBox::toggled, this, [this] { Search(); });
  connect(Previous, &QToolButton::clicked, this, [this] { FindPrevious(); });
  connect(Next, &QToolButton::clicked, this, [this] { FindNext(); });
  connect(CloseButton, &QToolButton::clicked, this, [this] { Close(); });
  for (QWidget* Child : {static_cast<QWidget*>(FBox), static_cast<QWidget*>(FMatchCase),
                         static_cast<QWidget*>(FWholeWords)})
    Child->installEventFilter(this);
  hide();
}

void TFindBar::Open() {
  const bool OneLine = FView.HasSelection() && FView.SelStart().Line == FView.SelEnd().Line;
  // Taken before the box is filled, since the search that follows selects a match and so moves the
  // selection.
  FOrigin = FView.HasSelection() ? FView.OffsetOf(FView.SelStart()) : FView.LineOffset(FView.TopLine());
  show();
  if (OneLine) {
    const QString Text = QString::fromStdString(SelectionPlainText(FView));
    if (Text != FBox->text()) FBox->setText(Text);
  }
  // A search left from before (another document, or the bar was closed)
  // is run again so that its matches show.
  Search();
  FBox->setFocus(Qt::ShortcutFocusReason);
  FBox->selectAll();
}

void TFindBar::Close() {
  FDelay->stop();
  hide();
  // Only the painting goes: FMatches is kept, so the next and previous commands still work while
  // the bar is hidden.
  FView.SetMatches({}, 0);
  FView.setFocus(Qt::OtherFocusReason);
}

void TFindBar::Schedule() {
  // Each key starts the wait anew. A delay of 0 still goes through the event loop, so the search
  // runs once control is back there, not inside the text change.
  FDelay->start(FView.Text().size() >= DeferFromBytes ? DeferMs : 0);
}

void TFindBar::SearchNow() {
  if (FDelay->isActive()) Search();
}

void TFindBar::DocumentChanged() {
  FMatches.clear();
  FCurrent = -1;
  // The old origin is an offset into the earlier text and means nothing in the new one.
  FOrigin = 0;
  if (isVisible())
    Search();
  else
    FView.SetMatches({}, 0);
}

void TFindBar::Search() {
  // A search run directly also stands in for the pending one, which would only repeat it.
  FDelay->stop();
  FMatches.clear();
  FCurrent = -1;
  FLength = 0;
  const std::string Text = FBox->text().toStdString();
  if (!Text.empty()) {
    // Text the document's encoding cannot hold cannot occur in it.
    if (const std::optional<std::string> Bytes = EncodeForDocument(Text, FView.IsUtf8())) {
      const TSearchQuery Query{*Bytes, FMatchCase->isChecked(), FWholeWords->isChecked(), FView.IsUtf8()};
      FMatches = FindAll(FView.Text(), FView.LineOffsets(), Query);
      FLength = static_cast<std::uint32_t>(Bytes->size());
    }
  }
  // A hidden bar finds its matches but paints none.
  FView.SetMatches(isVisible() ? FMatches : std::vector<std::uint32_t>(), FLength);
  if (!FMatches.empty()) {
    // As it is typed the search stays where it began.
    auto At = std::lower_bound(FMatches.begin(), FMatches.end(), FOrigin);
    // Nothing at or after the origin: the search wraps to the first match, without a notice.
    if (At == FMatches.end()) At = FMatches.begin();
    Select(static_cast<std::size_t>(At - FMatches.begin()));
  }
  ShowCount();
}

void TFindBar::FindNext() {
  // The pending search selects a match itself. Stepping on from there would pass over the first
  // hit of the text just typed.
  if (FDelay->isActive()) {
    Search();
    return;
  }
  if (FMatches.empty()) {
    Search();
    if (FMatches.empty()) return;
  }
  const bool Selected = FView.HasSelection();
  const std::uint32_t From =
      Selected ? FView.OffsetOf(FView.SelStart()) : FView.LineOffset(FView.TopLine());
  // With matches at 10, 40 and 70, a selection starting at 40 goes on to 70, while a top line
  // starting at 40 with nothing selected takes the match at 40 itself.
  auto At = Selected ? std::upper_bound(FMatches.begin(), FMatches.end(), From)
                     : std::lower_bound(FMatches.begin(), FMatches.end(), From);
  if (At == FMatches.end()) {
    At = FMatches.begin();
    emit Notice(QStringLiteral("Passed the end of the document; continued from the start."));
  }
  Select(static_cast<std::size_t>(At - FMatches.begin()));
  ShowCount();
}

void TFindBar::FindPrevious() {
  if (FDelay->isActive()) Search();
  if (FMatches.empty()) {
    Search();
    if (FMatches.empty()) return;
  }
  const std::uint32_t From = FView.HasSelection() ? FView.OffsetOf(FView.SelStart())
                                                  : FView.LineOffset(FView.TopLine());
  // Gives the first match at or after From, so the one before it is wanted: with matches at 10, 40
  // and 70 and From 40 this is index 1, and index 0 is selected. At the first match the end
  // iterator takes its place, and one less is the last match.
  auto At = std::lower_bound(FMatches.begin(), FMatches.end(), From);
  if (At == FMatches.begin()) {
    At = FMatches.end();
    emit Notice(QStringLiteral("Passed the start of the document; continued from the end."));
  }
  Select(static_cast<std::size_t>(At - FMatches.begin()) - 1);
  ShowCount();
}

void TFindBar::Select(std::size_t Index) {
  FCurrent = static_cast<std::ptrdiff_t>(Index);
  const TTextPos Begin = FView.PosOfOffset(FMatches[Index]);
  // A match never crosses a line break.
  const TTextPos End{Begin.Line, Begin.Byte + FLength};
  FView.SetSelection(Begin, End);
  // The beginning is asked for last, so that it has the final say when a long match does not fit
  // the view.
  FView.EnsureVisible(End, ContextLines, ContextColumns);
  FView.EnsureVisible(Begin, ContextLines, ContextColumns);
}

QString TFindBar::CountText() const { return FCount->text(); }

void TFindBar::ShowCount() {
  // Starts from the bar's palette, not the box's own, so that the tint does not deepen with each
  // failed search and goes away once something is found.
  QPalette Colors = FBox->parentWidget()->palette();
  if (FBox->text().isEmpty()) {
    FCount->clear();
  } else if (FMatches.empty()) {
    FCount->setText(QStringLiteral("No matches"));
    // Tinted toward red, so that light and dark palettes both show it.
    const QColor Base = Colors.color(QPalette::Base);
    // A white base of 255, 255, 255 becomes 255, 170, 170; a dark one of 30, 30, 30 becomes 142,
    // 20, 20.
    Colors.setColor(QPalette::Base, QColor((Base.red() + 255) / 2, Base.green() * 2 / 3, Base.blue() * 2 / 3));
  } else {
    FCount->setText(QStringLiteral("%1 of %2").arg(FCurrent + 1).arg(FMatches.size()));
  }
  FBox->setPalette(Colors);
}

// Sees the keys of the box and the two check boxes before they do. Escape closes from each of
// them, Enter steps only from the box, and returning true keeps a handled key from going further.
bool TFindBar::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    if (Key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
    if (Watched == FBox && (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)) {
      if (Key->modifiers() & Qt::ShiftModifier)
        FindPrevious();
      else
        FindNext();
      return true;
    }
  }
  return QWidget::eventFilter(Watched, Event);
}
