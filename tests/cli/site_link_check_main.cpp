// site_link_check SITE: every href and src of a written site's pages that
// leads to no file, or to no id in it, one line each ("PAGE: HREF:
// REASON"), then the counts. Exit status 0 when none is broken, 1 when
// some are, 2 when the site cannot be read.

#include <cstdio>
#include <exception>

#include "tests/cli/site_link_check.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: site_link_check SITE\n");
    return 2;
  }
  try {
    const TLinkCheck Result = CheckSite(argv[1]);
    for (const std::string& Line : Result.Broken) std::printf("%s\n", Line.c_str());
    std::printf("%zu pages, %zu links checked, %zu broken\n", Result.Pages, Result.Checked, Result.Broken.size());
    return Result.Broken.empty() ? 0 : 1;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "site_link_check: %s: %s\n", argv[1], E.what());
    return 2;
  }
}
