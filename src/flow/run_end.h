// The lines the program adds in its own voice at the end of a run, once the
// terminal is given back: advice after the error report, and where the
// finished application was written.
#pragma once

#include <string>

namespace zyr {

class FatalError;

// The current folder as the lines name it, made printable; "." when it has
// no name.
std::string CurrentFolder();

// `text` with its control bytes written as \xNN, so that a line naming it
// cannot drive the terminal it is shown on.
std::string Printable(const std::string& text);

// One line that follows the error report on standard error: what failed,
// on which file in which folder and why, and what to do about it, e.g.
// "zyrapp: cannot create tmp.$$$ in /home/x/apps (permission denied): run
// zyrapp in a folder you can write to". No line end.
std::string AdviceLine(const FatalError& error, const std::string& folder);

// The line on standard output after a finished run: where the application
// is and how to read it. No line end.
std::string ApplicationFileLine(const std::string& folder, const std::string& file);

}  // namespace zyr
