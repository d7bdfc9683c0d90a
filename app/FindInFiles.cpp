/*
 * Runs a folder search on a background thread and lists its results in a panel while it goes on.
 * The thread and the panel share one run object: the thread adds matches under its lock, and a
 * timer on the panel's side takes them out, turns them into rows and appends them to the list
 * model. The thread touches no widget. Start ends an earlier run before making a new one, and both
 * a finished and a stopped run end in Finish, which lists what is left, reports and drops the
 * panel's share of the run.
 */
#include "app/FindInFiles.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "tokenizer/DocumentCharacters.h"
#include "tokenizer/Utf8.h"

namespace {

// The line's bytes as characters: UTF-8 when they are valid UTF-8, else
// Windows-1252, as the view reads a document.
QString Decode(std::string_view Bytes) {
  if (IsValidUtf8(Bytes)) return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
  std::string Utf8;
  AppendAsUtf8(Utf8, Bytes, false);
  return QString::fromStdString(Utf8);
}

std::vector<TResultRow> RowsOf(const TFileMatches& File) {
  std::vector<TResultRow> Rows;
  const QString Path = QFile::decodeName(QByteArray::fromStdString(File.Path));
  const QString Relative = QFile::decodeName(QByteArray::fromStdString(File.Relative));
  for (const TLineMatch& Match : File.Lines) {
    TResultRow Row{Path, Relative, static_cast<int>(Match.Line), {}, {}};
    // Leading blanks say nothing in a list of lines.
    std::size_t Skip = Match.Text.find_first_not_of(" \t");
    // The blanks stay when the line has nothing else or when the first match begins within them;
    // otherwise Byte - Skip below would fall under zero.
    if (Skip == std::string::npos || (!Match.Spans.empty() && Skip > Match.Spans.front().Begin)) Skip = 0;
    const std::string_view Text = std::string_view(Match.Text).substr(Skip);
    const bool Utf8 = IsValidUtf8(Text);
    // Marks count UTF-16 units of the decoded text. After "é" in UTF-8 the byte offset is 2 but
    // the position 1; in a line that is not UTF-8 each byte counts as one character.
    const auto At = [&](std::uint32_t Byte) {
      const std::string_view Before = Text.substr(0, Byte - Skip);
      return static_cast<int>(Utf8 ? QString::fromUtf8(Before.data(), static_cast<qsizetype>(Before.size())).size()
                                   : static_cast<qsizetype>(Before.size()));
    };
    Row.Text = Decode(Text);
    for (const TMatchSpan& Span : Match.Spans) Row.Marks.emplace_back(At(Span.Begin), At(Span.End));
    Rows.push_back(std::move(Row));
  }
  if (!File.Error.empty()) Rows.push_back({Path, Relative, 0, QString::fromStdString(File.Error), {}});
  return Rows;
}

// Draws a result as "file:line:" in a muted color, then the line with its
// matches on the highlight color.
class TResultDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyleOptionViewItem Item = Option;
    initStyleOption(&Item, Index);
    // The cast holds only while the view shows a TFindResults directly; a proxy model between them
    // would break it.
    const auto* Model = static_cast<const TFindResults*>(Index.model());
    const TResultRow& Row = Model->Row(Index.row());
    // With no text the style draws just the background and selection, and the layout below draws
    // the words over them.
    Item.text.clear();
    Item.widget->style()->drawControl(QStyle::CE_ItemViewItem, &Item, Painter, Item.widget);

    const QString Place = Row.Line > 0 ? QStringLiteral("%1:%2: ").arg(Row.Relative).arg(Row.Line)
                                       : Row.Relative + QStringLiteral(": ");
    const QString Whole = Place + Row.Text;
    QTextLayout Layout(Whole, Item.font);
    QList<QTextLayout::FormatRange> Formats;
    QTextCharFormat Muted;
    Muted.setForeground(Item.palette.color(QPalette::Disabled, QPalette::Text));
    Formats.append({0, static_cast<int>(Place.size()), Muted});
    QTextCharFormat Marked;
    Marked.setBackground(QColor(255, 230, 120));
    Marked.setForeground(Qt::black);
    // Marks count from the start of the line's text, so the place is added: after "a.pas:12: ", 10
    // characters, a mark from 3 to 6 starts at 13 with length 3.
    for (const auto& [Begin, End] : Row.Marks)
      Formats.append({static_cast<int>(Place.size()) + Begin, End - Begin, Marked});
    Layout.setFormats(Formats);
    Layout.beginLayout();
    QTextLine Line = Layout.createLine();
    // Wide enough that a long line does not wrap; the clip rectangle cuts off what goes past the
    // row.
    Line.setLineWidth(1e6);
    Layout.endLayout();
    Painter->save();
    const QRect Area = Item.rect.adjusted(4, 0, 0, 0);
    Painter->setClipRect(Item.rect);
    Painter->setPen(Item.palette.color(Item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    Layout.draw(Painter, QPointF(Area.left(), Area.top() + (Area.height() - Line.height()) / 2));
    Painter->restore();
  }
};

} // namespace

int TFindResults::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

QVariant TFindResults::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Role != Qt::DisplayRole) return {};
  const TResultRow& R = Row(Index.row());
  if (R.Line == 0) return R.Relative + QStringLiteral(": ") + R.Text;
  return QStringLiteral("%1:%2: %3").arg(R.Relative).arg(R.Line).arg(R.Text);
}

void TFindResults::Clear() {
  beginResetModel();
  FRows.clear();
  endResetModel();
}

void TFindResults::Append(std::vector<TResultRow> Rows) {
  // The range given to beginInsertRows includes its last row, so an empty one cannot be expressed.
  // With 10 rows listed, 5 more are announced as 10 to 14.
  if (Rows.empty()) return;
  const int First = static_cast<int>(FRows.size());
  beginInsertRows(QModelIndex(), First, First + static_cast<int>(Rows.size()) - 1);
  for (TResultRow& Row : Rows) FRows.push_back(std::move(Row));
  endInsertRows();
}

TFindInFiles::TFindInFiles(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("FindInFiles"));
  FQuery = new QLineEdit(this);
  FQuery->setObjectName(QStringLiteral("FindInFilesQuery"));
  FQuery->setPlaceholderText(QStringLiteral("Find in files"));
  FMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  FWholeWords = new QCheckBox(QStringLiteral("&Whole words"), this);
  FRegex = new QCheckBox(QStringLiteral("Regular e&xpression"), this);
  FPascalOnly = new QCheckBox(QStringLiteral("Pascal files &only"), this);
  FFolder = new QLineEdit(this);
  FFolder->setObjectName(QStringLiteral("FindInFilesFolder"));
  FFolder->setPlaceholderText(QStringLiteral("Folder"));
  FBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
  FFind = new QPushButton(QStringLiteral("&Find"), this);
  FFind->setObjectName(QStringLiteral("FindInFilesButton"));
  FStatus = new QLabel(this);
  FStatus->setObjectName(QStringLiteral("FindInFilesStatus"));
  FResults = new TFindResults(this);
  FView = new QListView(this);
  FView->setObjectName(QStringLiteral("FindInFilesResults"));
  FView->setModel(FResults);
  // Lets the view measure one row for all, which keeps long result lists quick.
  FView->setUniformItemSizes(true);
  FView->setItemDelegate(new TResultDelegate(FView));
  FView->setEditTriggers(QAbstractItemView::NoEditTriggers);

  auto* Row1 = new QHBoxLayout;
  Row1->addWidget(FQuery, 2);
  Row1->addWidget(FMatchCase);
  Row1->addWidget(FWholeWords);
  Row1->addWidget(FRegex);
  auto* Row2 = new QHBoxLayout;
  Row2->addWidget(new QLabel(QStringLiteral("In:"), this));
  Row2->addWidget(FFolder, 2);
  Row2->addWidget(FBrowse);
  Row2->addWidget(FPascalOnly);
  Row2->addWidget(FFind);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  Layout->addLayout(Row1);
  Layout->addLayout(Row2);
  Layout->addWidget(FStatus);
  Layout->addWidget(FView, 1);

  FPoll = new QTimer(this);
  FPoll->setInterval(40);
  connect(FPoll, &QTimer::timeout, this, &TFindInFiles::TakeFound);
  connect(FQuery, &QLineEdit::returnPressed, this, &TFindInFiles::Start);
  connect(FFolder, &QLineEdit::returnPressed, this, &TFindInFiles::Start);
  connect(FFind, &QPushButton::clicked, this, [this] { IsRunning() ? Stop() : Start(); });
  connect(FBrowse, &QPushButton::clicked, this, &TFindInFiles::BrowseRequested);
  connect(FView, &QListView::clicked, this, [this](const QModelIndex& Index) { OpenRow(Index.row()); });
  connect(FView, &QListView::activated, this, [this](const QModelIndex& Index) { OpenRow(Index.row()); });
}

// Asks the thread to end but does not wait for it: the thread holds its own share of the run and
// uses nothing of the panel.
TFindInFiles::~TFindInFiles() {
  if (FRun) FRun->Stop = true;
}

void TFindInFiles::SetFolder(const QString& Folder) { FFolder->setText(Folder); }
QString TFindInFiles::Folder() const { return FFolder->text(); }

void TFindInFiles::FocusQuery() {
  FQuery->setFocus();
  FQuery->selectAll();
}

void TFindInFiles::Start() {
  // Comes before the list is cleared, because stopping still lists the last rows of the old run.
  Stop();
  FResults->Clear();
  const TFindQuery Query{FQuery->text().toStdString(), FMatchCase->isChecked(), FWholeWords->isChecked(),
                         FRegex->isChecked()};
  const QString Folder = FFolder->text();
  if (Folder.isEmpty()) {
    FStatus->setText(QStringLiteral("Choose a folder to search in"));
    return;
  }
  std::shared_ptr<TRun> Run;
  try {
    // A query that cannot be used throws here, before a thread exists; FRun is still null then, so
    // the panel stays ready for another start.
    Run = std::make_shared<TRun>(Query);
  } catch (const EQueryError& Error) {
    FStatus->setText(QString::fromStdString(Error.what()));
    return;
  }
  FStartedAt = QDateTime::currentMSecsSinceEpoch();
  // hardware_concurrency may give 0 when the number is not known, hence at least 1.
  TSearchOptions Options{std::max(1u, std::thread::hardware_concurrency()), FPascalOnly->isChecked()};
  Options.LineLimit = ResultLimit;
  // Run, the folder's name and the options are captured by value, and this is not captured at all,
  // so the detached thread can outlive both Start and the panel.
  std::thread([Run, Root = QFile::encodeName(Folder).toStdString(), Options] {
    const TSearchTotals Totals = SearchFolder(Root, Run->Finder, Options, Run->Stop, [&Run](TFileMatches&& File) {
      const std::lock_guard Guard(Run->Lock);
      Run->Found.push_back(std::move(File));
    });
    // Set under the lock and after the search has returned: whoever sees Done also finds every
    // match already in Found, and the totals complete.
    const std::lock_guard Guard(Run->Lock);
    Run->Totals = Totals;
    Run->Done = true;
  }).detach();
  FRun = std::move(Run);
  FFind->setText(QStringLiteral("&Stop"));
  FStatus->setText(QStringLiteral("Searching %1 ...").arg(Folder));
  FPoll->start();
}

void TFindInFiles::Stop() {
  if (!FRun) return;
  // Waits up to 50 times 5 ms, a quarter of a second, listing what arrives meanwhile. A thread
  // that takes longer is left to end by itself, and what it still finds is not shown.
  FRun->Stop = true;
  // The threads end with the file they are on: a moment, as a rule.
  for (int Waited = 0; Waited < 50 && !ListFound(); ++Waited) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Finish();
}

// Needs a run. Takes the matches found so far and tells whether the thread had finished at that
// moment; true means that nothing more will come.
bool TFindInFiles::ListFound() {
  std::vector<TFileMatches> Found;
  bool Done;
  {
    const std::lock_guard Guard(FRun->Lock);
    // Only the swap is done under the lock, so the search is not held up while rows are decoded
    // and inserted.
    Found.swap(FRun->Found);
    Done = FRun->Done;
  }
  std::vector<TResultRow> Rows;
  for (const TFileMatches& File : Found)
    for (TResultRow& Row : RowsOf(File)) Rows.push_back(std::move(Row));
  FResults->Append(std::move(Rows));
  return Done;
}

void TFindInFiles::TakeFound() {
  if (FRun && ListFound()) Finish();
}

// Lists the rest of what was found and the totals, and lets the run go.
void TFindInFiles::Finish() {
  FPoll->stop();
  // After a stop the thread may have added matches since the last look, so the list is emptied
  // once more before the run is dropped.
  const bool Done = ListFound();
  TSearchTotals Totals;
  {
    const std::lock_guard Guard(FRun->Lock);
    Totals = FRun->Totals;
  }
  FRun.reset();
  FFind->setText(QStringLiteral("&Find"));
  // Without Done the wait ran out before the totals were stored, so only the number of rows listed
  // can be told.
  if (!Done || Totals.Stopped) {
    FStatus->setText(QStringLiteral("Stopped; %1 lines listed").arg(FResults->rowCount()));
    return;
  }
  if (Totals.Limited) {
    FStatus->setText(QStringLiteral("The first %1 lines; the search ends there, so narrow the query")
                         .arg(FResults->rowCount()));
    return;
  }
  // Runs until the end was noticed, so it may include a wait for the next tick of the timer.
  const qint64 Ms = QDateTime::currentMSecsSinceEpoch() - FStartedAt;
  QString Text = QStringLiteral("%1 lines in %2 of %3 files, %4 ms")
                     .arg(Totals.Lines)
                     .arg(Totals.FilesMatched)
                     .arg(Totals.Files)
                     .arg(Ms);
  if (Totals.Binary > 0) Text += QStringLiteral("; %1 binary files passed by").arg(Totals.Binary);
  if (Totals.Failed > 0) Text += QStringLiteral("; %1 could not be read").arg(Totals.Failed);
  FStatus->setText(Text);
}

void TFindInFiles::OpenRow(int Row) {
  if (Row < 0 || Row >= FResults->rowCount() || FResults->Row(Row).Line == 0) return;
  emit OpenAt(FResults->Row(Row).Path, FResults->Row(Row).Line);
}

// Moves to the next row that can be opened, by Delta, wrapping at both ends, and opens it. Gives
// false when the list is empty or the tries, one for each row, met only error rows.
bool TFindInFiles::Step(int Delta) {
  const int Count = FResults->rowCount();
  if (Count == 0) return false;
  // With no current row the start lies just outside the list: a Delta of 1 goes from -1 to row 0,
  // and -1 goes from Count to the last row.
  int Row = FView->currentIndex().isValid() ? FView->currentIndex().row() : (Delta > 0 ? -1 : Count);
  for (int Tried = 0; Tried < Count; ++Tried) {
    // The remainder of a negative number is negative in C++, so Count is added: from row 0 of 5
    // with Delta -1 it is -1, then 4.
    Row = ((Row + Delta) % Count + Count) % Count;
    if (FResults->Row(Row).Line == 0) continue;
    FView->setCurrentIndex(FResults->index(Row));
    // Setting the current index emits neither clicked nor activated, so the row is opened here.
    OpenRow(Row);
    return true;
  }
  return false;
}
