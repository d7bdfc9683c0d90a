#pragma once
// The exporter's options that shape the written document rather than choose
// files: line numbers, anchors, fragments, inline styles, the style sheet
// alone, fonts, backgrounds and tab stops. Each applies to some formats
// only; naming one for a format that cannot honour it is a usage error
// rather than a silent no-op.

#include <cstddef>
#include <string_view>
#include <vector>

#include "cli/ExportOptions.h"

// When Args[I] is one of these options, stores it in Options, moves I past
// its value and returns true; returns false for any other word. Throws
// EUsageError for a missing or malformed value.
bool ParseLayoutOption(const std::vector<std::string_view>& Args, std::size_t& I, TExportOptions& Options);

// Throws EUsageError when a layout option given does not apply to the
// chosen format, or --print-style comes with what it cannot use.
void CheckLayoutOptions(const TExportOptions& Options);
