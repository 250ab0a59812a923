// The program's entry: start-up in its fixed order, the event loop, shutdown.
#pragma once

// Runs the program; the result is the process exit code.
int runProgram(int argc, char** argv);
