// The program: the application object, the main window, the message loop.

#include "app/Application.h"
#include "app/MainForm.h"
#include "app/UserDialogs.h"
#include "view/PlatformColors.h"

int main(int Argc, char** Argv) {
  TQtDialogs Dialogs;
  TApplication App(Argc, Argv, Dialogs);
  InstallSysColorResolver();
  TMainForm MainForm(Dialogs, App.arguments().mid(1));
  MainForm.show();
  return App.exec();
}
