#include "interop/InteropProgram.h"

int main(int argc, char** argv) { return host::RunProgram(InteropProgram(), argc, argv); }
