#pragma once
// The outline of a unit beside the view: its uses, its types with their
// members (and the bodies of their methods under them), its routines with
// the routines nested in them, its constants, variables, resource strings
// and includes, each group shown only when it has something. A filter box
// above keeps the entries whose name holds its text (in any letter case)
// and the entries around them. A click, or Enter, on an entry asks to show
// it; the entry around the caret is selected as the reader moves.

#include <QWidget>
#include <vector>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TUnitStructure;

class TOutlinePanel : public QWidget {
  Q_OBJECT

public:
  explicit TOutlinePanel(QWidget* Parent = nullptr);

  // Structure must stay alive and unchanged until the next call; nullptr
  // empties the outline.
  void SetStructure(const TUnitStructure* Structure);
  // Selects the entry of structure item Index, or of the nearest item
  // around it that has one; nothing is asked to be shown.
  void SelectItem(int Index);

  QTreeWidget* Tree() const { return FTree; }
  QLineEdit* Filter() const { return FFilter; }
  // The tree's entry of item Index; nullptr when it has none.
  QTreeWidgetItem* EntryOf(int Index) const;

  // Entries listed at most; a larger unit lists its first ones and says so.
  static constexpr int MaxEntries = 50000;

signals:
  void ItemActivated(int Index);

protected:
  void showEvent(QShowEvent* Event) override;

private:
  void Build();
  void ApplyFilter();

  QLineEdit* FFilter = nullptr;
  QTreeWidget* FTree = nullptr;
  const TUnitStructure* FStructure = nullptr;
  std::vector<QTreeWidgetItem*> FEntries;  // by item index; nullptr for items without one
  bool FSelecting = false;
  bool FBuilt = false;
  int FSelected = -1;  // the item around the caret, selected once built
};
