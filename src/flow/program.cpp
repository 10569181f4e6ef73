#include "flow/program.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "ansi/logo_screen.h"
#include "ansi/renderer.h"
#include "intro/starfield.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "tagtext/tagtext.h"

namespace zyr {

int RunProgram(Machine& m) {
  m.screen().Clear();
  m.dos().Randomize(m.dos().Timer());
  m.SetGraphicsMode();
  RunStarfieldIntro(m);
  m.SetTextMode();
  AnsiRenderer renderer;
  RunLogoScreen(m, renderer);
  // The skeleton of the rest of the run, until the menu and the
  // questionnaire are written.
  PrintTagged(m, "*c`08[`02p`10a`15u`10s`02e`08]*p*l");
  m.screen().SetColors(15, 0);
  m.Shell("echo off");
  m.Shell(std::string("del ") + kLogoFileName);
  m.Shell("echo on");
  m.screen().MoveCursor(25, 1);
  return 0;
}

namespace {

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int RunGuarded(Machine& m, const std::function<int()>& body) {
  try {
    const int status = body();
    m.host().Shutdown(m);
    return status;
  } catch (const FatalError& error) {
    // The report goes on the emulated screen, as the PC showed it, and to
    // the real terminal once the host has given it back.
    TextScreen& s = m.screen();
    s.LineEnd();
    s.PrintText(ErrorReport(error));
    s.LineEnd();
    try {
      m.host().Shutdown(m);
    } catch (const std::exception&) {
      // The report still has to reach the user.
    }
    WriteAll(STDERR_FILENO, "\n" + ErrorReport(error) + "\n");
    return kExitError;
  } catch (const RunEnded& end) {
    if (end.status() >= 128) {
      // An interrupt: nothing of the run is left behind but an application
      // that was already complete.
      ::unlink(kLogoFileName);
    }
    try {
      m.host().Shutdown(m);
    } catch (const std::exception&) {
    }
    if (!end.message().empty()) WriteAll(STDERR_FILENO, end.message() + "\n");
    return end.status();
  }
}

}  // namespace zyr
