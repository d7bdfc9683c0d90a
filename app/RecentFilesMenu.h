#pragma once
// The recent files list on a Qt menu. The entries and their separators are
// QActions of OwnerMenuItem marked by MruTag in QAction::data(); the list,
// its order and the menu layout are TMruList's (app/MruList.h).
//
// Life cycle: properties written between BeginLoad() and Loaded() are only
// stored (MaxFiles and ShowFullPath still rebuild, finding no menu yet);
// Loaded() reads the store and builds the menu. The destructor writes the
// store once and drops any failure without a word.

#include <QObject>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "app/MruList.h"

class QAction;
class TIniFile;
class TUserDialogs;

// Sender is the chosen entry's action, Filename the entry's name.
using TMRUMenuEvent = std::function<void(QAction* Sender, const std::string& Filename)>;

class TRecentFilesMenu : public QObject {
  Q_OBJECT

public:
  // Dialogs shows the "no longer exists" message; it must outlive the list.
  TRecentFilesMenu(QObject* Owner, TUserDialogs& Dialogs);
  ~TRecentFilesMenu() override;

  unsigned MaxFiles() const { return FList.MaxFiles(); }
  void SetMaxFiles(unsigned Value);
  unsigned MenuPosition() const { return FMenuPosition; }
  void SetMenuPosition(unsigned Value) { FMenuPosition = Value; }
  QMenu* OwnerMenuItem() const { return FOwnerMenuItem; }
  void SetOwnerMenuItem(QMenu* Menu);
  const std::string& IniFile() const { return FIniFile; }
  void SetIniFile(const std::string& Value);
  // A key path under the user's own settings store (QSettings' native
  // format); when not empty it is used instead of the INI file.
  const std::string& RegPath() const { return FRegPath; }
  void SetRegPath(const std::string& Value);
  bool ShowFullPath() const { return FShowFullPath; }
  void SetShowFullPath(bool Value);
  TMRUMenuEvent OnMenuClick;
  TMRUMenuEvent OnFileNotExist;

  const std::vector<std::string>& Files() const { return FList.Files(); }

  void BeginLoad() { FLoading = true; }
  void Loaded();

  void AddFile(const std::string& FileName);
  void LoadFromIni();
  void LoadFromRegistry();
  void SaveToIni() const;
  void SaveToRegistry() const;
  void RebuildMenu();

  // The INI file the list reads and writes with the current IniFile.
  std::string IniFileName() const;

private:
  void MenuItemClick(QAction* Sender);
  TIniFile OpenIni() const;

  TUserDialogs& FDialogs;
  TMruList FList;
  unsigned FMenuPosition = 0;
  QPointer<QMenu> FOwnerMenuItem;
  std::string FIniFile;
  std::string FRegPath;
  bool FShowFullPath = false;
  bool FLoading = false;
};
