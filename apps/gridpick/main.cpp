// STUB: the command-line host (gridpick play / idl / tour).
#include <cstdio>
int main() { std::puts("gridpick: not yet built"); return 0; }
