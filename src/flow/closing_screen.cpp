/*
 * Prints the closing text, removes the logo file and ends on a pause label; the order matters,
 * because all of it shows on the same screen at the cursor.
 */
#include "flow/closing_screen.h"

#include <string>

#include "ansi/logo_screen.h"
#include "machine/machine.h"
#include "tagtext/tagtext.h"

namespace zyr {

void DeleteLogoFile(Machine& m) {
  // Each command in its own invocation, as the DOS program ran them; what
  // they report is not looked at.
  m.Shell("echo off");
  m.Shell(std::string("del ") + kLogoFileName);
  m.Shell("echo on");
}

void RunClosingScreen(Machine& m) {
  static constexpr const char* kLines[] = {
      "*c\\If  \\You  \\Have \\Finished \\Filling \\This  \\Whole  \\Application (\\With@",
      "*c\\The \\Answers  \\Being \\All  \\The \\Truth), \\Then  \\Please  \\Upload \\This@",
      "*c\\To \\Cinder  \\Vault \\Or \\Give \\It \\To \\One \\Of \\Our \\Members. \\It \\Will@",
      "*c\\Then \\Be  \\Passed \\On \\To  \\One \\Of \\Our  \\Coordinators. \\As \\Soon \\As@",
      "*c\\They  \\Get \\It, \\They  \\Will  \\Contact \\You  \\As \\Soon  \\As \\Possible.@",
      "*c\\The  \\file \\zyr1996.\\app \\has \\been \\created \\in \\the \\current \\dir!!!@@",
  };
  for (const char* line : kLines) PrintTagged(m, line);
  // Runs before the label is printed, so anything the commands report lands between the text and
  // the label.
  DeleteLogoFile(m);
  PrintTagged(m, "*c`08[`02p`10a`15u`10s`02e`08]*p*l");
  // Comes last, since the printing above moves the cursor.
  m.screen().MoveCursor(25, 1);
}

}  // namespace zyr
