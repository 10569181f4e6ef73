#include "ansi/logo_screen.h"

#include "ansi/logo_pieces.h"
#include "ansi/renderer.h"
#include "machine/machine.h"

namespace zyr {

void RunLogoScreen(Machine& m, AnsiRenderer& renderer) {
  Dos& dos = m.dos();
  // An earlier logo file is emptied; a symbolic link of that name is
  // refused by the file service and its target never touched.
  dos.Open(kLogoFileName, OpenMode::kWrite);
  for (size_t i = 0; i < kLogoPieces.size(); ++i) {
    if (LogoPieceEndsLine(i)) {
      dos.WriteLine(kLogoPieces[i]);
    } else {
      dos.Write(kLogoPieces[i]);
    }
  }
  dos.Close();
  // The file is complete on disk before it is read back.
  dos.ResetDisk();

  renderer.screen_columns = TextScreen::kColumns;
  renderer.screen_rows = TextScreen::kRows;
  m.SetTextMode();
  m.screen().SetColors(7, 0);
  m.screen().Clear();

  dos.Open(kLogoFileName, OpenMode::kRead);
  while (!dos.Eof()) {
    AnsiPutChar(m, renderer, dos.ReadBlock());
  }
  dos.Close();
}

}  // namespace zyr
