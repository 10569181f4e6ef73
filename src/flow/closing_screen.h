// The closing screen: what to do with the application, the logo file
// removed, a pause label, the end.
#pragma once

namespace zyr {

class Machine;

// Prints the closing lines below whatever the screen shows, deletes the
// logo file through the command interpreter and waits for one key behind
// the pause label. Leaves the cursor at row 25, column 1.
void RunClosingScreen(Machine& machine);

// The three commands that remove the logo file; whatever they print is
// shown at the cursor.
void DeleteLogoFile(Machine& machine);

}  // namespace zyr
