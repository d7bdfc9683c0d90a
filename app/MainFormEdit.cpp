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
#include "app/DocumentTab.h"
#include "app/FileWatch.h"
#include "app/FindBar.h"
#include "app/MainForm.h"
#include "app/SetupKeys.h"
#include "app/UserDialogs.h"
#include "styles/IniFile.h"
#include "styles/TokenStyles.h"
#include "view/SourceView.h"
#include "view/LineColumns.h"
#include "view/SelectionCopy.h"

namespace {

// Stands in when the settings name no font family or an empty one; readViewSettings is its one
// user.
const char* const DefaultFontName = "Courier New";

// Builds a view font from a family and a size alone, so bold, italic or other traits of a font
// chosen in the dialog are dropped. The TypeWriter hint steers Qt's font matching to a fixed-pitch
// face when the family isn't installed.
QFont ViewFont(const QString& Family, int Points) {
  QFont Font(Family, Points);
  Font.setStyleHint(QFont::TypeWriter);
  return Font;
}

} // namespace

// Has to run before createEditMenus, which puts these actions into the menus, and before
// readViewSettings, which sets the two check marks.
void TMainForm::createEditActions() {
  // The window is the parent and so owns the actions. An empty key list leaves an action without a
  // shortcut.
  auto Make = [this](const char* Name, const QString& Text, QList<QKeySequence> Keys) {
    auto* Action = new QAction(Text, this);
    Action->setObjectName(QString::fromLatin1(Name));
    Action->setShortcuts(Keys);
    return Action;
  };
  CopyAction = Make("Copy1", QStringLiteral("&Copy"),
               {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
  // Nothing is selected at the start; later UpdateDocumentFields sets this from the current tab's
  // selection.
  CopyAction->setEnabled(false);
  Connect(CopyAction, &TMainForm::OnCopy);
  SelectAllAction = Make("SelectAll1", QStringLiteral("Select &All"), {QKeySequence(Qt::CTRL | Qt::Key_A)});
  Connect(SelectAllAction, &TMainForm::OnSelectAll);
  FindAction = Make("Find1", QStringLiteral("&Find..."), {QKeySequence(Qt::CTRL | Qt::Key_F)});
  Connect(FindAction, &TMainForm::OnFind);
  FindNextAction = Make("FindNext1", QStringLiteral("Find &Next"), {QKeySequence(Qt::Key_F3)});
  Connect(FindNextAction, &TMainForm::OnFindNext);
  FindPreviousAction = Make("FindPrevious1", QStringLiteral("Find &Previous"),
                       {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
  Connect(FindPreviousAction, &TMainForm::OnFindPrevious);
  GoToLineAction = Make("GoToLine1", QStringLiteral("&Go to Line..."), {QKeySequence(Qt::CTRL | Qt::Key_G)});
  Connect(GoToLineAction, &TMainForm::OnGoToLine);

  // Ctrl+= is accepted as well because on many keyboards plus is the shifted form of that key.
  ZoomInAction = Make("ZoomIn1", QStringLiteral("Zoom &In"),
                 {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  Connect(ZoomInAction, &TMainForm::OnZoomIn);
  ZoomOutAction = Make("ZoomOut1", QStringLiteral("Zoom &Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  Connect(ZoomOutAction, &TMainForm::OnZoomOut);
  NormalSizeAction = Make("NormalSize1", QStringLiteral("&Normal Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
  Connect(NormalSizeAction, &TMainForm::OnNormalSize);
  FontAction = Make("Font1", QStringLiteral("&Font..."), {});
  Connect(FontAction, &TMainForm::OnFont);
  LineNumbersAction = Make("LineNumbers1", QStringLiteral("&Line Numbers"), {});
  // Starts checked to agree with the initial value of FShowLineNums, until the settings are read.
  LineNumbersAction->setCheckable(true);
  LineNumbersAction->setChecked(true);
  Connect(LineNumbersAction, &TMainForm::OnLineNumbers);
  HiddenMarksAction = Make("HiddenMarks1", QStringLiteral("Mark &Hidden Characters"), {});
  HiddenMarksAction->setCheckable(true);
  HiddenMarksAction->setChecked(true);
  HiddenMarksAction->setToolTip(QStringLiteral("Show bidirectional controls and invisible characters as marks such as <U+202E>"));
  Connect(HiddenMarksAction, &TMainForm::OnHiddenMarks);
}

// Needs the edit actions and HelpMenu to exist. The popup takes the same action objects as the
// menus, so a change of enabled state or shortcut shows in both without extra code.
void TMainForm::createEditMenus() {
  EditMenu = new QMenu(QStringLiteral("&Edit"), this);
  EditMenu->setObjectName(QStringLiteral("Edit1"));
  EditMenu->addAction(CopyAction);
  EditMenu->addAction(SelectAllAction);
  EditMenu->addSeparator();
  EditMenu->addAction(FindAction);
  EditMenu->addAction(FindNextAction);
  EditMenu->addAction(FindPreviousAction);
  EditMenu->addSeparator();
  EditMenu->addAction(GoToLineAction);

  ViewMenu = new QMenu(QStringLiteral("&View"), this);
  ViewMenu->setObjectName(QStringLiteral("View1"));
  ViewMenu->addAction(ZoomInAction);
  ViewMenu->addAction(ZoomOutAction);
  ViewMenu->addAction(NormalSizeAction);
  ViewMenu->addSeparator();
  ViewMenu->addAction(FontAction);
  ViewMenu->addAction(LineNumbersAction);
  ViewMenu->addAction(HiddenMarksAction);

  // Between File and Help.
  menuBar()->insertMenu(HelpMenu->menuAction(), EditMenu);
  // Both menus are inserted directly before Help, so the one inserted second, View, ends up to the
  // right of Edit.
  menuBar()->insertMenu(HelpMenu->menuAction(), ViewMenu);

  ViewPopupMenu = new QMenu(this);
  ViewPopupMenu->setObjectName(QStringLiteral("ViewPopup1"));
  ViewPopupMenu->addAction(CopyAction);
  ViewPopupMenu->addAction(SelectAllAction);
  ViewPopupMenu->addSeparator();
  ViewPopupMenu->addAction(FindAction);
  ViewPopupMenu->addAction(GoToLineAction);
}

// Permanent widgets sit at the right of the status bar and are not covered by temporary messages.
// They appear in the order made here: position, lines, encoding, size.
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

// Fills the fields that new tabs take their look from, then brings the check marks, the tabs
// already made and the file watch into line with them. The actions and FWatch must exist by then.
void TMainForm::readViewSettings(const TIniSnapshot& Ini) {
  const QString Family = QString::fromStdString(Ini.ReadString(SectionSetup, KeyFontName, DefaultFontName));
  // A size out of range is pulled to the nearest limit: a stored 200 becomes 72, a stored 2
  // becomes 6.
  const int Points = std::clamp(Ini.ReadInteger(SectionSetup, KeyFontSize, NormalFontSize),
                                MinFontSize, MaxFontSize);
  FViewFont = ViewFont(Family.isEmpty() ? QString::fromLatin1(DefaultFontName) : Family, Points);
  FShowLineNums = Ini.ReadBool(SectionSetup, KeyLineNumbers, true);
  LineNumbersAction->setChecked(FShowLineNums);
  FShowHiddenMarks = Ini.ReadBool(SectionSetup, KeyHiddenMarks, true);
  HiddenMarksAction->setChecked(FShowHiddenMarks);
  for (int I = 0; I < TabCount(); ++I) {
    Tab(I)->View()->SetShowLineNums(FShowLineNums);
    Tab(I)->View()->SetShowHiddenMarks(FShowHiddenMarks);
    Tab(I)->View()->ApplyFont(FViewFont);
  }
  const bool Watch = Ini.ReadBool(SectionSetup, KeyWatchFiles, true);
  WatchFilesAction->setChecked(Watch);
  FWatch->SetEnabled(Watch);
}

void TMainForm::writeViewSetting(const char* Key, const std::string& Value) {
  // Written at once: the window's own settings at exit are skipped for a
  // maximized window, and these should not be.
  TIniFile Ini(SettingsFile(), /*MakeFolder=*/true);
  Ini.WriteString(SectionSetup, Key, Value);
}

// Font needs a size in points: one set in pixels reports -1, and that would be stored. The tabs
// change before the settings are written, so if writing throws, the new font still holds for this
// run.
void TMainForm::ApplyViewFont(const QFont& Font) {
  // One font for every tab, each keeping its place.
  FViewFont = Font;
  for (int I = 0; I < TabCount(); ++I) Tab(I)->View()->ApplyFont(Font);
  writeViewSetting(KeyFontName, Font.family().toStdString());
  writeViewSetting(KeyFontSize, std::to_string(Font.pointSize()));
}

void TMainForm::ZoomBy(int Steps) {
  const int Points = std::clamp(FViewFont.pointSize() + Steps, MinFontSize, MaxFontSize);
  // At a limit the clamp gives back the current size, for example 72 + 1 becomes 72, and neither
  // the tabs nor the settings file are touched.
  if (Points == FViewFont.pointSize()) return;
  QFont Font = FViewFont;
  Font.setPointSize(Points);
  ApplyViewFont(Font);
}

void TMainForm::OnZoomIn() { ZoomBy(1); }
void TMainForm::OnZoomOut() { ZoomBy(-1); }

// Resets the size and keeps the chosen family.
void TMainForm::OnNormalSize() {
  QFont Font = FViewFont;
  Font.setPointSize(NormalFontSize);
  ApplyViewFont(Font);
}

void TMainForm::OnFont() {
  const std::optional<QFont> Chosen = FDialogs.GetFont(this, FViewFont);
  if (!Chosen) return;
  // The dialog may return any size, and a font sized in pixels reports -1 points; the clamp turns
  // that into 6.
  QFont Font = ViewFont(Chosen->family(), std::clamp(Chosen->pointSize(), MinFontSize, MaxFontSize));
  ApplyViewFont(Font);
}

void TMainForm::OnLineNumbers() {
  // Qt has already flipped the check mark when the handler runs, so this is the new state. The
  // field keeps it for tabs made later.
  const bool Numbers = LineNumbersAction->isChecked();
  FShowLineNums = Numbers;
  for (int I = 0; I < TabCount(); ++I) {
    TSourceView* V = Tab(I)->View();
    V->SetShowLineNums(Numbers);
    // The text area's width changed: the bars follow.
    V->ApplyFont(V->font());
  }
  writeViewSetting(KeyLineNumbers, Numbers ? "1" : "0");
}

void TMainForm::OnHiddenMarks() {
  FShowHiddenMarks = HiddenMarksAction->isChecked();
  for (int I = 0; I < TabCount(); ++I) Tab(I)->View()->SetShowHiddenMarks(FShowHiddenMarks);
  writeViewSetting(KeyHiddenMarks, FShowHiddenMarks ? "1" : "0");
}

void TMainForm::OnCopy() {
  TSourceView* V = View();
  // Without a selection the clipboard keeps what it holds.
  if (!V->HasSelection()) return;
  TBusyCursor Busy;
  // The view shows the document's lines as they are, so its positions are
  // the document's.
  const TSourceText& Doc = Document();
  TSelection Selection{Doc, V->SelStart(), V->SelEnd(), V->IsUtf8()};
  // The whole document goes with its final line break, as it is on disk.
  const int Last = V->GetLineCount() - 1;
  Selection.FinalBreak = Selection.Start == TTextPos{} &&
                         Selection.End == TTextPos{Last, static_cast<std::uint32_t>(V->LineText(Last).size())} &&
                         Doc.Size() > Doc.LinesEnd();
  // The clipboard takes ownership of the data object, hence release().
  QApplication::clipboard()->setMimeData(
      SelectionMimeData(std::move(Selection), V->font().family(), TokenStyles).release(),
      QClipboard::Clipboard);
}

void TMainForm::HandOverClipboard() {
  QClipboard* Clipboard = QApplication::clipboard();
  // If another program has copied something since, its contents are left alone.
  if (!Clipboard || !Clipboard->ownsClipboard()) return;
  // As the program ends, Qt waits for a clipboard manager to take every form
  // it offers, and the styled ones of a large selection are made only when
  // asked for: the manager is given the plain text alone, made now, and a
  // selection too large to hand over in a moment is dropped instead.
  const QMimeData* Data = Clipboard->mimeData(QClipboard::Clipboard);
  // Text is a copy of its own, which matters because clear and setText below replace the
  // clipboard's data object and leave Data dangling. The limit of 8 << 20 is 8,388,608 UTF-16
  // units; a text of exactly that length is still handed over.
  const QString Text = Data ? Data->text() : QString();
  if (Text.isEmpty() || Text.size() > MaxHandOverChars)
    Clipboard->clear(QClipboard::Clipboard);
  else
    Clipboard->setText(Text, QClipboard::Clipboard);
}

void TMainForm::OnSelectAll() { View()->SelectAll(); }

void TMainForm::OnFind() { FindBar()->Open(); }
void TMainForm::OnFindNext() { FindBar()->FindNext(); }
void TMainForm::OnFindPrevious() { FindBar()->FindPrevious(); }

// The dialog is offered the first visible line as its starting value and the line count as its
// limit. TopLine counts from 0 and the dialog from 1, so a view at the very top offers 1. ShowLine
// takes the number counted from 1.
void TMainForm::OnGoToLine() {
  TSourceView* V = View();
  const int Count = V->GetLineCount();
  if (Count == 0) return;
  const std::optional<int> Line = FDialogs.GetLineNumber(this, V->TopLine() + 1, Count);
  if (!Line) return;
  ShowLine(*V, *Line);
}

// Shows the caret's place counted from 1, or nothing when the view has no lines or the tab no
// file.
void TMainForm::UpdateStatusFields() {
  const TSourceView* V = View();
  const int Count = V->GetLineCount();
  if (Count == 0 || CurrentFile().empty()) {
    FPositionField->clear();
    return;
  }
  // The caret: the selection's moving end, or where the last click or
  // Home / End put it.
  const TTextPos Pos = V->SelCaret();
  // Pos.Byte is a byte offset, not a column, so the text before the caret is measured by the
  // view's layout. With the caret after "abc" on the first line, byte 3 gives column 3, shown as
  // "Ln 1, Col 4". The offset must not exceed the line's length, or substr throws.
  const std::int64_t Column = ColumnAfter(V->LineText(Pos.Line).substr(0, Pos.Byte), V->Layout());
  FPositionField->setText(QStringLiteral("Ln %1, Col %2").arg(Pos.Line + 1).arg(Column + 1));
}

// Brings everything that depends on the current tab up to date, working from the tab's present
// state, so it can be called repeatedly. It ends with UpdateStatusFields, so a caller need not
// call that as well.
void TMainForm::UpdateDocumentFields() {
  const TDocumentTab* T = CurrentTab();
  if (!T->HasFile()) {
    FLinesField->clear();
    FEncodingField->clear();
    FSizeField->clear();
  } else {
    const qsizetype Lines = static_cast<qsizetype>(T->Document().LineCount());
    FLinesField->setText(Lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(Lines));
    FEncodingField->setText(T->EncodingLabel());
    // The C locale keeps the decimal point the same on every system. The traditional format
    // divides by 1024, so 1536 bytes read "1.5 kB".
    FSizeField->setText(
        QLocale::c().formattedDataSize(T->FileSize(), 1, QLocale::DataSizeTraditionalFormat));
  }
  // An encoding choice is kept per file, so without a file there is nothing to attach it to.
  EncodingMenu->setEnabled(T->HasFile());
  CopyAction->setEnabled(T->View()->HasSelection());
  ShowDocumentNotice();
  SyncNavigator();
  UpdateStatusFields();
}
