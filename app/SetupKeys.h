#pragma once
// The window's keys in the [Setup] section of the settings file. The main
// window reads and writes them from more than one source file, so the names
// live here once and a key cannot be spelled two ways.

inline constexpr const char* SectionSetup = "Setup";
inline constexpr const char* KeyOpenDlgDir = "OpenDlgDir";
inline constexpr const char* KeyLeft = "Bounds.Left";
inline constexpr const char* KeyTop = "Bounds.Top";
inline constexpr const char* KeyWidth = "Bounds.Width";
inline constexpr const char* KeyHeight = "Bounds.Height";
inline constexpr const char* KeySyntax = "Syntax";
inline constexpr const char* KeyDialect = "Dialect";
inline constexpr const char* KeyMaximized = "Maximized";
inline constexpr const char* KeyFontName = "FontName";
inline constexpr const char* KeyFontSize = "FontSize";
inline constexpr const char* KeyLineNumbers = "LineNumbers";
inline constexpr const char* KeyWatchFiles = "WatchFiles";
inline constexpr const char* KeyHiddenMarks = "HiddenMarks";
inline constexpr const char* KeySearchPath = "SearchPath";
inline constexpr const char* KeyMarkOccurrences = "MarkOccurrences";
inline constexpr const char* KeyOutline = "Outline";
inline constexpr const char* KeyFolder = "Folder";
