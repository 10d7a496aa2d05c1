/*
 * Passes the command line on and returns RunBrackwater's result as exit code.
 */
#include "app/programblock.h"

int main(int argc, char** argv) { return RunBrackwater(argc, argv); }
