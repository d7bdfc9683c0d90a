// The main window's reading commands: selecting and copying, the find bar,
// going to a line, zoom and font, the line numbers, the view's context menu
// and the status bar's permanent fields.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "app/BusyCursor.h"
#include "app/FindBar.h"
#include "app/MainForm.h"
#include "app/SetupKeys.h"
#include "app/UserDialogs.h"
#include "styles/IniFile.h"
#include "styles/TokenStyles.h"
#include "view/DisplayLines.h"
#include "view/LineColumns.h"
#include "view/SelectionCopy.h"

namespace {

const char* const DefaultFontName = "Courier New";

QFont ViewFont(const QString& Family, int Points) {
  QFont Font(Family, Points);
  Font.setStyleHint(QFont::TypeWriter);
  return Font;
}

} // namespace

void TMainForm::createEditActions() {
  auto Make = [this](const char* Name, const QString& Text, QList<QKeySequence> Keys) {
    auto* Action = new QAction(Text, this);
    Action->setObjectName(QString::fromLatin1(Name));
    Action->setShortcuts(Keys);
    return Action;
  };
  Copy1 = Make("Copy1", QStringLiteral("&Copy"),
               {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
  Copy1->setEnabled(false);
  Connect(Copy1, &TMainForm::Copy1Click);
  SelectAll1 = Make("SelectAll1", QStringLiteral("Select &All"), {QKeySequence(Qt::CTRL | Qt::Key_A)});
  Connect(SelectAll1, &TMainForm::SelectAll1Click);
  Find1 = Make("Find1", QStringLiteral("&Find..."), {QKeySequence(Qt::CTRL | Qt::Key_F)});
  Connect(Find1, &TMainForm::Find1Click);
  FindNext1 = Make("FindNext1", QStringLiteral("Find &Next"), {QKeySequence(Qt::Key_F3)});
  Connect(FindNext1, &TMainForm::FindNext1Click);
  FindPrevious1 = Make("FindPrevious1", QStringLiteral("Find &Previous"),
                       {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
  Connect(FindPrevious1, &TMainForm::FindPrevious1Click);
  GoToLine1 = Make("GoToLine1", QStringLiteral("&Go to Line..."), {QKeySequence(Qt::CTRL | Qt::Key_G)});
  Connect(GoToLine1, &TMainForm::GoToLine1Click);

  ZoomIn1 = Make("ZoomIn1", QStringLiteral("Zoom &In"),
                 {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  Connect(ZoomIn1, &TMainForm::ZoomIn1Click);
  ZoomOut1 = Make("ZoomOut1", QStringLiteral("Zoom &Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  Connect(ZoomOut1, &TMainForm::ZoomOut1Click);
  NormalSize1 = Make("NormalSize1", QStringLiteral("&Normal Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
  Connect(NormalSize1, &TMainForm::NormalSize1Click);
  Font1 = Make("Font1", QStringLiteral("&Font..."), {});
  Connect(Font1, &TMainForm::Font1Click);
  LineNumbers1 = Make("LineNumbers1", QStringLiteral("&Line Numbers"), {});
  LineNumbers1->setCheckable(true);
  LineNumbers1->setChecked(true);
  Connect(LineNumbers1, &TMainForm::LineNumbers1Click);
}

void TMainForm::createEditMenus() {
  Edit1 = new QMenu(QStringLiteral("&Edit"), this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->addAction(Copy1);
  Edit1->addAction(SelectAll1);
  Edit1->addSeparator();
  Edit1->addAction(Find1);
  Edit1->addAction(FindNext1);
  Edit1->addAction(FindPrevious1);
  Edit1->addSeparator();
  Edit1->addAction(GoToLine1);

  View1 = new QMenu(QStringLiteral("&View"), this);
  View1->setObjectName(QStringLiteral("View1"));
  View1->addAction(ZoomIn1);
  View1->addAction(ZoomOut1);
  View1->addAction(NormalSize1);
  View1->addSeparator();
  View1->addAction(Font1);
  View1->addAction(LineNumbers1);

  // Between File and Help.
  menuBar()->insertMenu(Help1->menuAction(), Edit1);
  menuBar()->insertMenu(Help1->menuAction(), View1);

  ViewPopup1 = new QMenu(this);
  ViewPopup1->setObjectName(QStringLiteral("ViewPopup1"));
  ViewPopup1->addAction(Copy1);
  ViewPopup1->addAction(SelectAll1);
  ViewPopup1->addSeparator();
  ViewPopup1->addAction(Find1);
  ViewPopup1->addAction(GoToLine1);
}

void TMainForm::createViewExtras() {
  // The find bar sits below the view, inside the central area.
  takeCentralWidget();
  auto* Area = new QWidget(this);
  Area->setObjectName(QStringLiteral("ViewArea"));
  auto* Layout = new QVBoxLayout(Area);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(FView, 1);
  FFindBar = new TFindBar(*FView, Area);
  Layout->addWidget(FFindBar);
  setCentralWidget(Area);
  FView->setFocus();

  FView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { ViewPopup1->popup(FView->mapToGlobal(At)); });
  connect(FView, &TColorLines::SelectionChanged, this, [this] {
    Copy1->setEnabled(FView->HasSelection());
    UpdateStatusFields();
  });
  connect(FView, &TBaseDisplayLines::Scrolled, this, [this] { UpdateStatusFields(); });
  connect(FView, &TColorLines::ZoomRequested, this, [this](int Steps) { ZoomBy(Steps); });
  connect(FFindBar, &TFindBar::Notice, this, [this](const QString& Text) { FStatusText->setText(Text); });
}

void TMainForm::createStatusFields() {
  const auto Make = [this](const char* Name) {
    auto* Field = new QLabel(statusBar());
    Field->setObjectName(QString::fromLatin1(Name));
    Field->setFont(statusBar()->font());
    statusBar()->addPermanentWidget(Field);
    return Field;
  };
  FPositionField = Make("PositionField");
  FLinesField = Make("LinesField");
  FEncodingField = Make("EncodingField");
  FSizeField = Make("SizeField");
}

void TMainForm::readViewSettings(const TIniSnapshot& Ini) {
  const QString Family = QString::fromStdString(Ini.ReadString(SectionSetup, KeyFontName, DefaultFontName));
  const int Points = std::clamp(Ini.ReadInteger(SectionSetup, KeyFontSize, NormalFontSize),
                                MinFontSize, MaxFontSize);
  FView->ApplyFont(ViewFont(Family.isEmpty() ? QString::fromLatin1(DefaultFontName) : Family, Points));
  const bool Numbers = Ini.ReadBool(SectionSetup, KeyLineNumbers, true);
  FView->SetShowLineNums(Numbers);
  LineNumbers1->setChecked(Numbers);
}

void TMainForm::writeViewSetting(const char* Key, const std::string& Value) {
  // Written at once: the window's own settings at exit are skipped for a
  // maximized window, and these should not be.
  TIniFile Ini(SettingsFile(), /*MakeFolder=*/true);
  Ini.WriteString(SectionSetup, Key, Value);
}

void TMainForm::ApplyViewFont(const QFont& Font) {
  FView->ApplyFont(Font);
  writeViewSetting(KeyFontName, Font.family().toStdString());
  writeViewSetting(KeyFontSize, std::to_string(Font.pointSize()));
}

void TMainForm::ZoomBy(int Steps) {
  const int Points = std::clamp(FView->font().pointSize() + Steps, MinFontSize, MaxFontSize);
  if (Points == FView->font().pointSize()) return;
  QFont Font = FView->font();
  Font.setPointSize(Points);
  ApplyViewFont(Font);
}

void TMainForm::ZoomIn1Click() { ZoomBy(1); }
void TMainForm::ZoomOut1Click() { ZoomBy(-1); }

void TMainForm::NormalSize1Click() {
  QFont Font = FView->font();
  Font.setPointSize(NormalFontSize);
  ApplyViewFont(Font);
}

void TMainForm::Font1Click() {
  const std::optional<QFont> Chosen = FDialogs.GetFont(this, FView->font());
  if (!Chosen) return;
  QFont Font = ViewFont(Chosen->family(), std::clamp(Chosen->pointSize(), MinFontSize, MaxFontSize));
  ApplyViewFont(Font);
}

void TMainForm::LineNumbers1Click() {
  const bool Numbers = LineNumbers1->isChecked();
  FView->SetShowLineNums(Numbers);
  // The text area's width changed: the bars follow.
  FView->ApplyFont(FView->font());
  writeViewSetting(KeyLineNumbers, Numbers ? "1" : "0");
}

void TMainForm::Copy1Click() {
  if (!FView->HasSelection()) return;
  TBusyCursor Busy;
  // The view shows the document's lines as they are, so its positions are
  // the document's.
  TSelection Selection{FDocument, FView->SelStart(), FView->SelEnd(), FView->IsUtf8()};
  QApplication::clipboard()->setMimeData(
      SelectionMimeData(std::move(Selection), FView->font().family(), TokenStyles).release(),
      QClipboard::Clipboard);
}

void TMainForm::SelectAll1Click() { FView->SelectAll(); }

void TMainForm::Find1Click() { FFindBar->Open(); }
void TMainForm::FindNext1Click() { FFindBar->FindNext(); }
void TMainForm::FindPrevious1Click() { FFindBar->FindPrevious(); }

void TMainForm::GoToLine1Click() {
  const int Count = FView->GetLineCount();
  if (Count == 0) return;
  const std::optional<int> Line = FDialogs.GetLineNumber(this, FView->TopLine() + 1, Count);
  if (!Line) return;
  const int Index = std::clamp(*Line, 1, Count) - 1;
  FView->ScrollLineToThird(Index);
  FView->SelectLine(Index);
  FView->setFocus();
}

void TMainForm::UpdateStatusFields() {
  const int Count = FView->GetLineCount();
  if (Count == 0 || FCurrentFile.empty()) {
    FPositionField->clear();
    return;
  }
  // The selection's moving end, else the top line.
  const TTextPos Pos = FView->HasSelection() ? FView->SelCaret() : TTextPos{FView->TopLine(), 0};
  const std::int64_t Column = ColumnAfter(FView->LineText(Pos.Line).substr(0, Pos.Byte), FView->IsUtf8());
  FPositionField->setText(QStringLiteral("Ln %1, Col %2").arg(Pos.Line + 1).arg(Column + 1));
}

void TMainForm::UpdateDocumentFields() {
  if (FCurrentFile.empty()) {
    FLinesField->clear();
    FEncodingField->clear();
    FSizeField->clear();
  } else {
    const qsizetype Lines = static_cast<qsizetype>(FDocument.LineCount());
    FLinesField->setText(Lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(Lines));
    FEncodingField->setText(EncodingLabel());
    FSizeField->setText(FFileSize < 0 ? QString()
                                      : QLocale::c().formattedDataSize(FFileSize, 1, QLocale::DataSizeTraditionalFormat));
  }
  Copy1->setEnabled(FView->HasSelection());
  FFindBar->DocumentChanged();
  UpdateStatusFields();
}
