/*
 * Turns the program's questions, file requests and messages into Qt dialogs and their outcome into
 * optional or bool results, where a cancel becomes nullopt or false. A file request has its filter
 * split into pairs and rewritten in Qt's form, a Make function sets up the dialog, and Run shows
 * it and takes the chosen path. The two confirm questions take the same two steps, a Make function
 * and then Ask, so a box can be built and looked at without being shown. Nothing is kept between
 * calls.
 */
#include "app/UserDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "export/ControlChars.h"

namespace {

// HasPatterns records that a "|" followed the description, not that Patterns has entries: "All|"
// yields true with an empty list, "All" alone yields false.
struct TFilterPair {
  QString Description;
  QStringList Patterns;
  bool HasPatterns;
};

std::vector<TFilterPair> FilterPairs(const QString& Filter) {
  const QStringList Parts = Filter.split(u'|');
  std::vector<TFilterPair> Pairs;
  for (qsizetype I = 0; I < Parts.size(); I += 2) {
    TFilterPair Pair{Parts[I].trimmed(), {}, I + 1 < Parts.size()};
    if (Pair.HasPatterns)
      for (const QString& Pattern : Parts[I + 1].split(u';', Qt::SkipEmptyParts))
        if (!Pattern.trimmed().isEmpty()) Pair.Patterns << Pattern.trimmed();
    // Splitting an empty filter still gives one empty part, and so does a trailing "|". Dropping a
    // blank description without patterns keeps either from becoming an empty filter entry.
    if (Pair.HasPatterns || !Pair.Description.isEmpty()) Pairs.push_back(std::move(Pair));
  }
  return Pairs;
}

// Description less a last "(...)" that lists exactly Patterns, however
// separated: a label would show them twice.
QString WithoutOwnPatterns(const QString& Description, const QStringList& Patterns) {
  if (!Description.endsWith(u')')) return Description;
  const qsizetype Open = Description.lastIndexOf(u'(');
  if (Open < 0) return Description;
  // The length leaves out both parentheses: "X (*.a;*.b)" has Open at 2 and size 11, so 7
  // characters from 3 on are split into *.a and *.b. The comparison minds order and letter case,
  // so a list in another order stays in the label.
  const QStringList Listed = Description.mid(Open + 1, Description.size() - Open - 2)
                                 .split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts);
  return Listed == Patterns ? Description.left(Open).trimmed() : Description;
}

// MakeDialog selects the starting filter by this same text, so the filter list and the selection
// must both be built here.
QString QtFilter(const TFilterPair& Pair) {
  if (!Pair.HasPatterns) return Pair.Description;
  return QStringLiteral("%1 (%2)").arg(WithoutOwnPatterns(Pair.Description, Pair.Patterns),
                                       Pair.Patterns.join(u' '));
}

} // namespace

QString QtNameFilters(const QString& Filter) {
  QStringList Filters;
  for (const TFilterPair& Pair : FilterPairs(Filter)) Filters << QtFilter(Pair);
  return Filters.join(QStringLiteral(";;"));
}

QString FilterMatching(const QString& Filter, const QString& FileName) {
  const QString Name = QFileInfo(FileName).fileName();
  // Pairs are tried in order, so a catch-all such as "*" hides the pairs after it. The description
  // is returned as the filter spells it, the form TFileRequest::Selected is compared with.
  for (const TFilterPair& Pair : FilterPairs(Filter))
    if (Pair.HasPatterns && QDir::match(Pair.Patterns, Name)) return Pair.Description;
  return {};
}

namespace {

// Holds the settings that opening and saving share; the callers add the accept mode and file mode.
// The filters must be set before one of them can be selected.
std::unique_ptr<QFileDialog> MakeDialog(QWidget* Parent, const TFileRequest& Request) {
  auto Dialog = std::make_unique<QFileDialog>(Parent, Request.Title, Request.Directory);
  const QString Filters = QtNameFilters(Request.Filter);
  if (!Filters.isEmpty()) Dialog->setNameFilter(Filters);
  // Without a match Qt's first filter stays selected; if two pairs share the description, the
  // later one wins.
  for (const TFilterPair& Pair : FilterPairs(Request.Filter))
    if (!Request.Selected.isEmpty() && Pair.Description == Request.Selected) Dialog->selectNameFilter(QtFilter(Pair));
  if (!Request.FileName.isEmpty()) {
    // A proposed name with a folder opens the dialog in that folder.
    const QFileInfo Proposed(Request.FileName);
    // This overrides Request.Directory. A relative folder is resolved against the current
    // directory, and only the bare name then goes to selectFile.
    if (Request.FileName.contains(u'/')) Dialog->setDirectory(Proposed.absolutePath());
    Dialog->selectFile(Proposed.fileName());
  }
  Dialog->setDefaultSuffix(Request.DefaultSuffix);
  return Dialog;
}

// Both file modes in use here allow a single choice, so the first selected file is the whole
// answer.
std::optional<QString> Run(QFileDialog& Dialog) {
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Dialog.selectedFiles().constFirst();
}

} // namespace

std::unique_ptr<QFileDialog> TQtDialogs::MakeOpenDialog(QWidget* Parent,
                                                        const TFileRequest& Request) {
  auto Dialog = MakeDialog(Parent, Request);
  Dialog->setAcceptMode(QFileDialog::AcceptOpen);
  Dialog->setFileMode(QFileDialog::ExistingFile);
  return Dialog;
}

std::unique_ptr<QFileDialog> TQtDialogs::MakeSaveDialog(QWidget* Parent,
                                                        const TFileRequest& Request) {
  auto Dialog = MakeDialog(Parent, Request);
  Dialog->setAcceptMode(QFileDialog::AcceptSave);
  Dialog->setFileMode(QFileDialog::AnyFile);
  // Qt would otherwise ask about an existing file itself; the interface promises no such question
  // here and has ConfirmReplace for it.
  Dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  return Dialog;
}

std::optional<QString> TQtDialogs::GetOpenFileName(QWidget* Parent, const TFileRequest& Request) {
  // The temporary dialog lives until the end of this full expression, so it outlasts Run and is
  // destroyed once the path has been returned.
  return Run(*MakeOpenDialog(Parent, Request));
}

std::optional<QString> TQtDialogs::GetSaveFileName(QWidget* Parent, const TFileRequest& Request) {
  return Run(*MakeSaveDialog(Parent, Request));
}

QString VisibleInMessage(const QString& Text) {
  return QString::fromStdString(VisibleText(Text.toStdString()));
}

namespace {

// A question with one button that goes ahead (named Yes) and Cancel, the
// default and the escape, so that Enter pressed in haste does nothing.
std::unique_ptr<QMessageBox> MakeQuestion(QWidget* Parent, QMessageBox::Icon Icon, const QString& Title,
                                          const QString& Text, const char* BoxName, const QString& Yes,
                                          const char* YesName) {
  auto Box = std::make_unique<QMessageBox>(Icon, Title, Text, QMessageBox::NoButton,
                                           Parent && Parent->isVisible() ? Parent : nullptr);
  Box->setObjectName(QString::fromLatin1(BoxName));
  // Ask recognises the button by this object name, so the label and its "&" can change without
  // affecting the answer.
  Box->addButton(Yes, QMessageBox::AcceptRole)->setObjectName(QString::fromLatin1(YesName));
  QPushButton* Cancel = Box->addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
  Cancel->setObjectName(QStringLiteral("Cancel"));
  Box->setDefaultButton(Cancel);
  Box->setEscapeButton(Cancel);
  return Box;
}

// YesName must be the name the box was built with. Escape and the close box count as Cancel, so
// they give false, as does a box without a clicked button.
bool Ask(QMessageBox& Box, const char* YesName) {
  Box.exec();
  return Box.clickedButton() && Box.clickedButton()->objectName() == QLatin1String(YesName);
}

} // namespace

std::unique_ptr<QMessageBox> TQtDialogs::MakeReplaceBox(QWidget* Parent, const QString& Title,
                                                        const QString& FileName) {
  return MakeQuestion(Parent, QMessageBox::Warning, Title,
                      QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(VisibleInMessage(FileName)),
                      "ReplaceBox", QStringLiteral("&Replace"), "Replace");
}

bool TQtDialogs::ConfirmReplace(QWidget* Parent, const QString& Title, const QString& FileName) {
  return Ask(*MakeReplaceBox(Parent, Title, FileName), "Replace");
}

std::unique_ptr<QMessageBox> TQtDialogs::MakeBinaryBox(QWidget* Parent, const QString& Title,
                                                       const QString& FileName) {
  return MakeQuestion(
      Parent, QMessageBox::Question, Title,
      QStringLiteral("\"%1\" looks like a binary file, not source text.\nDo you want to open it anyway?")
          .arg(VisibleInMessage(FileName)),
      "BinaryBox", QStringLiteral("&Open Anyway"), "OpenAnyway");
}

bool TQtDialogs::ConfirmBinary(QWidget* Parent, const QString& Title, const QString& FileName) {
  return Ask(*MakeBinaryBox(Parent, Title, FileName), "OpenAnyway");
}

void TQtDialogs::ShowMessage(QWidget* Parent, TMsgIcon Icon, const QString& Title,
                             const QString& Text) {
  // A window not shown yet (an error while starting) would place the box
  // over where it is going to be; centred on the screen reads better.
  if (Parent && !Parent->isVisible()) Parent = nullptr;
  switch (Icon) {
  case TMsgIcon::Information: QMessageBox::information(Parent, Title, Text); break;
  case TMsgIcon::Warning: QMessageBox::warning(Parent, Title, Text); break;
  case TMsgIcon::Critical: QMessageBox::critical(Parent, Title, Text); break;
  }
}

std::unique_ptr<QInputDialog> TQtDialogs::MakeLineDialog(QWidget* Parent, int Current, int LineCount) {
  auto Dialog = std::make_unique<QInputDialog>(Parent);
  Dialog->setWindowTitle(QStringLiteral("Go to Line"));
  Dialog->setInputMode(QInputDialog::IntInput);
  Dialog->setLabelText(QStringLiteral("&Line number (1 - %1):").arg(LineCount));
  Dialog->setIntRange(1, std::max(1, LineCount));
  // std::clamp needs its lower bound not above the upper one, so a LineCount of 0 is raised to 1
  // here as in the range. With 120 lines, a Current of 0 starts at 1 and 500 starts at 120.
  Dialog->setIntValue(std::clamp(Current, 1, std::max(1, LineCount)));
  return Dialog;
}

std::optional<int> TQtDialogs::GetLineNumber(QWidget* Parent, int Current, int LineCount) {
  const auto Dialog = MakeLineDialog(Parent, Current, LineCount);
  if (Dialog->exec() != QDialog::Accepted) return std::nullopt;
  return Dialog->intValue();
}

std::optional<QFont> TQtDialogs::GetFont(QWidget* Parent, const QFont& Current) {
  bool Chosen = false;
  const QFont Font = QFontDialog::getFont(&Chosen, Current, Parent, QStringLiteral("Font"),
                                          QFontDialog::MonospacedFonts);
  // getFont returns a font even when cancelled, so only the flag tells a choice from a cancel.
  if (!Chosen) return std::nullopt;
  return Font;
}

std::optional<QString> TQtDialogs::GetFolder(QWidget* Parent, const QString& Title, const QString& Directory) {
  const QString Folder = QFileDialog::getExistingDirectory(Parent, Title, Directory);
  // Qt reports a cancelled folder dialog as an empty string.
  if (Folder.isEmpty()) return std::nullopt;
  return Folder;
}
