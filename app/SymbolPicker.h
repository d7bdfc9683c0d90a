#pragma once
// Go to Symbol: a small list over the declarations of the shown unit,
// filtered as the reader types, the letters of the query in order ("tsls"
// finds TStringList.Sort) and ranked as quick open ranks files
// (search/NameMatch.h), a member's own name counting as a file's. Enter or a
// click picks the entry; Escape closes the list.

#include <QDialog>
#include <string>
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
  std::vector<std::string> FPaths;  // each entry's name with "/" for "."
  QLineEdit* FQuery = nullptr;
  QListWidget* FList = nullptr;
};
