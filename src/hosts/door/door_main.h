// The door's start-up: the command line, the drop file, the caller's
// private working folder, the run, the publishing of the application and
// the log line.
#pragma once

#include <string>
#include <vector>

namespace zyr {

// Runs the door for the arguments after the program name; returns the
// exit status.
int RunDoorMain(const std::vector<std::string>& args);

}  // namespace zyr
