// The server for IPX/SPX networks.
#include "server/core/program.h"

int main(int argc, char** argv) { return ServerMain({}, argc, argv); }
