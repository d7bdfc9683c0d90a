#pragma once
// Every question the program asks the user goes through TUserDialogs: the
// open and save file dialogs and the message boxes. The window is given one
// at construction; the program runs on TQtDialogs, the tests on a scripted
// implementation that answers without a person.

#include <QString>
#include <memory>
#include <optional>
#include <string_view>

class QFileDialog;
class QFont;
class QInputDialog;
class QMessageBox;
class QWidget;

enum class TMsgIcon { Information, Warning, Critical };

struct TFileRequest {
  QString Title;
  QString Filter;        // the program's own form, "description|patterns|..."
  QString Directory;     // folder to start in; empty leaves the dialog's choice
  QString FileName;      // proposed name (may carry a folder part)
  QString DefaultSuffix; // appended to a typed name without one; no dot
  QString Selected;      // the description of the filter to start with; empty: the first
};

class TUserDialogs {
public:
  virtual ~TUserDialogs() = default;
  // One existing file; nullopt when cancelled.
  virtual std::optional<QString> GetOpenFileName(QWidget* Parent, const TFileRequest& Request) = 0;
  // A file in an existing folder, never asking before an existing file is
  // replaced; nullopt when cancelled.
  virtual std::optional<QString> GetSaveFileName(QWidget* Parent, const TFileRequest& Request) = 0;
  // A box with an OK button.
  virtual void ShowMessage(QWidget* Parent, TMsgIcon Icon, const QString& Title,
                           const QString& Text) = 0;
  // A line number from 1 to LineCount, starting at Current; nullopt when
  // cancelled.
  virtual std::optional<int> GetLineNumber(QWidget* Parent, int Current, int LineCount) = 0;
  // A monospaced font, starting from Current; nullopt when cancelled.
  virtual std::optional<QFont> GetFont(QWidget* Parent, const QFont& Current) = 0;
  // An existing folder, starting in Directory; nullopt when cancelled.
  virtual std::optional<QString> GetFolder(QWidget* Parent, const QString& Title, const QString& Directory) = 0;
  // Asks whether the existing file FileName is to be replaced: true for
  // Replace, false for Cancel (also Escape and the close box).
  virtual bool ConfirmReplace(QWidget* Parent, const QString& Title, const QString& FileName) = 0;
  // FileName looks like a binary file, not text: true to show it anyway,
  // false for Cancel (also Escape and the close box).
  virtual bool ConfirmBinary(QWidget* Parent, const QString& Title, const QString& FileName) = 0;
};

// The real dialogs: QFileDialog and QMessageBox.
class TQtDialogs : public TUserDialogs {
public:
  std::optional<QString> GetOpenFileName(QWidget* Parent, const TFileRequest& Request) override;
  std::optional<QString> GetSaveFileName(QWidget* Parent, const TFileRequest& Request) override;
  void ShowMessage(QWidget* Parent, TMsgIcon Icon, const QString& Title,
                   const QString& Text) override;
  std::optional<int> GetLineNumber(QWidget* Parent, int Current, int LineCount) override;
  std::optional<QFont> GetFont(QWidget* Parent, const QFont& Current) override;
  std::optional<QString> GetFolder(QWidget* Parent, const QString& Title, const QString& Directory) override;
  bool ConfirmReplace(QWidget* Parent, const QString& Title, const QString& FileName) override;
  bool ConfirmBinary(QWidget* Parent, const QString& Title, const QString& FileName) override;

  // The replace question as it is shown: "&Replace" and "&Cancel", Cancel
  // the default, so that Enter pressed in haste destroys nothing.
  static std::unique_ptr<QMessageBox> MakeReplaceBox(QWidget* Parent, const QString& Title,
                                                     const QString& FileName);
  // The binary question: "&Open Anyway" and "&Cancel", Cancel the default.
  static std::unique_ptr<QMessageBox> MakeBinaryBox(QWidget* Parent, const QString& Title,
                                                    const QString& FileName);
  // The dialogs as they are shown, for a look at their settings.
  static std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* Parent, const TFileRequest& Request);
  static std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* Parent, const TFileRequest& Request);
  static std::unique_ptr<QInputDialog> MakeLineDialog(QWidget* Parent, int Current, int LineCount);
};

// A file name (or any text from outside) as a message box shows it: its
// control characters in the caret form of VisibleText (export/ControlChars.h),
// so that a line break or a carriage return in a name cannot fake lines of
// the message.
QString VisibleInMessage(const QString& Text);

// "Delphi Files|*.pas;*.dpr" becomes "Delphi Files (*.pas *.dpr)": Qt reads
// the patterns from the last parentheses, separated by blanks, and shows
// them. A description that ends in its patterns already, in any spelling
// ("Delphi Files (*.pas;*.dpr)", "All Files (*)"), has them once, in Qt's.
// Pairs are joined by ";;"; a lone description without patterns is kept as
// it is.
QString QtNameFilters(const QString& Filter);
// The description of the first pair of Filter (the program's form) whose
// patterns match FileName's name, in any letter case; empty when none does.
QString FilterMatching(const QString& Filter, const QString& FileName);
