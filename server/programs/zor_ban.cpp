// The server for VINES, whose user names are longer.
#include "server/core/program.h"

int main(int argc, char** argv) { return ServerMain({.user_name_width = 65}, argc, argv); }
