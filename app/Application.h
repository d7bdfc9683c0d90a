#pragma once
// What every part of the window shares about the running program: its
// title and the general error handler that each command runs under.

#include <QApplication>
#include <QIcon>
#include <QString>
#include <exception>
#include <utility>

#include "app/UserDialogs.h"

class QWidget;

// The program's title: the text of the captions and of every message box.
inline const QString ApplicationTitle = QStringLiteral("Tintwell");

// The program's icon from its resources, 16 to 256 pixels.
QIcon ApplicationIcon();

// Shows the text of Error (or a generic line for an unknown one) in a box
// with the critical icon, titled ApplicationTitle.
void ShowException(TUserDialogs& Dialogs, QWidget* Parent, std::exception_ptr Error);

// Runs Handler; an exception that leaves it is shown by ShowException and
// goes no further, so the program carries on. Returns whether Handler ended
// normally.
template <typename F>
bool RunGuarded(TUserDialogs& Dialogs, QWidget* Parent, F&& Handler) {
  try {
    std::forward<F>(Handler)();
    return true;
  } catch (...) {
    ShowException(Dialogs, Parent, std::current_exception());
    return false;
  }
}

// The application object: its title is ApplicationTitle, its icon
// ApplicationIcon(), and an exception
// that escapes an event handler outside any command is still shown by the
// general error handler instead of ending the program.
class TApplication : public QApplication {
public:
  TApplication(int& Argc, char** Argv, TUserDialogs& Dialogs);
  bool notify(QObject* Receiver, QEvent* Event) override;

private:
  TUserDialogs& FDialogs;
};
