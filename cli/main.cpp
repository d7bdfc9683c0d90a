/*
 * Hands the command line to RunExporter, whose result becomes the exit status.
 */
#include "cli/Exporter.h"

int main(int argc, char** argv) { return RunExporter(argc, argv); }
