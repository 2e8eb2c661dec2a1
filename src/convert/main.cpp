/*
 * Hands the command line to runConverter and returns its exit status.
 */
#include "convert/run.h"

int main(int argc, char** argv) { return vemo::runConverter(argc, argv); }
