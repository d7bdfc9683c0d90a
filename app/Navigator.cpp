/*
 * Connects a source view with the structure of its document, so that the reader can follow names,
 * jump between blocks, switch between declaration and body, and see the current scope and marks.
 * DocumentShown starts a scan on a worker thread, and ScanDone takes the result over through the
 * event queue if it still belongs to the shown document. Commands that need the result call
 * WaitForStructure first, while caret and scroll handlers work with whatever FStructure holds.
 * Following a name runs from FollowAt through TargetAt to JumpTo, which records the place left in
 * FHistory.
 */
#include "app/Navigator.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <filesystem>
#include <unordered_map>

#include "app/OutlinePanel.h"
#include "app/SymbolPicker.h"
#include "files/Names.h"
#include "styles/TokenStyles.h"
#include "tokenizer/Tokenizer.h"
#include "tokenizer/LoadSource.h"
#include "tokenizer/SourceReferences.h"
#include "view/SourceView.h"

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString Text(std::string_view Bytes) { return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size())); }

// The view counts bytes from 0 and the structure counts columns from 1, so byte 0 becomes column
// 1. Lines are the same in both. The way back is Column - 1, as the jumps below do it.
TPlace PlaceOf(int Line, int Byte) { return {Line, Byte + 1}; }

// In UTF-8 each byte of a character beyond ASCII is 0x80 or higher, so a word is not split at such
// a letter. In other encodings IsIdentifierChar alone decides.
bool IsNameByte(unsigned char Byte, bool Utf8) { return IsIdentifierChar(Byte) || (Utf8 && Byte >= 0x80); }

// The kinds the status bar and the outline name the caret's place by.
bool IsScope(TItemKind Kind) {
  switch (Kind) {
  case TItemKind::Method:
  case TItemKind::Routine:
  case TItemKind::Property:
  case TItemKind::Field: return true;
  default: return IsTypeKind(Kind) && Kind != TItemKind::EnumValue;
  }
}

} // namespace

TNavigator::TNavigator(QMainWindow& Window, TSourceView& View, TOpenFile Open)
    : QObject(&Window), FWindow(Window), FOpen(std::move(Open)) {
  FOutline = new TOutlinePanel(&Window);
  FDock = new QDockWidget(QStringLiteral("Outline"), &Window);
  // QMainWindow identifies docks by their object name when it saves and restores its layout.
  FDock->setObjectName(QStringLiteral("OutlineDock"));
  FDock->setWidget(FOutline);
  Window.addDockWidget(Qt::LeftDockWidgetArea, FDock);
  FDock->hide();
  connect(FOutline, &TOutlinePanel::ItemActivated, this, [this](int Index) { ShowItem(Index); });

  // Each action is a child of the navigator and is deleted with it. Its shortcuts take effect only
  // once the action is added to a widget, which is not done here.
  const auto Make = [this](const char* Name, const QString& Text, QList<QKeySequence> Keys, auto Handler) {
    auto* Action = new QAction(Text, this);
    Action->setObjectName(QString::fromLatin1(Name));
    Action->setShortcuts(Keys);
    connect(Action, &QAction::triggered, this, Handler);
    return Action;
  };
  BackAction = Make("BackAction", QStringLiteral("&Back"), {QKeySequence(Qt::ALT | Qt::Key_Left)},
                    [this] { GoBack(); });
  ForwardAction = Make("ForwardAction", QStringLiteral("&Forward"), {QKeySequence(Qt::ALT | Qt::Key_Right)},
                       [this] { GoForward(); });
  FollowAction = Make("FollowAction", QStringLiteral("Go to &Declaration"), {QKeySequence(Qt::Key_F12)},
                      [this] { FollowCaret(); });
  // Both keys run the same handler, as the direction follows from the half the caret is in.
  SwitchDeclarationAction =
      Make("SwitchDeclarationAction", QStringLiteral("&Switch Declaration and Body"),
           {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)},
           [this] { SwitchDeclaration(); });
  GoToSymbolAction = Make("GoToSymbolAction", QStringLiteral("Go to S&ymbol..."),
                          {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}, [this] { GoToSymbol(); });
  MatchPairAction = Make("MatchPairAction", QStringLiteral("Go to &Matching Block"),
                         {QKeySequence(Qt::CTRL | Qt::Key_M)}, [this] { JumpToPair(); });
  // The dock supplies this action itself, and Qt keeps its check mark in step with the dock's
  // visibility, also when the dock is closed by its own button.
  OutlineAction = FDock->toggleViewAction();
  OutlineAction->setText(QStringLiteral("&Outline"));
  OutlineAction->setObjectName(QStringLiteral("OutlineAction"));
  // QAction emits triggered when the action is activated but not on setChecked. SetMarkOccurrences
  // can therefore update the check mark without running this handler again, and a call of it from
  // code emits no MarkOccurrencesToggled.
  MarkOccurrencesAction = Make("MarkOccurrencesAction", QStringLiteral("Mark &Occurrences"), {}, [this] {
    SetMarkOccurrences(MarkOccurrencesAction->isChecked());
    emit MarkOccurrencesToggled(FMarkOccurrences);
  });
  MarkOccurrencesAction->setCheckable(true);
  MarkOccurrencesAction->setChecked(FMarkOccurrences);
  BackAction->setEnabled(false);
  ForwardAction->setEnabled(false);

  SetView(View);
}

void TNavigator::SetView(TSourceView& View) {
  if (FView == &View) return;
  // The old view's signals must be cut off first, since the handlers work on FView and would apply
  // its events to the new view.
  for (const QMetaObject::Connection& Connection : FViewConnections) disconnect(Connection);
  FViewConnections.clear();
  // The old view would otherwise keep showing the last marks, because UpdateMarks reaches only the
  // current one. FFile, FDocument and FStructure are left alone here; they change by way of
  // DocumentShown.
  if (FView) FView->SetTextMarks({});
  FView = &View;
  FViewConnections.push_back(connect(FView, &TSourceView::SelectionChanged, this, [this] { CaretMoved(); }));
  // Occurrences are looked up in the visible lines only, so scrolling needs a fresh search.
  FViewConnections.push_back(connect(FView, &TLineView::Scrolled, this, [this] { UpdateMarks(); }));
  FViewConnections.push_back(connect(FView, &TSourceView::FollowRequested, this, [this](TTextPos Pos) {
    FView->SetSelection(Pos, Pos);
    FollowAt(Pos.Line, static_cast<int>(Pos.Byte));
  }));
  FViewConnections.push_back(connect(FView, &TSourceView::LinkHover, this, [this](TTextPos Pos, bool On) {
    Hover(Pos.Line, static_cast<int>(Pos.Byte), On);
  }));
  FViewConnections.push_back(connect(FView, &TSourceView::HistoryRequested, this,
                                     [this](int Steps) { Steps < 0 ? GoBack() : GoForward(); }));
}

TNavigator::~TNavigator() {
  // The worker uses this object to post its result, so it must end first. Destroying a std::thread
  // that is still joinable would also end the program.
  if (FScan.joinable()) FScan.join();
}

void TNavigator::DocumentShown(const std::string& File, const TSourceText& Document) {
  // The text is compared by address and size, without reading its bytes. A change of syntax alone
  // counts as another document, because the scan depends on it.
  const bool Same = File == FFile && Document.Data() == FDocument.Data() && Document.Syntax() == FDocument.Syntax() &&
                    Document.Size() == FDocument.Size();
  // A thread stays joinable after its work is done until it is joined, so this also covers a scan
  // whose result still waits in the event queue.
  if (Same && (FStructure || FScan.joinable())) return;
  FFile = File;
  FDocument = Document;
  // From here on a result of the earlier scan, posted already or still to come, carries an
  // outdated number and is dropped by ScanDone.
  ++FGeneration;
  FStructure.reset();
  FOutline->SetStructure(nullptr);
  FLink.clear();
  // Assigning to a std::thread that is still joinable ends the program, so the earlier scan is
  // waited for before FScan is used again.
  if (FScan.joinable()) FScan.join();
  if (File.empty() || Document.Empty()) {
    UpdateMarks();
    return;
  }
  // The first screen is up already; the scan must not hold up the input.
  const std::uint64_t Generation = FGeneration;
  // The worker gets its own Document and Generation, as the members may change on the main thread
  // while it runs.
  FScan = std::thread([this, Generation, Document] {
    // Idle time only: on a busy or single core the highlighting and the
    // reader's input come first.
    sched_param Idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &Idle);
    // This stays null when the scan throws, which ScanDone takes as the sign of failure.
    std::shared_ptr<TUnitStructure> Structure;
    try {
      Structure = std::make_shared<TUnitStructure>(ScanStructure(Document));
    } catch (const std::exception&) {
      // Out of memory for a huge file: the text stays, without its outline.
    }
    // The worker touches no member or widget itself. The queued call runs ScanDone on the thread
    // this object lives in, so FStructure needs no lock.
    QMetaObject::invokeMethod(this, [this, Generation, Structure] { ScanDone(Generation, Structure); },
                              Qt::QueuedConnection);
  });
}

// Joining alone is not enough, as the result is then only posted. Sending this object's pending
// calls runs ScanDone before the return. FStructure may still be empty afterwards, for an empty
// document or a failed scan, so callers check it.
void TNavigator::WaitForStructure() {
  if (FScan.joinable()) FScan.join();
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TNavigator::ScanDone(std::uint64_t Generation, std::shared_ptr<TUnitStructure> Structure) {
  // If file A was scanned as generation 1 and B has been shown since as 2, the result for A ends
  // here and cannot be paired with the text of B.
  if (Generation != FGeneration) return;
  if (!Structure) {
    emit Notice(QStringLiteral("There was not enough memory to read the structure of this file"));
    return;
  }
  FStructure = std::move(*Structure);
  FOutline->SetStructure(&*FStructure);
  // Until now scope and block marks had no structure to come from, and the caret need not move
  // again to trigger them.
  CaretMoved();
}

void TNavigator::SetMarkOccurrences(bool Mark) {
  FMarkOccurrences = Mark;
  if (MarkOccurrencesAction) MarkOccurrencesAction->setChecked(Mark);
  UpdateMarks();
}

// Finds the innermost item around the caret and climbs its parents until IsScope accepts one.
// Without a structure the scope is empty, so listeners are told to clear the old one.
void TNavigator::CaretMoved() {
  QString Scope;
  int Around = -1;
  if (FStructure && FView->GetLineCount() > 0) {
    const TTextPos Caret = FView->SelCaret();
    for (std::int32_t I = FStructure->ItemAt(PlaceOf(Caret.Line, static_cast<int>(Caret.Byte))); I >= 0;
         I = FStructure->Items()[static_cast<std::size_t>(I)].Parent)
      if (IsScope(FStructure->Items()[static_cast<std::size_t>(I)].Kind)) {
        Around = I;
        break;
      }
    if (Around >= 0) Scope = QString::fromStdString(FStructure->QualifiedName(Around));
    FOutline->SelectItem(Around);
  }
  // The caret moves far more often than its scope changes, so listeners hear of real changes only.
  // The marks depend on the exact position and are renewed each time.
  if (Scope != FScope) {
    FScope = Scope;
    emit ScopeChanged(FScope);
  }
  UpdateMarks();
}

// Finds the whole word at a byte of a line, with its offset in the document. Nothing is returned
// for a line out of range, a place without a word, a number, or text in another style than the two
// accepted at the end.
std::optional<TNavigator::TNameAt> TNavigator::NameAt(int Line, int Byte) const {
  if (Line < 0 || Line >= FView->GetLineCount()) return std::nullopt;
  const std::string_view Text = FView->LineText(Line);
  const bool Utf8 = FView->IsUtf8();
  // A position past the end of the line is taken as the end. In "Foo := 1" byte 3 is the blank
  // after the word, so At steps back to 2 and the word found is bytes 0 to 2.
  auto At = static_cast<std::size_t>(std::clamp<int>(Byte, 0, static_cast<int>(Text.size())));
  // Just after a word counts as on it, as the caret stands after a double
  // click's word or a find's match.
  if ((At == Text.size() || !IsNameByte(static_cast<unsigned char>(Text[At]), Utf8)) && At > 0 &&
      IsNameByte(static_cast<unsigned char>(Text[At - 1]), Utf8))
    --At;
  if (At >= Text.size() || !IsNameByte(static_cast<unsigned char>(Text[At]), Utf8)) return std::nullopt;
  std::size_t Begin = At, End = At;
  while (Begin > 0 && IsNameByte(static_cast<unsigned char>(Text[Begin - 1]), Utf8)) --Begin;
  while (End < Text.size() && IsNameByte(static_cast<unsigned char>(Text[End]), Utf8)) ++End;
  // A word that starts with a digit is a number and has no declaration.
  if (Text[Begin] >= '0' && Text[Begin] <= '9') return std::nullopt;
  const std::uint32_t Offset = FView->LineOffset(Line) + static_cast<std::uint32_t>(Begin);
  // Words in comments, strings and directives are no names.
  const int Style = FView->StyleIndexAt(Offset);
  if (Style != siDefault && Style != siRes) return std::nullopt;
  return TNameAt{Offset, static_cast<std::uint32_t>(End - Begin), std::string(Text.substr(Begin, End - Begin))};
}

// Builds the complete set of marks anew and replaces the view's, so each caller may change its own
// part of the state and call this. Block marks need FStructure, while occurrences and links do
// without it.
void TNavigator::UpdateMarks() {
  std::vector<TSourceView::TTextMark> Marks;
  if (FStructure && FView->GetLineCount() > 0) {
    const TTextPos Caret = FView->SelCaret();
    std::int32_t Pair = FStructure->BlockAt(PlaceOf(Caret.Line, static_cast<int>(Caret.Byte)));
    // A caret just behind a block word or bracket counts as on it: in "(a)" byte 3 finds nothing,
    // but byte 2 is the closing bracket.
    if (Pair < 0 && Caret.Byte > 0) Pair = FStructure->BlockAt(PlaceOf(Caret.Line, static_cast<int>(Caret.Byte) - 1));
    if (Pair >= 0) {
      const TBlockPair& Block = FStructure->Blocks()[static_cast<std::size_t>(Pair)];
      // An end that is not valid, as in an unclosed block, gets no mark, and the other end is
      // still shown.
      const auto Mark = [&](TPlace At, std::int32_t Length) {
        if (At.Valid() && Length > 0 && At.Line < FView->GetLineCount())
          Marks.push_back({FView->LineOffset(At.Line) + static_cast<std::uint32_t>(At.Column - 1),
                           static_cast<std::uint32_t>(Length), TSourceView::TTextMarkKind::Pair});
      };
      Mark(Block.Open, Block.OpenLength);
      Mark(Block.Close, Block.CloseLength);
    }
  }
  if (FMarkOccurrences && FView->GetLineCount() > 0) {
    const TTextPos Caret = FView->SelCaret();
    if (const std::optional<TNameAt> Word = NameAt(Caret.Line, static_cast<int>(Caret.Byte));
        Word && FView->StyleIndexAt(Word->Offset) == siDefault) {
      const int Last = std::min(FView->GetLineCount(), FView->TopLine() + FView->VisibleLines() + 1);
      const bool Utf8 = FView->IsUtf8();
      for (int Line = std::max(0, FView->TopLine()); Line < Last; ++Line) {
        const std::string_view Text = FView->LineText(Line);
        for (std::size_t At = 0; At + Word->Length <= Text.size(); ++At) {
          if (!EqualNoCase(Text.substr(At, Word->Length), Word->Name)) continue;
          // The neighbouring bytes must not belong to a name, so that "Count" is not marked within
          // "Counter".
          const bool Whole = (At == 0 || !IsNameByte(static_cast<unsigned char>(Text[At - 1]), Utf8)) &&
                             (At + Word->Length == Text.size() ||
                              !IsNameByte(static_cast<unsigned char>(Text[At + Word->Length]), Utf8));
          const std::uint32_t Offset = FView->LineOffset(Line) + static_cast<std::uint32_t>(At);
          // The same spelling in a comment or string has another style and is left unmarked.
          if (Whole && FView->StyleIndexAt(Offset) == siDefault)
            Marks.push_back({Offset, Word->Length, TSourceView::TTextMarkKind::Occurrence});
          // Together with the loop's own step this goes on right behind the match: length 5 at
          // byte 4 continues at 9. No whole word can start inside a match, because the byte before
          // it would be a name byte. Length is at least 1, as NameAt returns no empty word.
          At += Word->Length - 1;
        }
      }
    }
  }
  // The link outlives caret moves and scrolling, until the next Hover or another document clears
  // FLink.
  for (const auto& [Offset, Length] : FLink) Marks.push_back({Offset, Length, TSourceView::TTextMarkKind::Link});
  FView->SetTextMarks(std::move(Marks));
}

// Chooses the text to show as a link in the order TargetAt resolves it: unit or include, form
// name, then plain word. A word is shown as a link without a check that its declaration can be
// found.
void TNavigator::Hover(int Line, int Byte, bool On) {
  FLink.clear();
  if (On) {
    // Only what a click would reach in this file is looked up on the way:
    // other units are read on the click.
    if (FStructure)
      for (const TStructureItem& Item : FStructure->Items())
        if ((Item.Kind == TItemKind::UsedUnit || Item.Kind == TItemKind::Include) && Item.Start.Line <= Line &&
            Line <= Item.End.Line && PlaceOf(Line, Byte) >= Item.Start && PlaceOf(Line, Byte) < Item.End &&
            Item.Start.Line == Item.End.Line) {
          // The item starts and ends on the same line, so the difference of the columns is its
          // length in bytes. Columns 6 to 14 give 8 bytes from byte 5 of the line.
          FLink.emplace_back(FView->LineOffset(Line) + static_cast<std::uint32_t>(Item.Start.Column - 1),
                             static_cast<std::uint32_t>(Item.End.Column - Item.Start.Column));
          break;
        }
    // The name returned by FormNameAt points into the text of FDocument, so its distance from the
    // start of the line is its byte position.
    if (FLink.empty())
      if (const std::string_view Form = FormNameAt(Line, Byte); !Form.empty())
        FLink.emplace_back(FView->LineOffset(Line) + static_cast<std::uint32_t>(
                                                         Form.data() - FDocument.Line(static_cast<std::size_t>(Line)).data()),
                           static_cast<std::uint32_t>(Form.size()));
    if (FLink.empty())
      if (const std::optional<TNameAt> Word = NameAt(Line, Byte)) FLink.emplace_back(Word->Offset, Word->Length);
  }
  // This runs for On and off alike, so a link that was cleared disappears from the view too.
  UpdateMarks();
}

// Looks a name up outside this file, first as the name of a used unit, then among the declarations
// those units offer. FStructure must be set. Why is filled only when the name is a used unit whose
// file is missing; in other failures it is left as it was, and TargetAt supplies the general
// message.
std::optional<TNavigator::TTarget> TNavigator::InUsedUnits(const std::string& Name, QString* Why) const {
  std::vector<const TStructureItem*> Units;
  for (const TStructureItem& Item : FStructure->Items())
    if (Item.Kind == TItemKind::UsedUnit) Units.push_back(&Item);
  const auto FileOf = [this](const TStructureItem& Unit) -> std::string {
    // A path given with the unit is relative to the folder of the current file and is tried first.
    // If no regular file is there, the general search by unit name follows.
    if (!Unit.Detail.empty()) {
      const std::filesystem::path In = std::filesystem::path(FFile).parent_path() / std::string(Unit.Detail);
      // With an error code the check does not throw, and a path that cannot be examined counts as
      // not found.
      std::error_code Ec;
      if (std::filesystem::is_regular_file(In, Ec)) return In.lexically_normal().string();
    }
    return FindReferencedFile(TReferenceKind::Unit, Unit.Name, FFile, FSearch);
  };
  // The name of a used unit itself ("SysUtils" of "SysUtils.Format").
  for (auto Unit = Units.rbegin(); Unit != Units.rend(); ++Unit)
    if (EqualNoCase((*Unit)->Name, Name)) {
      std::string File = FileOf(**Unit);
      if (File.empty()) {
        if (Why) *Why = QStringLiteral("Unit %1 was not found").arg(Text((*Unit)->Name));
        return std::nullopt;
      }
      return TTarget{std::move(File), 0, 0, std::nullopt};
    }
  // Pascal's scope: the unit named last in the uses clauses wins.
  for (auto Unit = Units.rbegin(); Unit != Units.rend(); ++Unit) {
    const std::string File = FileOf(**Unit);
    if (File.empty()) continue;
    TUnitStructure Other;
    try {
      // Units are read and scanned afresh on each lookup, until one has the name. This is why
      // Hover does not come here. The syntax is taken from the current document, the dialect from
      // the unit's own path.
      Other = ScanStructure(LoadSource(File, TFileKinds::RegularOnly)
                                .WithSyntax(FDocument.Syntax())
                                .WithDialect(DialectForPath(File, TDialectChoice::Auto)));
    } catch (const std::exception&) {
      // A unit that cannot be read or scanned is passed over, so that the remaining ones still get
      // their chance.
      continue;
    }
    if (const std::int32_t I = Other.LookupInterface(Name); I >= 0) {
      const TStructureItem& Item = Other.Items()[static_cast<std::size_t>(I)];
      return TTarget{File, Item.NameAt.Line, Item.NameAt.Column - 1, std::nullopt};
    }
  }
  return std::nullopt;
}

std::string_view TNavigator::FormNameAt(int Line, int Byte) const {
  if (Line < 0 || static_cast<std::size_t>(Line) >= FDocument.LineCount()) return {};
  // Directives are no items of the structure, so the document is read for
  // them, and only for a line that may hold one.
  if (FDocument.Line(static_cast<std::size_t>(Line)).find("{$") == std::string_view::npos) return {};
  // Reading begins at the top of the document, because whether "{$" on this line opens a directive
  // depends on the text before it, such as a comment still open.
  TTokenizer Parser(FDocument);
  TTokenView Batch[256];
  while (const std::size_t Count = Parser.NextTokens(Batch, std::size(Batch)))
    for (std::size_t I = 0; I < Count; ++I) {
      const TTokenView& Token = Batch[I];
      // Tokens arrive in the order of the text, so nothing on the wanted line can follow and the
      // rest of the document is not read.
      if (Token.Line > Line) return {};
      if (Token.Line < Line || Token.Kind != tkPreprocessor) continue;
      // A caret just after the directive still points at it.
      const int Start = Token.Column - 1;
      if (Byte < Start || Byte > Start + static_cast<int>(Token.Text.size())) continue;
      const std::string_view Name = ResourceFileName(Token.Text);
      // Other resource names than those of forms give an empty view. The result must remain a view
      // into the document and not a copy, since Hover computes its position from the pointer.
      return IsFormName(Name) ? Name : std::string_view();
    }
  return {};
}

// Named separates two failures: no form is named here, or one is named but its file is missing. In
// the second case TargetAt stops with the message in Why instead of trying the place as an
// ordinary word.
std::optional<TNavigator::TTarget> TNavigator::FormAt(int Line, int Byte, QString* Why, bool& Named) const {
  const std::string_view Name = FormNameAt(Line, Byte);
  if (Name.empty()) return std::nullopt;
  Named = true;
  std::string File = FindReferencedFile(TReferenceKind::Resource, Name, FFile, FSearch);
  if (File.empty()) {
    if (Why) *Why = QStringLiteral("Form %1 was not found").arg(Text(Name));
    return std::nullopt;
  }
  return TTarget{std::move(File), 0, 0, std::nullopt};
}

// Resolves a place to a target, trying the most specific meaning first: used unit or include,
// form, declaration in this file, declaration in a used unit. An empty File in the result means
// the current one. It does not wait for a scan, so FollowAt does that beforehand.
std::optional<TNavigator::TTarget> TNavigator::TargetAt(int Line, int Byte, QString* Why) const {
  if (!FStructure) {
    if (Why) *Why = QStringLiteral("The structure of this file is not known yet");
    return std::nullopt;
  }
  const TPlace At = PlaceOf(Line, Byte);
  for (const TStructureItem& Item : FStructure->Items()) {
    if (Item.Kind != TItemKind::UsedUnit && Item.Kind != TItemKind::Include) continue;
    // A caret just after the name still points at it.
    const TPlace Before = PlaceOf(Line, std::max(0, Byte - 1));
    // End is exclusive. For an item in columns 6 to 13 with End at 14, a caret at column 14 misses
    // the first test and passes the second with column 13.
    if (!((At >= Item.Start && At < Item.End) || (Before >= Item.Start && Before < Item.End))) continue;
    if (Item.Kind == TItemKind::Include) {
      std::string File = FindReferencedFile(TReferenceKind::Include, Item.Name, FFile, FSearch);
      if (File.empty()) {
        if (Why) *Why = QStringLiteral("Include file %1 was not found").arg(Text(Item.Name));
        return std::nullopt;
      }
      // An include has no {$mode} of its own: it is read as its includer
      // reads the text where it is named.
      return TTarget{std::move(File), 0, 0, IncludedDialect(FDocument, Item.Start.Line)};
    }
    return InUsedUnits(std::string(Item.Name), Why);
  }
  bool FormNamed = false;
  if (std::optional<TTarget> Form = FormAt(Line, Byte, Why, FormNamed)) return Form;
  if (FormNamed) return std::nullopt;
  const std::optional<TNameAt> Word = NameAt(Line, Byte);
  if (!Word) {
    if (Why) *Why = QStringLiteral("No name here to follow");
    return std::nullopt;
  }
  // The caret may be in the middle of the word or just behind it. Lookup and the comparison with
  // NameAt below need the place where the word starts.
  const TTextPos WordPos = FView->PosOfOffset(Word->Offset);
  const TPlace WordAt = PlaceOf(WordPos.Line, static_cast<int>(WordPos.Byte));
  if (const std::int32_t Found = FStructure->Lookup(Word->Name, WordAt); Found >= 0) {
    const TStructureItem* Item = &FStructure->Items()[static_cast<std::size_t>(Found)];
    // On the declaration itself, the other half of the pair is where to go.
    if (Item->NameAt == WordAt && Item->Counterpart >= 0)
      Item = &FStructure->Items()[static_cast<std::size_t>(Item->Counterpart)];
    return TTarget{{}, Item->NameAt.Line, Item->NameAt.Column - 1, std::nullopt};
  }
  if (std::optional<TTarget> Outside = InUsedUnits(Word->Name, Why)) return Outside;
  // A message from InUsedUnits about a missing unit file is more exact and is kept.
  if (Why && Why->isEmpty()) *Why = QStringLiteral("No declaration of %1 was found").arg(QString::fromStdString(Word->Name));
  return std::nullopt;
}

bool TNavigator::FollowAt(int Line, int Byte) {
  // The command may come before the scan has ended, so the wait here gives TargetAt its structure.
  WaitForStructure();
  QString Why;
  const std::optional<TTarget> Target = TargetAt(Line, Byte, &Why);
  if (!Target) {
    emit Notice(Why);
    return false;
  }
  return JumpTo(Target->File, Target->Line, Target->Byte, Target->Dialect);
}

bool TNavigator::FollowCaret() {
  // With a selection its start counts: if "Foo.Bar" is selected, Foo is followed, wherever the
  // caret stands.
  const TTextPos At = FView->HasSelection() ? FView->SelStart() : FView->SelCaret();
  return FollowAt(At.Line, static_cast<int>(At.Byte));
}

TJumpPlace TNavigator::Here() const {
  const TTextPos Caret = FView->SelCaret();
  return {FFile, Caret.Line, static_cast<int>(Caret.Byte), FView->TopLine()};
}

// Returns to a remembered place without calling FHistory.Leave, since moving through the history
// must not add to it as a new jump does.
void TNavigator::ShowPlace(const TJumpPlace& Place) {
  if (Place.File != FFile && !FOpen(Place.File, std::nullopt)) return;
  const TTextPos Pos{Place.Line, static_cast<std::uint32_t>(std::max(0, Place.Byte))};
  FView->SetSelection(Pos, Pos);
  // The remembered top line restores the earlier view of the text. EnsureVisible then corrects it
  // if the caret would lie outside, for example in a window that is now smaller.
  FView->ScrollTo(Place.TopLine, 0);
  FView->EnsureVisible(FView->SelCaret());
  HistoryMoved();
}

bool TNavigator::JumpTo(const std::string& File, int Line, int Byte, std::optional<TDialectState> Inherited) {
  // The starting place is read before FOpen, which may change the file and the caret. It enters
  // the history only after the file was opened, so a failed jump leaves no entry.
  const TJumpPlace From = Here();
  if (!File.empty() && File != FFile && !FOpen(File, Inherited)) return false;
  FHistory.Leave(From);
  const TTextPos Pos{Line, static_cast<std::uint32_t>(std::max(0, Byte))};
  FView->SetSelection(Pos, Pos);
  if (Line < FView->TopLine() || Line >= FView->TopLine() + FView->VisibleLines()) FView->ScrollLineToThird(Line);
  HistoryMoved();
  FView->setFocus();
  return true;
}

void TNavigator::HistoryMoved() {
  BackAction->setEnabled(FHistory.CanGoBack());
  ForwardAction->setEnabled(FHistory.CanGoForward());
}

bool TNavigator::GoBack() {
  // The current place is passed in before ShowPlace moves the caret away from it.
  const std::optional<TJumpPlace> To = FHistory.Back(Here());
  if (!To) return false;
  ShowPlace(*To);
  return true;
}

bool TNavigator::GoForward() {
  const std::optional<TJumpPlace> To = FHistory.Forward(Here());
  if (!To) return false;
  ShowPlace(*To);
  return true;
}

// Moves the caret between the two ends of a block. It sets the selection directly instead of using
// JumpTo, so these moves add nothing to the history.
bool TNavigator::JumpToPair() {
  WaitForStructure();
  if (!FStructure || FView->GetLineCount() == 0) return false;
  const TTextPos Caret = FView->SelCaret();
  TPlace At = PlaceOf(Caret.Line, static_cast<int>(Caret.Byte));
  std::int32_t Pair = FStructure->BlockAt(At);
  if (Pair < 0 && Caret.Byte > 0) {
    // At moves back together with the lookup, because OnOpen below must test the byte that found
    // the block. After a "begin" in columns 3 to 7 the caret is at column 8, and only column 7
    // lies on the word.
    At = PlaceOf(Caret.Line, static_cast<int>(Caret.Byte) - 1);
    Pair = FStructure->BlockAt(At);
  }
  if (Pair < 0) {
    emit Notice(QStringLiteral("The caret is on no block word or bracket"));
    return false;
  }
  const TBlockPair& Block = FStructure->Blocks()[static_cast<std::size_t>(Pair)];
  const bool OnOpen = At.Line == Block.Open.Line && At.Column >= Block.Open.Column &&
                      At.Column < Block.Open.Column + Block.OpenLength;
  // Any place that is not on the opening word leads to it, so an invalid target normally means the
  // caret was on the opening word of an unclosed block.
  const TPlace To = OnOpen ? Block.Close : Block.Open;
  if (!To.Valid()) {
    emit Notice(QStringLiteral("This block is not closed"));
    return false;
  }
  const TTextPos Pos{To.Line, static_cast<std::uint32_t>(To.Column - 1)};
  FView->SetSelection(Pos, Pos);
  FView->EnsureVisible(Pos, 2);
  return true;
}

// Climbs from the innermost item around the caret to the first method or routine that has a
// counterpart and jumps there. As this uses JumpTo, the way back is recorded.
bool TNavigator::SwitchDeclaration() {
  WaitForStructure();
  if (!FStructure || FView->GetLineCount() == 0) return false;
  const TTextPos Caret = FView->SelCaret();
  for (std::int32_t I = FStructure->ItemAt(PlaceOf(Caret.Line, static_cast<int>(Caret.Byte))); I >= 0;
       I = FStructure->Items()[static_cast<std::size_t>(I)].Parent) {
    const TStructureItem& Item = FStructure->Items()[static_cast<std::size_t>(I)];
    if (Item.Kind != TItemKind::Method && Item.Kind != TItemKind::Routine) continue;
    // A routine without another half, such as one nested in a method body, does not end the
    // search; the enclosing method may have one.
    if (Item.Counterpart < 0) continue;
    const TStructureItem& Other = FStructure->Items()[static_cast<std::size_t>(Item.Counterpart)];
    return JumpTo({}, Other.NameAt.Line, Other.NameAt.Column - 1);
  }
  emit Notice(QStringLiteral("No declaration or body to switch to here"));
  return false;
}

void TNavigator::ShowItem(int Index) {
  // The index comes from the outline or the symbol picker and is checked against the structure
  // held now.
  if (!FStructure || Index < 0 || static_cast<std::size_t>(Index) >= FStructure->Items().size()) return;
  const TStructureItem& Item = FStructure->Items()[static_cast<std::size_t>(Index)];
  JumpTo({}, Item.NameAt.Line, Item.NameAt.Column - 1);
}

void TNavigator::GoToSymbol() {
  WaitForStructure();
  if (!FStructure) return;
  auto* Picker = new TSymbolPicker(*FStructure, &FWindow);
  Picker->setAttribute(Qt::WA_DeleteOnClose);
  const std::uint64_t Generation = FGeneration;
  // The picker's open returns at once, so another document may be shown before a symbol is chosen.
  // Its index would then mean some other item, and the generation saved above lets such a choice
  // be ignored.
  connect(Picker, &TSymbolPicker::Picked, this, [this, Generation](int Index) {
    if (Generation == FGeneration) ShowItem(Index);
  });
  Picker->open();
}
