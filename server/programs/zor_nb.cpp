// The server for NetBIOS, where a live workstation may be silent for longer.
#include "server/core/program.h"

int main(int argc, char** argv) { return ServerMain({.min_watchdog_secs = 150}, argc, argv); }
