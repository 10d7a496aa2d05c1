/*
 * Hands the arguments to RunBrackwaterAgent, whose result becomes the exit code.
 */
#include "agent/programblock.h"

int main(int argc, char** argv) { return RunBrackwaterAgent(argc, argv); }
