// libvterm's side of `zyrapp --view FILE`: the same file read the same way,
// block by block through the DOS file service up to its end or a 1Ah byte,
// drawn on an 80x25 libvterm screen. bench/view_cpu.py times the two
// processes side by side.
#include <vterm.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "machine/dos.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zyr_vterm_view FILE\n");
    return 2;
  }
  try {
    zyr::Dos dos;
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    dos.Open(argv[1], zyr::OpenMode::kRead);
    while (!dos.Eof()) {
      const std::string_view block = dos.ReadBlock();
      vterm_input_write(vt, block.data(), block.size());
    }
    dos.Close();
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    vterm_free(vt);
    return cell.chars[0] == 0xFFFFFFFF ? 1 : 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zyr_vterm_view: %s\n", error.what());
    return 2;
  }
}
