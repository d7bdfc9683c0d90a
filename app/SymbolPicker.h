#pragma once
// Go to Symbol: a small list over the declarations of the shown unit,
// filtered as the reader types. Names that begin with the text come first,
// then names that hold it, then names that hold its letters in order
// ("tsls" finds TStringList.Sort); shorter names first within each. Enter
// or a click picks the entry; Escape closes the list.

#include <QDialog>
#include <vector>

class QLineEdit;
class QListWidget;
class TUnitStructure;

class TSymbolPicker : public QDialog {
  Q_OBJECT

public:
  // Structure must outlive the picker.
  TSymbolPicker(const TUnitStructure& Structure, QWidget* Parent);

  QLineEdit* Query() const { return FQuery; }
  QListWidget* List() const { return FList; }

signals:
  void Picked(int Index);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Refill();
  void Pick();

  struct TEntry {
    int Index;
    QString Name;  // qualified
    QString Kind;
  };
  std::vector<TEntry> FEntries;
  QLineEdit* FQuery = nullptr;
  QListWidget* FList = nullptr;
};
