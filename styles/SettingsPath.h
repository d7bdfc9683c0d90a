#pragma once
// Where the settings file lives. The viewer and the exporter share it.

#include <string>
#include <string_view>

#include "styles/IniFile.h"

// The settings file for the viewer executable at ExePath (the exporter,
// installed beside it, passes its own folder + "tintwell"):
// 1. $TINTWELL_SETTINGS when set and not empty;
// 2. ExePath with its extension replaced by ".ini" when that file already
//    exists and the executable does not sit in a system folder (/usr/...,
//    /bin, /sbin): a portable copy carries its settings along. A writable
//    folder alone is no reason, since root may write everywhere;
// 3. else $XDG_CONFIG_HOME/tintwell/tintwell.ini, or with XDG_CONFIG_HOME
//    unset, empty or relative, ~/.config/tintwell/tintwell.ini, where ~ is
//    $HOME or, with HOME unset or empty, the account's home from the
//    password database;
// 4. with no home folder at all, the file of rule 2 even when it does not
//    exist yet, unless it would sit in a system folder: then empty, and
//    there is nowhere to keep settings.
// An empty ExePath skips rule 2. Creates nothing.
std::string SettingsFilePath(std::string_view ExePath);

// The settings file as a TIniFile that creates its folder on first store.
TIniFile OpenSettingsFile(std::string_view ExePath);

// The running program's own path (from /proc/self/exe); empty when unknown.
std::string RunningExecutablePath();
