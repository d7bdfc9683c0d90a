#pragma once
// Shared by the main window tests: the application object, dialogs that
// answer from a script, a private settings file and folder per test, and
// readers for what the window shows.

#include <gtest/gtest.h>

#include <QAction>
#include <QFont>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/RecentFilesMenu.h"
#include "app/UserDialogs.h"
#include "styles/TokenStyles.h"
#include "tests/app/app_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"
#include "view/PlatformColors.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }


// Answers the file dialogs from queues (an empty queue cancels) and keeps
// every request and message for the test to look at.
class TScriptedDialogs : public TUserDialogs {
public:
  struct TMessage {
    TMsgIcon Icon;
    QString Title;
    QString Text;
  };

  std::optional<QString> GetOpenFileName(QWidget*, const TFileRequest& Request) override {
    OpenRequests.push_back(Request);
    return Next(OpenAnswers);
  }
  std::optional<QString> GetSaveFileName(QWidget*, const TFileRequest& Request) override {
    SaveRequests.push_back(Request);
    return Next(SaveAnswers);
  }
  void ShowMessage(QWidget*, TMsgIcon Icon, const QString& Title, const QString& Text) override {
    Messages.push_back({Icon, Title, Text});
  }
  std::optional<int> GetLineNumber(QWidget*, int Current, int LineCount) override {
    LineRequests.push_back({Current, LineCount});
    return Next(LineAnswers);
  }
  std::optional<QFont> GetFont(QWidget*, const QFont& Current) override {
    FontRequests.push_back(Current);
    return Next(FontAnswers);
  }
  std::optional<QString> GetFolder(QWidget*, const QString& Title, const QString& Directory) override {
    FolderRequests.push_back({Title, Directory});
    return Next(FolderAnswers);
  }
  // Answered from ReplaceAnswers; an empty queue cancels.
  bool ConfirmReplace(QWidget*, const QString& Title, const QString& FileName) override {
    return Confirm(ReplaceAnswers, ReplaceQuestions, Title, FileName);
  }
  // Answered from BinaryAnswers; an empty queue cancels.
  bool ConfirmBinary(QWidget*, const QString& Title, const QString& FileName) override {
    return Confirm(BinaryAnswers, BinaryQuestions, Title, FileName);
  }


  std::deque<std::optional<QString>> OpenAnswers;
  std::deque<std::optional<QString>> SaveAnswers;
  std::vector<TFileRequest> OpenRequests;
  std::vector<TFileRequest> SaveRequests;
  std::vector<TMessage> Messages;
  // Go to Line: the line shown first and the line count of each request.
  std::deque<std::optional<int>> LineAnswers;
  std::vector<std::pair<int, int>> LineRequests;
  std::deque<std::optional<QFont>> FontAnswers;
  std::vector<QFont> FontRequests;
  std::deque<std::optional<QString>> FolderAnswers;
  std::vector<std::pair<QString, QString>> FolderRequests; // title, starting folder
  std::deque<bool> ReplaceAnswers;
  std::vector<TMessage> ReplaceQuestions; // Text holds the file asked about
  std::deque<bool> BinaryAnswers;
  std::vector<TMessage> BinaryQuestions; // Text holds the file asked about

private:
  static bool Confirm(std::deque<bool>& Answers, std::vector<TMessage>& Questions, const QString& Title,
                      const QString& FileName) {
    Questions.push_back({TMsgIcon::Warning, Title, FileName});
    if (Answers.empty()) return false;
    const bool Answer = Answers.front();
    Answers.pop_front();
    return Answer;
  }
  template <class T>
  static std::optional<T> Next(std::deque<std::optional<T>>& Answers) {
    std::optional<T> Answer;
    if (!Answers.empty()) {
      Answer.swap(Answers.front());
      Answers.pop_front();
    }
    return Answer;
  }
};

// A fresh folder and settings file for each test; the global styles are
// put back afterwards, since the window loads and replaces them.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    SavedStyles = TokenStyles;
    Settings = Path("settings.ini");
    ::setenv("TINTWELL_SETTINGS", Settings.c_str(), 1);
  }
  void TearDown() override {
    Window.reset();
    TokenStyles = SavedStyles;
  }

  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  QString QPath(const std::string& Name) const { return QString::fromStdString(Path(Name)); }

  // Writes Content to Name under the test folder (making folders) and
  // returns its full name.
  std::string MakeFile(const std::string& Name, const std::string& Content) const {
    return Folder.Write(Name, Content).string();
  }

  TMainForm& Start(const QStringList& Arguments = {}) {
    Window = std::make_unique<TMainForm>(Dialogs, Arguments);
    return *Window;
  }
  // Ends the window as closing it would: its settings are written.
  void Close() { Window.reset(); }

  // The texts of the File menu, "-" for a separator.
  QStringList FileMenu() const {
    QStringList Texts;
    for (const QAction* Action : Window->FileMenu->actions())
      Texts << (Action->isSeparator() ? QStringLiteral("-") : Action->text());
    return Texts;
  }
  // The File menu entry with Text.
  QAction* MenuEntry(const QString& Text) const {
    for (QAction* Action : Window->FileMenu->actions())
      if (Action->text() == Text) return Action;
    ADD_FAILURE() << "no File menu entry " << Text.toStdString();
    return nullptr;
  }

  TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Window;
  TTempFolder Folder;
  const std::filesystem::path& Dir = Folder.Path();
  std::string Settings;
  TStyleTable SavedStyles{};
};
