/*
 * Hands the command line to runInspect and returns its exit code.
 */
#include "inspect/inspect_run.h"

int main(int argc, char** argv) { return vemo::inspect::runInspect(argc, argv); }
