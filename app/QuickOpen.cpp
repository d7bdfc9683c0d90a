/*
 * Start gives a fresh shared record to a detached thread, which walks the folder and fills the
 * record under its lock, while a timer on the window's thread polls it every 20 ms. TakeWalk moves
 * the finished names out and drops the record, so a non-null FWalk means that names are still
 * being read; until then Refill and ChooseCurrent return at once. After that, an edit of the query
 * ranks the names again, and a chosen row is joined to the folder's path and emitted.
 */
#include "app/QuickOpen.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

#include "files/FolderWalk.h"
#include "search/NameMatch.h"

TQuickOpen::TQuickOpen(QWidget* Parent) : QFrame(Parent) {
  setObjectName(QStringLiteral("QuickOpen"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  FQuery = new QLineEdit(this);
  FQuery->setObjectName(QStringLiteral("QuickOpenQuery"));
  FQuery->setPlaceholderText(QStringLiteral("File name (letters in order: \"clsh\" finds classesh.inc)"));
  FQuery->installEventFilter(this);
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("QuickOpenList"));
  FList->setUniformItemSizes(true);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  Layout->addWidget(FQuery);
  Layout->addWidget(FList, 1);
  connect(FQuery, &QLineEdit::textChanged, this, &TQuickOpen::Refill);
  connect(FList, &QListWidget::itemClicked, this, [this] { ChooseCurrent(); });
  connect(FList, &QListWidget::itemActivated, this, [this] { ChooseCurrent(); });
  FPoll = new QTimer(this);
  FPoll->setInterval(20);
  connect(FPoll, &QTimer::timeout, this, &TQuickOpen::TakeWalk);
  hide();
}

void TQuickOpen::Start(const QString& Folder) {
  FFolder = Folder;
  FFiles.clear();
  // Clearing the query would emit textChanged and run Refill before the new walk is set up.
  FQuery->blockSignals(true);
  FQuery->clear();
  FQuery->blockSignals(false);
  // A walk still under way for an earlier box ends on its own, unheard.
  FWalk = std::make_shared<TWalk>();
  // The thread keeps its own reference to the record and its own copy of the path, and never
  // touches the widget, so it does not depend on how long the box lives.
  std::thread([Walk = FWalk, Root = QFile::encodeName(Folder).toStdString()] {
    TWalkRules Rules;
    Rules.SkipHidden = true;
    std::vector<std::string> Errors, Names;
    // hardware_concurrency() may return 0 when the number is unknown; the walk then gets one
    // thread.
    for (TFoundSource& Found : WalkFolder(Root, Rules, Errors, std::max(1u, std::thread::hardware_concurrency())))
      Names.push_back(std::move(Found.Relative));
    // Locked only after the walk is over, so the poll never waits for the disk. Done is set under
    // the same lock as the names, so a reader that sees it sees them complete.
    const std::lock_guard Guard(Walk->Lock);
    Walk->Relative = std::move(Names);
    Walk->Errors = std::move(Errors);
    Walk->Done = true;
  }).detach();
  FList->clear();
  FList->addItem(QStringLiteral("Reading %1 ...").arg(Folder));
  FList->item(0)->setFlags(Qt::NoItemFlags);
  FPoll->start();
  Place();
  show();
  raise();
  FQuery->setFocus();
}

void TQuickOpen::TakeWalk() {
  std::vector<std::string> Errors;
  {
    const std::lock_guard Guard(FWalk->Lock);
    if (!FWalk->Done) return;
    FFiles = std::move(FWalk->Relative);
    Errors = std::move(FWalk->Errors);
  }
  // Dropped after the guard's block has ended, as the mutex lives in the record, and before
  // Refill, which returns while FWalk is set.
  FWalk.reset();
  FPoll->stop();
  if (!Errors.empty()) emit Notice(QFile::decodeName(QByteArray::fromStdString(Errors.front())));
  Refill();
}

void TQuickOpen::Place() {
  const QWidget* Owner = parentWidget();
  // An owner 1000 wide gives a box 640 wide at x = 180; one 500 wide gives 480 at x = 10.
  const int Width = std::min(Owner->width() - 20, 640);
  const int Height = std::min(Owner->height() - 60, 400);
  setGeometry((Owner->width() - Width) / 2, 30, Width, Height);
}

void TQuickOpen::Refill() {
  if (FWalk) return; // the names are not there yet
  FList->clear();
  const std::string Query = FQuery->text().toStdString();
  for (const std::size_t Index : RankNames(Query, FFiles, ShownLimit))
    FList->addItem(QFile::decodeName(QByteArray::fromStdString(FFiles[Index])));
  // The best match becomes current, so Enter opens it without a move in the list.
  if (FList->count() > 0) FList->setCurrentRow(0);
}

void TQuickOpen::ChooseCurrent() {
  const QListWidgetItem* Item = FList->currentItem();
  if (!Item || FWalk) return;
  const QString Path = FFolder + u'/' + Item->text();
  hide();
  emit FileChosen(Path);
}

bool TQuickOpen::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FQuery && Event->type() == QEvent::KeyPress) {
    const auto* Key = static_cast<QKeyEvent*>(Event);
    switch (Key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: ChooseCurrent(); return true;
    case Qt::Key_Escape: hide(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // The list moves while the query keeps the keyboard.
      QCoreApplication::sendEvent(FList, Event);
      return true;
    default: break;
    }
  }
  return QFrame::eventFilter(Watched, Event);
}
