#pragma once
// Shared by the main window tests: the application object, dialogs that
// answer from a script, a private settings file and folder per test, and
// readers for what the window shows.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/MruUnit.h"
#include "app/UserDialogs.h"
#include "styles/TokenStyles.h"
#include "tests/app/app_support.h"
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
  // Answered from ReplaceAnswers; an empty queue cancels.
  bool ConfirmReplace(QWidget*, const QString& Title, const QString& FileName) override {
    ReplaceQuestions.push_back({TMsgIcon::Warning, Title, FileName});
    if (ReplaceAnswers.empty()) return false;
    const bool Answer = ReplaceAnswers.front();
    ReplaceAnswers.pop_front();
    return Answer;
  }

  std::deque<std::optional<QString>> OpenAnswers;
  std::deque<std::optional<QString>> SaveAnswers;
  std::vector<TFileRequest> OpenRequests;
  std::vector<TFileRequest> SaveRequests;
  std::vector<TMessage> Messages;
  std::deque<bool> ReplaceAnswers;
  std::vector<TMessage> ReplaceQuestions; // Text holds the file asked about

private:
  static std::optional<QString> Next(std::deque<std::optional<QString>>& Answers) {
    if (Answers.empty()) return std::nullopt;
    std::optional<QString> Answer = Answers.front();
    Answers.pop_front();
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
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string Name = std::string(Info->test_suite_name()) + "_" + Info->name();
    for (char& C : Name)
      if (C == '/') C = '_';
    Dir = std::filesystem::temp_directory_path() / ("tw_app_" + Name);
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    Settings = Path("settings.ini");
    ::setenv("TINTWELL_SETTINGS", Settings.c_str(), 1);
  }
  void TearDown() override {
    Window.reset();
    TokenStyles = SavedStyles;
    std::filesystem::remove_all(Dir);
  }

  std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
  QString QPath(const std::string& Name) const { return QString::fromStdString(Path(Name)); }

  // Writes Content to Name under the test folder (making folders) and
  // returns its full name.
  std::string MakeFile(const std::string& Name, const std::string& Content) const {
    const std::filesystem::path Full = Dir / Name;
    std::filesystem::create_directories(Full.parent_path());
    std::ofstream(Full, std::ios::binary) << Content;
    return Full.string();
  }
  static std::string ReadFile(const std::string& Name) {
    std::ifstream In(Name, std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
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
    for (const QAction* Action : Window->File1->actions())
      Texts << (Action->isSeparator() ? QStringLiteral("-") : Action->text());
    return Texts;
  }
  // The File menu entry with Text.
  QAction* MenuEntry(const QString& Text) const {
    for (QAction* Action : Window->File1->actions())
      if (Action->text() == Text) return Action;
    ADD_FAILURE() << "no File menu entry " << Text.toStdString();
    return nullptr;
  }

  TScriptedDialogs Dialogs;
  std::unique_ptr<TMainForm> Window;
  std::filesystem::path Dir;
  std::string Settings;
  TStyleTable SavedStyles{};
};
