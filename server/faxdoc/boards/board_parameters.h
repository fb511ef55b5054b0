// GFAX.$DC: the lines that set a board up again after a reset.
#pragma once

#include <string>

std::string ParameterFileName();

// Sends the driver the board's lines, from its INIT line on.
void LoadBoardParams(int board);
