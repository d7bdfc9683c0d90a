#pragma once
// Quick open's matching of file names: the letters of a query, in order
// but not necessarily together ("tcomp" in "TComponent.pp"), letter case
// folded for A-Z. A match in the file's own name beats one that needs its
// folders; then a match that starts words and keeps letters together
// beats a scattered one. Plain C++, no Qt.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How well Query matches Path (a relative path with "/" between names),
// higher is better; nullopt when Query's letters are not all in Path in
// order. An empty query matches everything with 0.
std::optional<int> NameMatchScore(std::string_view Query, std::string_view Path);

// The places in Path that the best match takes, one per byte of Query (for
// marking them); empty when it does not match.
std::vector<std::size_t> NameMatchPlaces(std::string_view Query, std::string_view Path);

// The indices of the Paths that Query matches, best first; equal scores
// put the shorter path first, then the earlier in Paths. At most Limit.
std::vector<std::size_t> RankNames(std::string_view Query, const std::vector<std::string>& Paths,
                                   std::size_t Limit);
