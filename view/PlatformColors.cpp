#include "view/PlatformColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>
#include <optional>

namespace {

struct TSysRole {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// The system color indexes (the low byte of a system TColor) against the
// palette roles that play the same part.
constexpr std::array<std::optional<TSysRole>, 31> SysRoles = {{
    TSysRole{QPalette::Active, QPalette::Button},          // scroll bar
    TSysRole{QPalette::Active, QPalette::Window},          // desktop
    TSysRole{QPalette::Active, QPalette::Highlight},       // active caption
    TSysRole{QPalette::Inactive, QPalette::Highlight},     // inactive caption
    TSysRole{QPalette::Active, QPalette::Window},          // menu
    TSysRole{QPalette::Active, QPalette::Base},            // window
    TSysRole{QPalette::Active, QPalette::Shadow},          // window frame
    TSysRole{QPalette::Active, QPalette::WindowText},      // menu text
    TSysRole{QPalette::Active, QPalette::Text},            // window text
    TSysRole{QPalette::Active, QPalette::HighlightedText}, // caption text
    TSysRole{QPalette::Active, QPalette::Window},          // active border
    TSysRole{QPalette::Inactive, QPalette::Window},        // inactive border
    TSysRole{QPalette::Active, QPalette::Mid},             // application workspace
    TSysRole{QPalette::Active, QPalette::Highlight},       // highlight
    TSysRole{QPalette::Active, QPalette::HighlightedText}, // highlighted text
    TSysRole{QPalette::Active, QPalette::Button},          // button face
    TSysRole{QPalette::Active, QPalette::Mid},             // button shadow
    TSysRole{QPalette::Disabled, QPalette::Text},          // gray text
    TSysRole{QPalette::Active, QPalette::ButtonText},      // button text
    TSysRole{QPalette::Inactive, QPalette::HighlightedText}, // inactive caption text
    TSysRole{QPalette::Active, QPalette::Light},           // button highlight
    TSysRole{QPalette::Active, QPalette::Shadow},          // 3D dark shadow
    TSysRole{QPalette::Active, QPalette::Midlight},        // 3D light
    TSysRole{QPalette::Active, QPalette::ToolTipText},     // tooltip text
    TSysRole{QPalette::Active, QPalette::ToolTipBase},     // tooltip background
    std::nullopt,                                          // (unused)
    TSysRole{QPalette::Active, QPalette::Link},            // hot-tracked item
    TSysRole{QPalette::Active, QPalette::Highlight},       // gradient of active caption
    TSysRole{QPalette::Inactive, QPalette::Highlight},     // gradient of inactive caption
    TSysRole{QPalette::Active, QPalette::Highlight},       // menu highlight
    TSysRole{QPalette::Active, QPalette::Window},          // menu bar
}};

TColor PaletteSysColor(TColor SysColor) {
  const unsigned Index = static_cast<unsigned>(SysColor) & 0xFFu;
  if (Index >= SysRoles.size() || !SysRoles[Index]) return clBlack;
  const TSysRole& Entry = *SysRoles[Index];
  return FromQColor(QGuiApplication::palette().color(Entry.Group, Entry.Role));
}

} // namespace

QColor ToQColor(TColor Color) {
  const auto Rgb = static_cast<std::uint32_t>(ColorToRGB(Color));
  return QColor(static_cast<int>(Rgb & 0xFFu), static_cast<int>((Rgb >> 8) & 0xFFu),
                static_cast<int>((Rgb >> 16) & 0xFFu));
}

TColor FromQColor(const QColor& Color) {
  const QColor Rgb = Color.toRgb();
  return static_cast<TColor>(Rgb.red() | (Rgb.green() << 8) | (Rgb.blue() << 16));
}

bool IsDarkPalette(const QPalette& Palette) {
  return Palette.color(QPalette::Window).lightness() < Palette.color(QPalette::WindowText).lightness();
}

void InstallSysColorResolver() { SetSysColorResolver(&PaletteSysColor); }
