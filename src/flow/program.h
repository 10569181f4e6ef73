// The program sequence: every phase in its order, and the quit sequence.
#pragma once

#include <functional>

#include "ansi/logo_screen.h"
#include "questionnaire/application_file.h"

namespace zyr {

class Machine;

// Runs the whole program on the machine and returns its exit status.
int RunProgram(Machine& machine);

// The end after a quit at the role menu: the logo and the menu stay on the
// screen, the logo file is deleted, nothing is written. Returns status 0.
int RunQuitSequence(Machine& machine);

// Runs `body` and turns every way out of it into an exit status: the error
// report (255, then a line of advice), the end of a key script (3), an
// interrupt (130 and the signals' statuses). Every way out but a status
// from `body` removes the logo file this run wrote, and only that one. The
// host is shut down on every way out before anything is written to the real
// terminal; after a finished run one line says where the application is.
int RunGuarded(Machine& machine, const std::function<int()>& body);

}  // namespace zyr
