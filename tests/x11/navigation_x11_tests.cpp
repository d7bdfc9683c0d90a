// Reading code through the real window on an X server: the outline of a
// large include jumps to a class, Ctrl+click opens a used unit and an
// include, Back returns to the line, Ctrl+M walks a block's two words.

#include <QKeyEvent>
#include <QTreeWidget>

#include "tests/app/navigation_support.h"
#include "tests/x11/x11_session.h"

namespace {

class X11NavigationTest : public NavigationTest {
protected:
  void SetUp() override {
    if (!X11SkipReason.empty()) GTEST_SKIP() << X11SkipReason;
    NavigationTest::SetUp();
  }
  void Keys(QKeySequence Keys) {
    const QKeyCombination Key = Keys[0];
    QTest::keyClick(Window->View(), Key.key(), Key.keyboardModifiers());
    Settle();
  }
};

TEST_F(X11NavigationTest, CtrlClickBackAndTheBlockKeys) {
  TMainForm& W = OpenShapes();
  W.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
  const TTextPos OnHelpers = WordOn(2, "Helpers");
  CtrlClick(OnHelpers);
  EXPECT_EQ(W.View()->LineText(0), "unit Helpers;");
  Keys(QKeySequence(Qt::ALT | Qt::Key_Left));
  EXPECT_EQ(W.View()->LineText(0), "unit Shapes;");
  EXPECT_EQ(Caret(), OnHelpers);
  CtrlClick(WordOn(15, "shapes.inc"));
  EXPECT_EQ(W.View()->LineText(0), "{ included by Shapes }");
  Keys(QKeySequence(Qt::ALT | Qt::Key_Left));
  CaretTo({17, 0});
  Keys(QKeySequence(Qt::CTRL | Qt::Key_M));
  EXPECT_EQ(Caret(), (TTextPos{22, 0}));
  Keys(QKeySequence(Qt::CTRL | Qt::Key_M));
  EXPECT_EQ(Caret(), (TTextPos{17, 0}));
}

// The include file that declares the classes unit's classes, from
// fpc-source when it is installed.
TEST_F(X11NavigationTest, TheOutlineOfClasseshListsItsClassesAndJumps) {
  const std::string Classesh = "/usr/share/fpcsrc/3.2.2/rtl/objpas/classes/classesh.inc";
  if (!std::filesystem::exists(Classesh)) GTEST_SKIP() << Classesh << " is not installed (fpc-source)";
  TMainForm& W = Start({QString::fromStdString(Classesh)});
  W.resize(1000, 700);
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  Settle();
  W.Navigator()->OutlineAction->trigger();
  QTreeWidget* Tree = W.Navigator()->Outline()->Tree();
  const QList<QTreeWidgetItem*> Found = Tree->findItems(QStringLiteral("TComponent (class)"), Qt::MatchRecursive);
  ASSERT_EQ(Found.size(), 1);
  QStringList Members;
  for (int I = 0; I < Found[0]->childCount(); ++I) Members << Found[0]->child(I)->text(0);
  for (const char* Member : {"FOwner", "Notification (procedure)", "Create (constructor)", "Name (property)"})
    EXPECT_TRUE(Members.contains(QString::fromLatin1(Member))) << Member;
  for (const char* Class : {"TStrings (class)", "TStream (class)", "TPersistent (class)"})
    EXPECT_EQ(Tree->findItems(QString::fromLatin1(Class), Qt::MatchRecursive).size(), 1) << Class;
  // Declared twice, in the two branches of an {$if}; its forward
  // declaration is no entry.
  EXPECT_EQ(Tree->findItems(QStringLiteral("TStringList (class)"), Qt::MatchRecursive).size(), 2);
  Tree->scrollToItem(Found[0]);
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualItemRect(Found[0]).center());
  const std::string_view Line = W.View()->LineText(Caret().Line);
  EXPECT_NE(Line.find("TComponent"), std::string_view::npos) << Line;
  EXPECT_NE(Line.find("class"), std::string_view::npos) << Line;
  EXPECT_EQ(W.ScopeField()->text(), "TComponent");
}

} // namespace
