/*
 * Entry point that hands the command line to runHost and returns its exit code.
 */
#include "host/host_main.h"

int main(int argc, char** argv) { return qorvel::host::runHost(argc, argv); }
