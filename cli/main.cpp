#include <new>

#include "cli/Exporter.h"

int main(int argc, char** argv) {
  // What no conversion caught: memory that ran out while planning, say.
  try {
    return RunExporter(argc, argv);
  } catch (const std::bad_alloc&) {
    ReportLine("out of memory");
    return 1;
  }
}
