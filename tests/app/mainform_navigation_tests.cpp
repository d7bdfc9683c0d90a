// Reading code through the window: the outline, Go to Symbol, following
// names with Ctrl+click and F12 across files, Back and Forward, switching
// between a method's declaration and body, block pairs and the marks.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>

#include "app/SymbolPicker.h"
#include "styles/IniFile.h"
#include "tests/app/navigation_support.h"

namespace {

// Drives a real main window over small Pascal sources and checks where the caret, the shown file
// and the text marks end up. A test opens its document, puts the caret or pointer on a word,
// triggers an action and compares the resulting position. Lines and bytes count from zero, so {2,
// 6} is the seventh byte of the third line. After a step that may change the document, the tests
// mostly call Settle before they look at the window again. Steps within a test build on each
// other: a Back is often there to bring the first document back for the next step.
QStringList Children(const QTreeWidgetItem* Entry) {
  QStringList Texts;
  for (int I = 0; I < Entry->childCount(); ++I) Texts << Entry->child(I)->text(0);
  return Texts;
}

// Finds a direct child by its exact text. A missing entry is recorded as a failure, but the parent
// is returned instead of null, so nested calls such as Child(Child(...)) go on without a crash and
// the test reports its other mismatches too.
const QTreeWidgetItem* Child(const QTreeWidgetItem* Entry, const QString& Text) {
  for (int I = 0; I < Entry->childCount(); ++I)
    if (Entry->child(I)->text(0) == Text) return Entry->child(I);
  ADD_FAILURE() << "no entry " << Text.toStdString() << " under " << Entry->text(0).toStdString();
  return Entry;
}

TEST_F(NavigationTest, TheOutlineGroupsTheUnitAndAClickShowsTheEntry) {
  TMainForm& W = OpenShapes();
  W.Navigator()->OutlineAction->trigger();
  ASSERT_TRUE(W.Navigator()->OutlineDock()->isVisible());
  QTreeWidget* Tree = W.Navigator()->Outline()->Tree();
  QStringList Groups;
  for (int I = 0; I < Tree->topLevelItemCount(); ++I) Groups << Tree->topLevelItem(I)->text(0);
  EXPECT_EQ(Groups, (QStringList{"Uses", "Types", "Includes"}));
  EXPECT_EQ(Children(Tree->topLevelItem(0)), (QStringList{"SysUtils", "Helpers"}));
  const QTreeWidgetItem* Types = Tree->topLevelItem(1);
  EXPECT_EQ(Children(Types), (QStringList{"TShape (class)", "TCircle (class)"}));
  const QTreeWidgetItem* Shape = Child(Types, "TShape (class)");
  EXPECT_EQ(Children(Shape),
            (QStringList{"FName", "Draw (procedure)", "Name (property)", "Implementation"}));
  // The bodies of the methods hang under their class.
  EXPECT_EQ(Children(Child(Shape, "Implementation")), (QStringList{"Draw (procedure)"}));

  const QTreeWidgetItem* Circle = Child(Types, "TCircle (class)");
  // The click goes to the viewport, since a scrolling Qt view takes its mouse events there and
  // visualItemRect is given in viewport coordinates.
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualItemRect(Circle).center());
  EXPECT_EQ(Caret(), WordOn(11, "TCircle"));
  // Moving the caret selects the entry around it.
  CaretTo(WordOn(20, "Helper"));
  ASSERT_NE(Tree->currentItem(), nullptr);
  EXPECT_EQ(Tree->currentItem(), Child(Child(Shape, "Implementation"), "Draw (procedure)"));
  EXPECT_EQ(W.ScopeField()->text(), "TShape.Draw");

  // The filter keeps what matches and what it lies in.
  W.Navigator()->Outline()->Filter()->setText(QStringLiteral("fna"));
  // "fna" matches FName without regard to case. TShape does not match itself but stays as the
  // parent of a match, while Draw, TCircle and the whole Uses group go.
  EXPECT_FALSE(Shape->isHidden());
  EXPECT_FALSE(Child(Shape, "FName")->isHidden());
  EXPECT_TRUE(Child(Shape, "Draw (procedure)")->isHidden());
  EXPECT_TRUE(Circle->isHidden());
  EXPECT_TRUE(Tree->topLevelItem(0)->isHidden());
}

TEST_F(NavigationTest, CtrlClickOpensUsedUnitsAndIncludesAndBackReturnsToTheSamePlace) {
  TMainForm& W = OpenShapes();
  // The position is kept so that Back can be checked against the exact place the click left, not
  // just against the file.
  const TTextPos OnHelpers = WordOn(2, "Helpers");
  CtrlClick(OnHelpers);
  // The expected name is normalised before the comparison, because the file is reached by a name
  // worked out from the unit and must match whatever "." or ".." parts the fixture's path has.
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(HelpersFile).lexically_normal().string());
  EXPECT_EQ(W.View()->LineText(0), "unit Helpers;");

  W.Navigator()->BackAction->trigger();
  Settle();
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(ShapesFile).lexically_normal().string());
  EXPECT_EQ(Caret(), OnHelpers);
  // Back restores the scroll position along with the caret.
  EXPECT_EQ(W.View()->TopLine(), 0);
  W.Navigator()->ForwardAction->trigger();
  Settle();
  EXPECT_EQ(W.View()->LineText(0), "unit Helpers;");
  // This second Back is needed for what follows: the include directive is in the shapes unit, and
  // Forward has just left the helpers unit on screen.
  W.Navigator()->BackAction->trigger();
  Settle();

  CtrlClick(WordOn(15, "shapes.inc"));
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(IncludeFile).lexically_normal().string());
  // The mouse's back button walks the same history.
  QTest::mouseClick(W.View()->viewport(), Qt::BackButton, {}, PointOf(0, 0));
  Settle();
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(ShapesFile).lexically_normal().string());
  EXPECT_EQ(Caret(), WordOn(15, "shapes.inc"));
}

// A unit's {$R *.dfm} opens its form, the file of the unit's name beside
// it; a form that is not there is named in the status bar, and a compiled
// resource is not followed as a form.
TEST_F(NavigationTest, ResourceDirectivesOpenTheirForms) {
  const std::string Unit = MakeFile("src/Unit1.pas", "unit Unit1;\nimplementation\n{$R *.dfm} {$R *.res}\n"
                                                     "{$R Gone.lfm}\nend.\n");
  const std::string Form = MakeFile("src/Unit1.dfm", "object Form1: TForm1\nend\n");
  // The resource file does exist, so the refusal further down comes from its kind and not from a
  // missing file.
  MakeFile("src/Unit1.res", "not text");
  TMainForm& W = Start({QString::fromStdString(Unit)});
  W.show();
  Settle();
  // Held over it, Ctrl underlines the form's name, as a click would follow it.
  const TTextPos Name = WordOn(2, "*.dfm");
  // The move is built by hand because QTest::mouseMove has no parameter for keyboard modifiers,
  // and the link shows only with Ctrl held.
  QMouseEvent Move(QEvent::MouseMove, PointOf(Name.Line, static_cast<int>(Name.Byte) + 3),
                   W.View()->viewport()->mapToGlobal(PointOf(Name.Line, static_cast<int>(Name.Byte) + 3)),
                   Qt::NoButton, Qt::NoButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(W.View()->viewport(), &Move);
  // The mark covers the whole name "*.dfm", five bytes from the star, although the pointer is
  // three bytes further in.
  const TSourceView::TTextMark Link{W.View()->LineOffset(Name.Line) + Name.Byte, 5, TSourceView::TTextMarkKind::Link};
  EXPECT_NE(std::find(W.View()->TextMarks().begin(), W.View()->TextMarks().end(), Link), W.View()->TextMarks().end());
  // A click on the extension alone is enough: the name is taken as a whole, and the star stands
  // for the unit's own name, so Unit1.dfm opens.
  CtrlClick(WordOn(2, "dfm"));
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(Form).lexically_normal().string());
  EXPECT_EQ(W.View()->LineText(0), "object Form1: TForm1");
  W.Navigator()->BackAction->trigger();
  Settle();
  // The remaining checks use line numbers of the unit, so the test stops here if Back did not
  // return to it.
  ASSERT_EQ(W.CurrentFile(), std::filesystem::path(Unit).lexically_normal().string());

  CaretTo(WordOn(3, "Gone"));
  // FollowCaret returns false when it goes nowhere; the reason is then in the status bar, and the
  // check of Dialogs.Messages at the end shows that no message box came up for it.
  EXPECT_FALSE(W.Navigator()->FollowCaret());
  EXPECT_EQ(W.StatusText()->text(), "Form Gone.lfm was not found");
  CaretTo(WordOn(2, "res"));
  EXPECT_FALSE(W.Navigator()->FollowCaret());
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(Unit).lexically_normal().string());
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(NavigationTest, F12FindsDeclarationsHereAndInTheInterfacesOfUsedUnits) {
  TMainForm& W = OpenShapes();
  // In this unit: a field used in a method body.
  CaretTo(WordOn(18, "FName"));
  // Triggering a disabled QAction does nothing, so without this check a disabled command would
  // show up only as a caret that failed to move.
  ASSERT_TRUE(W.Navigator()->FollowAction->isEnabled());
  W.Navigator()->FollowAction->trigger();
  EXPECT_EQ(Caret(), WordOn(6, "FName"));
  // A word selected, as a find leaves it, is followed too.
  W.View()->SetSelection(WordOn(11, "TShape"), {11, WordOn(11, "TShape").Byte + 6});
  W.Navigator()->FollowAction->trigger();
  EXPECT_EQ(Caret(), WordOn(4, "TShape"));
  // In the interface of a used unit.
  CaretTo(WordOn(20, "Helper"));
  W.Navigator()->FollowAction->trigger();
  Settle();
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(HelpersFile).lexically_normal().string());
  EXPECT_EQ(Caret(), (TTextPos{2, 10}));
  // The next positions belong to the shapes unit again, so the jump into the helpers unit is
  // undone first.
  W.Navigator()->BackAction->trigger();
  Settle();
  // A name declared nowhere says so and stays.
  CaretTo(WordOn(25, "Missing"));
  W.Navigator()->FollowAction->trigger();
  EXPECT_EQ(W.StatusText()->text(), "No declaration of Missing was found");
  EXPECT_EQ(Caret(), WordOn(25, "Missing"));
  // Words in comments are no names.
  CaretTo(WordOn(25, "Helper"));
  EXPECT_FALSE(W.Navigator()->FollowCaret());
}

TEST_F(NavigationTest, SwitchingBetweenADeclarationAndItsBody) {
  TMainForm& W = OpenShapes();
  CaretTo(WordOn(25, "Missing"));
  W.Navigator()->SwitchDeclarationAction->trigger();
  EXPECT_EQ(Caret(), WordOn(12, "Draw"));
  W.Navigator()->SwitchDeclarationAction->trigger();
  EXPECT_EQ(Caret(), WordOn(23, "Draw"));
  // Both keys of the action are there.
  EXPECT_EQ(W.Navigator()->SwitchDeclarationAction->shortcuts().size(), 2);
}

TEST_F(NavigationTest, CtrlMJumpsBetweenTheWordsOfABlockAndMarksThem) {
  TMainForm& W = OpenShapes();
  CaretTo({17, 0});  // the body's begin
  W.Navigator()->MatchPairAction->trigger();
  EXPECT_EQ(Caret(), (TTextPos{22, 0}));
  W.Navigator()->MatchPairAction->trigger();
  EXPECT_EQ(Caret(), (TTextPos{17, 0}));
  // The inner pair, from its end, with the caret just after the word.
  CaretTo({21, 5});
  W.Navigator()->MatchPairAction->trigger();
  EXPECT_EQ(Caret(), (TTextPos{19, 2}));

  const std::vector<TSourceView::TTextMark>& Marks = W.View()->TextMarks();
  const auto Pair = TSourceView::TTextMarkKind::Pair;
  EXPECT_NE(std::find(Marks.begin(), Marks.end(),
                      TSourceView::TTextMark{W.View()->LineOffset(19) + 2, 5, Pair}),
            Marks.end());
  EXPECT_NE(std::find(Marks.begin(), Marks.end(),
                      TSourceView::TTextMark{W.View()->LineOffset(21) + 2, 3, Pair}),
            Marks.end());
  // The box is drawn: the highlight colour on the pair's first column.
  const QImage Shot = W.View()->viewport()->grab().toImage();
  const QColor Box = W.View()->palette().color(QPalette::Highlight);
  // Half a character's width is taken off the point for column 2 to reach the left edge of its
  // cell, where the box is drawn and the letter does not cover it.
  const QPoint Left = PointOf(21, 2) - QPoint(W.View()->CharWidth() / 2, 0);
  EXPECT_EQ(Shot.pixelColor(Left), Box);
  EXPECT_NE(Shot.pixelColor(PointOf(18, 2) - QPoint(W.View()->CharWidth() / 2, 0)), Box);
}

TEST_F(NavigationTest, TheWordUnderTheCaretIsMarkedOnScreenUnlessSwitchedOff) {
  TMainForm& W = OpenShapes();
  CaretTo(WordOn(18, "FName"));
  // Reads the marks afresh at each call and turns their offsets into lines. A line is listed once
  // per mark, so two occurrences on one line would show it twice.
  const auto Occurrences = [&W] {
    std::vector<int> Lines;
    for (const TSourceView::TTextMark& Mark : W.View()->TextMarks())
      if (Mark.Kind == TSourceView::TTextMarkKind::Occurrence) Lines.push_back(W.View()->PosOfOffset(Mark.Offset).Line);
    return Lines;
  };
  EXPECT_EQ(Occurrences(), (std::vector<int>{6, 9, 18, 20}));
  W.Navigator()->MarkOccurrencesAction->trigger();
  EXPECT_TRUE(Occurrences().empty());
  // The first window is closed before another is started, so the second can know the choice only
  // from what was stored.
  Close();
  // The choice is kept.
  TMainForm& Again = Start({QString::fromStdString(ShapesFile)});
  EXPECT_FALSE(Again.Navigator()->MarkOccurrences());
}

TEST_F(NavigationTest, HoldingCtrlUnderlinesTheNameUnderThePointer) {
  TMainForm& W = OpenShapes();
  const TTextPos At = WordOn(20, "Helper");
  QTest::mouseMove(W.View()->viewport(), PointOf(At.Line, static_cast<int>(At.Byte) + 1));
  QMouseEvent Move(QEvent::MouseMove, PointOf(At.Line, static_cast<int>(At.Byte) + 1),
                   W.View()->viewport()->mapToGlobal(PointOf(At.Line, static_cast<int>(At.Byte) + 1)), Qt::NoButton,
                   Qt::NoButton, Qt::ControlModifier);
  QCoreApplication::sendEvent(W.View()->viewport(), &Move);
  // Six bytes for "Helper", from the word's first byte, though the pointer is on its second.
  const TSourceView::TTextMark Link{W.View()->LineOffset(At.Line) + At.Byte, 6, TSourceView::TTextMarkKind::Link};
  const auto& Marks = W.View()->TextMarks();
  EXPECT_NE(std::find(Marks.begin(), Marks.end(), Link), Marks.end());
  // The same point again, now without Ctrl. Since only the modifier differs, the link must go when
  // the key is released, not just when the pointer leaves the word.
  QMouseEvent Plain(QEvent::MouseMove, PointOf(At.Line, static_cast<int>(At.Byte) + 1),
                    W.View()->viewport()->mapToGlobal(PointOf(At.Line, static_cast<int>(At.Byte) + 1)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(W.View()->viewport(), &Plain);
  EXPECT_EQ(std::find(W.View()->TextMarks().begin(), W.View()->TextMarks().end(), Link), W.View()->TextMarks().end());
}

TEST_F(NavigationTest, GoToSymbolFiltersAsYouTypeAndShowsThePick) {
  TMainForm& W = OpenShapes();
  W.Navigator()->GoToSymbolAction->trigger();
  auto* Picker = W.findChild<TSymbolPicker*>();
  // The picker is looked up among the window's children, so a command that made none gives null
  // here and has to stop the test before it is used.
  ASSERT_NE(Picker, nullptr);
  QTest::keyClicks(Picker->Query(), QStringLiteral("tcd"));
  ASSERT_GE(Picker->List()->count(), 1);
  // Letters in order: TCircle.Draw (its declaration and its body).
  EXPECT_TRUE(Picker->List()->item(0)->text().startsWith("TCircle.Draw"));
  Picker->Query()->setText(QStringLiteral("name"));
  // FName holds the letters of "name" as well, but the property called exactly Name has to be the
  // first row.
  EXPECT_EQ(Picker->List()->item(0)->text(), "TShape.Name  (property)");
  // Return is typed into the query box, not the list: the first row can be picked without moving
  // the focus.
  QTest::keyClick(Picker->Query(), Qt::Key_Return);
  EXPECT_EQ(Caret(), WordOn(9, "Name"));
}

TEST_F(NavigationTest, TheSearchPathFindsUnitsOutsideTheDocumentsFolder) {
  MakeFile("elsewhere/Outside.pas", "unit Outside;\ninterface\nconst Far = 1;\nimplementation\nend.\n");
  const std::string Main = MakeFile("app/Main.pas", "unit Main;\ninterface\nuses Outside;\nimplementation\nend.\n");
  {
    // The inner block ends the settings object before the window starts and reads the same file.
    TIniFile Ini(Settings, true);
    // The first folder of the list is not created by the test. The search has to pass over it and
    // go on to the second one behind the semicolon.
    Ini.WriteString("Setup", "SearchPath", Path("nowhere") + ";" + Path("elsewhere"));
  }
  TMainForm& W = Start({QString::fromStdString(Main)});
  W.show();
  Settle();
  // Byte 6 of "uses Outside;" is the "u" in Outside, so the caret is inside the unit's name.
  CaretTo({2, 6});
  W.Navigator()->FollowAction->trigger();
  Settle();
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(Path("elsewhere/Outside.pas")).lexically_normal().string());
  // Without it the unit is not found, and the status bar says so.
  {
    // The path is emptied while the first window is still open. If closing that window wrote the
    // old path back, the second one would find the unit and the last checks would fail.
    TIniFile Ini(Settings, true);
    Ini.WriteString("Setup", "SearchPath", "");
  }
  Close();
  TMainForm& Again = Start({QString::fromStdString(Main)});
  Settle();
  CaretTo({2, 6});
  EXPECT_FALSE(Again.Navigator()->FollowCaret());
  EXPECT_EQ(Again.StatusText()->text(), "Unit Outside was not found");
}

} // namespace

namespace {

TEST_F(NavigationTest, TheOpenFolderIsTheTreeWhereUnitsAreFound) {
  // The two units are in sibling folders, app and lib, so neither is found by looking beside the
  // other; only proj has both below it.
  const std::string Main = MakeFile("proj/app/Main.pas", "unit Main;\ninterface\nuses Other;\nimplementation\nend.\n");
  const std::string Other = MakeFile("proj/lib/Other.pas", "unit Other;\ninterface\nimplementation\nend.\n");
  TMainForm& W = Start({QString::fromStdString(Main)});
  W.show();
  Settle();
  CaretTo({2, 6});
  // The refusal is checked first, so that the success further down can be put down to the opened
  // folder.
  EXPECT_FALSE(W.Navigator()->FollowCaret()) << "outside the document's folder without a project's mark";
  W.OpenFolder(Path("proj"));
  Settle();
  CaretTo({2, 6});
  EXPECT_TRUE(W.Navigator()->FollowCaret());
  Settle();
  EXPECT_EQ(W.CurrentFile(), std::filesystem::path(Other).lexically_normal().string());
}

} // namespace

namespace {

// Free Pascal nests comments: "{ a { b } c }" is one comment there, and in
// Delphi "c }" is code. The include has no {$mode} of its own.
TEST_F(NavigationTest, AnIncludeFollowedFromItsIncluderIsReadInTheIncludersDialect) {
  {
    // The dialect is not stored here, only the syntax. The nesting of comments must come from the
    // {$mode objfpc} in Main.pas.
    TIniFile Ini(Settings, true);
    Ini.WriteString("Setup", "Syntax", "modern");
  }
  const std::string Main = MakeFile("Main.pas", "unit Main;\n{$mode objfpc}\ninterface\n{$I part.inc}\nimplementation\nend.\n");
  MakeFile("part.inc", "{ a { b } c } x\n");
  TMainForm& W = Start({QString::fromStdString(Main)});
  W.show();
  Settle();
  CtrlClick(WordOn(3, "part"));
  ASSERT_EQ(W.View()->LineText(0), "{ a { b } c } x");
  // Highlighting goes on while events are processed, so the styles can be asked for only once the
  // first line is done. The limit of 100 rounds keeps a highlighter that does not get there from
  // hanging the test.
  for (int I = 0; I < 100 && W.View()->HighlightedLines() < 1; ++I) QCoreApplication::processEvents();
  // In "{ a { b } c } x" the first closing brace is at byte 8, c at 10, the second brace at 12 and
  // x at 14. Without nesting the comment would end at byte 8 and c would be code.
  EXPECT_EQ(W.View()->StyleIndexAt(W.View()->LineOffset(0) + 10), siCom) << "c is inside the comment";
  EXPECT_EQ(W.View()->StyleIndexAt(W.View()->LineOffset(0) + 14), siDefault) << "x is code";
}

} // namespace
