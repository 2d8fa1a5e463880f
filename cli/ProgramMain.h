// The entry point of each program, the same on every platform: the system's entry point
// (Main_posix.cpp, Main_windows.cpp) calls it with the command-line arguments in UTF-8.
#pragma once

int programMain(int argc, char** argv);
