/*
 * Builds a submenu of checkable entries, one for automatic reading and one for each encoding of
 * the source table, tied to the caller by two functions: one is told of a choice, the other is
 * asked what is in effect.
 */
#include "app/EncodingMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "tokenizer/SourceEncoding.h"

namespace {

QString FromView(std::string_view Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

} // namespace

QMenu* AddEncodingMenu(QMenu* Parent, std::function<void(const TSourceEncoding*)> OnChoose,
                       std::function<const TSourceEncoding*()> Current) {
  QMenu* Menu = Parent->addMenu(QStringLiteral("&Encoding"));
  Menu->setObjectName(QStringLiteral("Encoding1"));
  auto* Group = new QActionGroup(Menu);
  auto Add = [&](const QString& Text, const QString& Name, const TSourceEncoding* Encoding) {
    QAction* Entry = Menu->addAction(Text);
    Entry->setObjectName(Name);
    Entry->setCheckable(true);
    // The encoding's address identifies the entry when the menu opens, so the table's elements
    // must outlive the menu.
    Entry->setData(QVariant::fromValue(static_cast<const void*>(Encoding)));
    Group->addAction(Entry);
    QObject::connect(Entry, &QAction::triggered, Menu, [Encoding, OnChoose] { OnChoose(Encoding); });
  };
  Add(QStringLiteral("&Automatic"), QStringLiteral("Encoding_auto"), nullptr);
  // A start value apart from the group numbers puts a separator after Automatic too.
  unsigned LastGroup = ~0u;
  for (const TSourceEncoding& Encoding : SourceEncodings()) {
    if (Encoding.Group != LastGroup) Menu->addSeparator();
    LastGroup = Encoding.Group;
    // The labels hold no "&" that a menu would take for an access key.
    QString Text = FromView(Encoding.Label);
    if (!Encoding.Script.empty()) Text += QStringLiteral(" (") + FromView(Encoding.Script) + u')';
    Add(Text, QStringLiteral("Encoding_") + FromView(Encoding.Key), &Encoding);
  }
  // A click checks its entry at once; comparing again here takes the mark away if the choice did
  // not take effect.
  QObject::connect(Menu, &QMenu::aboutToShow, Menu, [Group, Current] {
    const void* const InEffect = Current();
    for (QAction* Entry : Group->actions()) Entry->setChecked(Entry->data().value<const void*>() == InEffect);
  });
  return Menu;
}
