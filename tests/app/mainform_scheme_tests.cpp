// View > Color Scheme: the entries, what choosing one puts into effect, and
// that it is saved exactly as the preferences dialog's Save saves.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenuBar>
#include <QTimer>
#include <functional>

#include "app/ColorPreferencesDialog.h"
#include "styles/ColorSchemes.h"
#include "tests/app/mainform_support.h"
#include "view/SourceView.h"
#include "view/PlatformColors.h"

namespace {

class SchemeTest : public MainWindowTest {
protected:
  QAction* Entry(const char* Key) {
    auto* Found = Window->ColorSchemeMenu->findChild<QAction*>(QStringLiteral("Scheme_") + Key);
    EXPECT_NE(Found, nullptr) << Key;
    return Found;
  }
  // Which entries are checked when the menu opens.
  QStringList Checked() {
    emit Window->ColorSchemeMenu->aboutToShow();
    QStringList Names;
    for (const QAction* Action : Window->ColorSchemeMenu->actions())
      if (Action->isChecked()) Names << Action->text();
    return Names;
  }
};

// Enters Styles into every row of the dialog by hand and presses Save.
void EnterInDialog(const TStyleTable& Styles) {
  auto Poll = std::make_shared<std::function<void()>>();
  *Poll = [Styles, Poll] {
    auto* Form = qobject_cast<TColorPreferencesDialog*>(QApplication::activeModalWidget());
    if (!Form) {
      QTimer::singleShot(5, *Poll);
      return;
    }
    auto* Rows = Form->findChild<QListWidget*>("lbTokens");
    for (int Row = 0; Row < StyleCount; ++Row) {
      Rows->setCurrentRow(Row);
      Form->findChild<QLineEdit*>("eFgColor")->setText(QString::fromStdString(ColorToHtml(Styles[Row].FgColor)));
      Form->findChild<QLineEdit*>("eBkColor")->setText(QString::fromStdString(ColorToHtml(Styles[Row].BkColor)));
      // Clicked as a user would: a box set from code reports no click.
      for (const auto& [Name, Want] : {std::pair{"cbBold", Styles[Row].Bold},
                                       std::pair{"cbItalics", Styles[Row].Italic}})
        if (auto* Box = Form->findChild<QCheckBox*>(Name); Box->isChecked() != Want) Box->click();
    }
    Form->findChild<QPushButton*>("bSave")->click();
    if (Form->isVisible()) {
      ADD_FAILURE() << "Save was not enabled";
      Form->reject();
    }
    *Poll = nullptr;
  };
  QTimer::singleShot(0, *Poll);
}

TEST_F(SchemeTest, MenuOffersEverySchemeBetweenFileAndHelp) {
  Start();
  QStringList Bar;
  for (const QAction* Menu : Window->menuBar()->actions()) Bar << Menu->text();
  EXPECT_EQ(Bar.mid(0, 1), QStringList{"&File"});
  EXPECT_EQ(Bar.last(), "&Help");
  EXPECT_TRUE(Bar.contains("&View"));
  QStringList Entries;
  for (const QAction* Action : Window->ColorSchemeMenu->actions()) Entries << Action->text();
  EXPECT_EQ(Entries, (QStringList{"&Classic", "&Dark", "&Paper"}));
  // No settings file: the built-in styles, which are the classic ones.
  EXPECT_EQ(Checked(), QStringList{"&Classic"});
}

TEST_F(SchemeTest, ChoosingASchemeSavesItAsTheDialogsSaveDoes) {
  const TColorScheme& Dark = *FindColorScheme("dark");
  // The dialog's way: every row typed in, then Save.
  Start();
  EnterInDialog(Dark.Styles);
  Window->PreferencesAction->trigger();
  const std::string ByDialog = ReadBytes(Settings);
  ASSERT_FALSE(ByDialog.empty());
  Close();
  std::filesystem::remove(Settings);
  TokenStyles = DefaultStyles();

  Start();
  Entry("dark")->trigger();
  ASSERT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(ReadBytes(Settings), ByDialog);
  EXPECT_EQ(Checked(), QStringList{"&Dark"});
  // The view is highlighted anew on the scheme's background.
  const QImage Shot = Window->View()->viewport()->grab().toImage();
  EXPECT_EQ(Shot.pixel(Shot.width() - 10, Shot.height() - 10), ToQColor(Dark.Styles[siDefault].BkColor).rgb());

  // A later start reads the scheme back.
  Close();
  TokenStyles = DefaultStyles();
  Start();
  EXPECT_EQ(Checked(), QStringList{"&Dark"});
}

TEST_F(SchemeTest, StylesOfTheirOwnCheckNoScheme) {
  Start();
  Entry("paper")->trigger();
  EXPECT_EQ(Checked(), QStringList{"&Paper"});
  TStyleTable Edited = TokenStyles;
  Edited[siStr].Italic = !Edited[siStr].Italic;
  EnterInDialog(Edited);
  Window->PreferencesAction->trigger();
  EXPECT_EQ(Checked(), QStringList{});
  Entry("classic")->trigger();
  EXPECT_EQ(Checked(), QStringList{"&Classic"});
}

} // namespace
