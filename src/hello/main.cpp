#include "hello/HelloProgram.h"

int main(int argc, char** argv) { return host::RunProgram(HelloProgram(), argc, argv); }
