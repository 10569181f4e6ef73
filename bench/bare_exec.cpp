// The floor of the start-up goals: a process that does nothing but start,
// write one byte and end (or, given "wait", wait to be killed), built as
// the program is. bench/goals.py measures it beside zyrapp.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (::write(STDOUT_FILENO, "x", 1) != 1) return 1;
  if (argc > 1 && std::strcmp(argv[1], "wait") == 0) ::pause();
  return 0;
}
