#pragma once
// A small project for the navigation tests: a unit with two classes, a
// body that calls into a used unit, an include, and the used unit itself;
// and the gestures a reader makes on the window (Ctrl+click on a word, the
// caret on a word, an outline entry clicked).

#include <QDockWidget>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include "app/Navigator.h"
#include "app/OutlinePanel.h"
#include "tests/app/mainform_support.h"
#include "view/SourceView.h"

// Line numbers below are 0-based, as the view counts them.
inline const std::string ShapesUnit =
    "unit Shapes;\n"                       // 0
    "interface\n"                          // 1
    "uses SysUtils, Helpers;\n"            // 2
    "type\n"                               // 3
    "  TShape = class(TObject)\n"          // 4
    "  private\n"                          // 5
    "    FName: string;\n"                 // 6
    "  public\n"                           // 7
    "    procedure Draw; virtual;\n"       // 8
    "    property Name: string read FName;\n"  // 9
    "  end;\n"                             // 10
    "  TCircle = class(TShape)\n"          // 11
    "    procedure Draw; override;\n"      // 12
    "  end;\n"                             // 13
    "implementation\n"                     // 14
    "{$I shapes.inc}\n"                    // 15
    "procedure TShape.Draw;\n"             // 16
    "begin\n"                              // 17
    "  if FName = '' then\n"               // 18
    "  begin\n"                            // 19
    "    Helper(FName);\n"                 // 20
    "  end;\n"                             // 21
    "end;\n"                               // 22
    "procedure TCircle.Draw;\n"            // 23
    "begin\n"                              // 24
    "  Missing; { Helper }\n"              // 25
    "end;\n"                               // 26
    "end.\n";                              // 27

inline const std::string HelpersUnit =
    "unit Helpers;\n"
    "interface\n"
    "procedure Helper(const S: string);\n"  // 2
    "implementation\n"
    "procedure Helper(const S: string);\n"
    "begin\n"
    "end;\n"
    "end.\n";

class NavigationTest : public MainWindowTest {
protected:
  TMainForm& OpenShapes() {
    ShapesFile = MakeFile("src/Shapes.pas", ShapesUnit);
    HelpersFile = MakeFile("src/lib/Helpers.pas", HelpersUnit);
    IncludeFile = MakeFile("src/shapes.inc", "{ included by Shapes }\n");
    TMainForm& W = Start({QString::fromStdString(ShapesFile)});
    W.resize(900, 700);
    W.show();
    W.View()->ScrollTo(0, 0);
    Settle();
    return W;
  }
  // The scan done and its results shown.
  void Settle() {
    Window->Navigator()->WaitForStructure();
    QCoreApplication::processEvents();
  }
  // The viewport point in the middle of byte Byte of line Line.
  QPoint PointOf(int Line, int Byte) const {
    const TSourceView& V = *Window->View();
    return {V.Margins().Left - static_cast<int>(V.HorzOffset()) + Byte * V.CharWidth() + V.CharWidth() / 2,
            V.Margins().Top + (Line - V.TopLine()) * V.LineHeight() + V.LineHeight() / 2};
  }
  // Line and byte of the first Word on Line.
  TTextPos WordOn(int Line, const std::string& Word) const {
    const std::string_view Text = Window->View()->LineText(Line);
    const std::size_t At = Text.find(Word);
    EXPECT_NE(At, std::string_view::npos) << Word << " is not on line " << Line;
    return {Line, static_cast<std::uint32_t>(At == std::string_view::npos ? 0 : At)};
  }
  void CtrlClick(TTextPos Pos) {
    QTest::mouseClick(Window->View()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      PointOf(Pos.Line, static_cast<int>(Pos.Byte)));
    Settle();
  }
  void CaretTo(TTextPos Pos) {
    Window->View()->SetSelection(Pos, Pos);
    QCoreApplication::processEvents();
  }
  TTextPos Caret() const { return Window->View()->SelCaret(); }

  std::string ShapesFile, HelpersFile, IncludeFile;
};
