#pragma once
// The site's script, export/site.js, built into the program
// (tintwell_embed_file in CMakeLists.txt): the site writes it out as it
// stands, beside its style sheet.

#include <string_view>

std::string_view SiteScriptText();
