/*
 * Builds a submenu from the ColorSchemes() table and passes the chosen scheme to the caller's
 * callback. The check marks are worked out afresh from TokenStyles each time the menu opens.
 */
#include "app/SchemeMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "styles/ColorSchemes.h"

QMenu* AddColorSchemeMenu(QMenu* Parent, std::function<void(const TColorScheme&)> OnChoose) {
  QMenu* Menu = Parent->addMenu(QStringLiteral("Color &Scheme"));
  Menu->setObjectName(QStringLiteral("ColorScheme1"));
  auto* Group = new QActionGroup(Menu);
  // ExclusiveOptional lets the group have no checked entry, which is needed when the current
  // styles match no scheme.
  Group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (const TColorScheme& Scheme : ColorSchemes()) {
    // Names are plain words; "&" marks the first letter as the access key.
    QAction* Entry = Menu->addAction(QLatin1Char('&') + QString::fromUtf8(Scheme.Name.data(),
                                                                        Scheme.Name.size()));
    Entry->setObjectName(QStringLiteral("Scheme_") +
                         QString::fromUtf8(Scheme.Key.data(), Scheme.Key.size()));
    Entry->setCheckable(true);
    Group->addAction(Entry);
    // The scheme is captured by reference, so the table must outlive the menu.
    QObject::connect(Entry, &QAction::triggered, Menu, [&Scheme, OnChoose] { OnChoose(Scheme); });
  }
  QObject::connect(Menu, &QMenu::aboutToShow, Menu, [Menu] {
    const TColorScheme* Current = SchemeOfStyles(TokenStyles);
    const QList<QAction*> Entries = Menu->actions();
    // Actions and schemes are paired by index, so this menu must hold just the scheme entries, in
    // table order. A null Current clears all marks.
    for (std::size_t I = 0; I < ColorSchemes().size(); ++I)
      Entries[static_cast<qsizetype>(I)]->setChecked(Current == &ColorSchemes()[I]);
  });
  return Menu;
}
