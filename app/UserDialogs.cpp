#include "app/UserDialogs.h"

#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

#include "export/ControlChars.h"

QString QtNameFilters(const QString& Filter) {
  const QStringList Parts = Filter.split(u'|');
  QStringList Filters;
  for (qsizetype I = 0; I < Parts.size(); I += 2) {
    const QString Description = Parts[I].trimmed();
    if (I + 1 >= Parts.size()) {
      if (!Description.isEmpty()) Filters << Description;
      break;
    }
    QStringList Patterns;
    for (const QString& Pattern : Parts[I + 1].split(u';', Qt::SkipEmptyParts))
      if (!Pattern.trimmed().isEmpty()) Patterns << Pattern.trimmed();
    // "All Files (*)" already ends in its patterns as Qt reads them.
    if (Description.endsWith(QStringLiteral("(%1)").arg(Patterns.join(u' '))))
      Filters << Description;
    else
      Filters << QStringLiteral("%1 (%2)").arg(Description, Patterns.join(u' '));
  }
  return Filters.join(QStringLiteral(";;"));
}

namespace {

std::unique_ptr<QFileDialog> MakeDialog(QWidget* Parent, const TFileRequest& Request) {
  auto Dialog = std::make_unique<QFileDialog>(Parent, Request.Title, Request.Directory);
  const QString Filters = QtNameFilters(Request.Filter);
  if (!Filters.isEmpty()) Dialog->setNameFilter(Filters);
  if (!Request.FileName.isEmpty()) {
    // A proposed name with a folder opens the dialog in that folder.
    const QFileInfo Proposed(Request.FileName);
    if (Request.FileName.contains(u'/')) Dialog->setDirectory(Proposed.absolutePath());
    Dialog->selectFile(Proposed.fileName());
  }
  Dialog->setDefaultSuffix(Request.DefaultSuffix);
  return Dialog;
}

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
  Dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  return Dialog;
}

std::optional<QString> TQtDialogs::GetOpenFileName(QWidget* Parent, const TFileRequest& Request) {
  return Run(*MakeOpenDialog(Parent, Request));
}

std::optional<QString> TQtDialogs::GetSaveFileName(QWidget* Parent, const TFileRequest& Request) {
  return Run(*MakeSaveDialog(Parent, Request));
}

QString VisibleInMessage(const QString& Text) {
  return QString::fromStdString(VisibleText(Text.toStdString()));
}

std::unique_ptr<QMessageBox> TQtDialogs::MakeReplaceBox(QWidget* Parent, const QString& Title,
                                                        const QString& FileName) {
  auto Box = std::make_unique<QMessageBox>(
      QMessageBox::Warning, Title,
      QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(VisibleInMessage(FileName)),
      QMessageBox::NoButton, Parent && Parent->isVisible() ? Parent : nullptr);
  Box->setObjectName(QStringLiteral("ReplaceBox"));
  QPushButton* Replace = Box->addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
  Replace->setObjectName(QStringLiteral("Replace"));
  QPushButton* Cancel = Box->addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
  Cancel->setObjectName(QStringLiteral("Cancel"));
  Box->setDefaultButton(Cancel);
  Box->setEscapeButton(Cancel);
  return Box;
}

bool TQtDialogs::ConfirmReplace(QWidget* Parent, const QString& Title, const QString& FileName) {
  const auto Box = MakeReplaceBox(Parent, Title, FileName);
  Box->exec();
  return Box->clickedButton() && Box->clickedButton()->objectName() == QLatin1String("Replace");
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
  if (!Chosen) return std::nullopt;
  return Font;
}
