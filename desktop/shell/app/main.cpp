// Spinrok, the desktop program. It takes no arguments and reads no variable
// of its own: everything it needs is built in.

#include "spinrok/program/program.hpp"

int main() { return spinrok::run_program(); }
