/*
 * Names the program, gives it its icon and turns stray exceptions into message boxes: notify,
 * through which Qt delivers events, catches what a handler throws and passes it to ShowException,
 * as the command guard RunGuarded does.
 */
#include "app/Application.h"

#include <stdexcept>

#include "export/ControlChars.h"

QIcon ApplicationIcon() {
  QIcon Icon;
  for (const int Size : {16, 32, 48, 64, 128, 256})
    Icon.addFile(QStringLiteral(":/icons/tintwell-%1.png").arg(Size), QSize(Size, Size));
  return Icon;
}

void ShowException(TUserDialogs& Dialogs, QWidget* Parent, std::exception_ptr Error) {
  QString Text;
  try {
    // Rethrowing lets the catch clauses below sort the error by its type; Error must not be null
    // here.
    std::rethrow_exception(Error);
  } catch (const std::exception& E) {
    // The raw bytes, so that a name's stray bytes show as what they are.
    Text = QString::fromUtf8(VisibleText(E.what()));
  } catch (...) {
    Text = QStringLiteral("An unknown error stopped the command.");
  }
  Dialogs.ShowMessage(Parent, TMsgIcon::Critical, ApplicationTitle, Text);
}

TApplication::TApplication(int& Argc, char** Argv, TUserDialogs& Dialogs)
    : QApplication(Argc, Argv), FDialogs(Dialogs) {
  setApplicationName(ApplicationTitle);
  setWindowIcon(ApplicationIcon());
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    ShowException(FDialogs, activeWindow(), std::current_exception());
    return false;
  }
}
