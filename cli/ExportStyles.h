#pragma once
// The styles an export is written in: those the user set in the viewer.

#include <optional>
#include <string>

#include "styles/TokenStyles.h"

// With SettingsFile, that file; otherwise the viewer's settings file, found
// from this program's folder (ProgramPath is the fallback when the running
// executable's path cannot be read). Keys missing from the file, or the file
// missing altogether, give the built-in defaults. Throws EUsageError when
// SettingsFile names something that cannot be read, or is not a regular
// file (a FIFO would hold the export up, a device need never end), or is
// larger than SettingsSizeLimit: exporting in other colors than asked for,
// without a word, would be worse than stopping. Either file is read once.
// With Scheme (a key FindColorScheme knows), that scheme's styles and no
// file at all.
TStyleTable LoadExportStyles(const std::optional<std::string>& SettingsFile,
                             const std::optional<std::string>& Scheme,
                             const std::string& ProgramPath);
