#pragma once
// The About box: product name, version, a notice line and two links.
//
// The links go through a replaceable opener so that tests can see what would
// be handed to the system; by default it is QDesktopServices::openUrl. The
// control names follow the form: "Label1" .. "Label6" (no Label3), "Image1",
// "Panel1", "Button1".

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

using TUrlOpener = std::function<bool(const QUrl&)>;

// Installs Opener for every About box (an empty function restores the
// system's); returns the one it replaces.
TUrlOpener SetAboutUrlOpener(TUrlOpener Opener);

class TAboutForm : public QDialog {
  Q_OBJECT

public:
  // MainWindow is the owner; the box centres itself over it on every show.
  explicit TAboutForm(QWidget* MainWindow);

  // The fixed texts the links are made of.
  static const QString ContactAddress; // shown by Label5
  static const QString WebAddress;     // shown by Label6, scheme included
  static QString MailLink();           // "mailto:" + address + "?subject=Quorvel"

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void FormShow();
  void Label5Click();
  void Label6Click();
  void OpenThrough(QLabel* Link, const QString& Target);

  QWidget* FMainWindow = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton* Button1 = nullptr;
};
