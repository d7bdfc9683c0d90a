#pragma once
// The color preferences dialog: edits a private copy of the eight token
// styles, previewing them on a fixed Delphi sample.
//
// The dialog never touches the global styles, the settings file or the main
// window. The caller runs exec(); only when it returns QDialog::Accepted (the
// Save button) should it copy Styles() into TokenStyles, save and highlight
// again. Cancel, Escape and the close box return QDialog::Rejected. Neither
// button is the default: Enter presses only a button that has the focus.
// The dialog has a fixed size, so that no control is ever cut off.
//
// Every control carries its designer name as objectName ("lbTokens",
// "eFgColor", "eBkColor", "cbBold", "cbItalics", "pnlExample", "pnlDisplay",
// "bSave", "bCancel", "FPreview"), so tests and callers can find them.

#include <QDialog>
#include <string>
#include <vector>

#include "styles/TokenStyles.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TSourceView;

class TColorPreferencesDialog : public QDialog {
  Q_OBJECT

public:
  // Owner is the main window; the dialog is centred over it when shown.
  explicit TColorPreferencesDialog(QWidget* Owner);
  ~TColorPreferencesDialog() override;

  // The edited copy, in style-table order.
  const TStyleTable& Styles() const { return FStyles; }
  // The preview shows the styles in Font (the main view's face and size).
  void SetPreviewFont(const QFont& Font);

  // The 23 lines of the built-in sample, as the preview shows them.
  static const std::vector<std::string>& SampleLines();

  TSourceView* Preview() const { return FPreview; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  void CreateWindowContents();
  // Save: enabled once anything was edited, while both boxes are valid.
  void UpdateSaveButton();
  void lbTokensClick();
  void eFgColorChange(QLineEdit* Sender);
  void cbBoldClick();
  void UpdateExample();
  void UpdatePreview();
  int SelectedRow() const;

  QLabel* Label3 = nullptr;
  QListWidget* lbTokens = nullptr;
  QGroupBox* gbConfigure = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* pnlExample = nullptr;
  QLineEdit* eFgColor = nullptr;
  QLineEdit* eBkColor = nullptr;
  QCheckBox* cbBold = nullptr;
  QCheckBox* cbItalics = nullptr;
  QWidget* pnlDisplay = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* bSave = nullptr;
  QPushButton* bCancel = nullptr;

  bool FUpdating = false;
  // Some style was changed since the dialog opened.
  bool FEdited = false;
  bool FShownOnce = false;
  TSourceView* FPreview = nullptr;
  TStyleTable FStyles{};
};
