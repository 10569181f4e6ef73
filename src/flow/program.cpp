#include "flow/program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "ansi/logo_screen.h"
#include "ansi/renderer.h"
#include "flow/closing_screen.h"
#include "flow/role_menu.h"
#include "flow/run_end.h"
#include "intro/starfield.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "questionnaire/application_file.h"
#include "questionnaire/questionnaire.h"

namespace zyr {

int RunQuitSequence(Machine& m) {
  m.screen().SetColors(15, 0);
  DeleteLogoFile(m);
  m.screen().MoveCursor(25, 1);
  return 0;
}

int RunProgram(Machine& m) {
  m.screen().Clear();
  m.dos().Randomize(m.dos().Timer());
  m.SetGraphicsMode();
  RunStarfieldIntro(m);
  m.SetTextMode();
  AnsiRenderer renderer;
  RunLogoScreen(m, renderer);
  const std::optional<std::string> chosen_role = RunRoleMenu(m);
  if (!chosen_role) return RunQuitSequence(m);
  const ApplicationAnswers answers = RunQuestionnaire(m, *chosen_role);
  try {
    WriteApplicationFile(m, *chosen_role, answers);
  } catch (FatalError& error) {
    // The report ends the run as it always has; the answers go with it, to
    // be kept where the user can reach them.
    std::string date;
    try {
      date = m.dos().Date();
    } catch (const FatalError&) {
    }
    error.set_unwritten(ApplicationText(date, *chosen_role, answers));
    throw;
  }
  RunClosingScreen(m);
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
  // Every way out but the finished run and the quit (which delete it as the
  // DOS program did) removes the logo file, but only the one this run wrote:
  // a tmp.$$$ that was there before the logo phase, or that took the name
  // since, is not ours to delete.
  const auto remove_logo_file = [&m] { m.dos().RemoveWrittenFile(kLogoFileName); };
  try {
    const int status = body();
    m.host().Shutdown(m);
    if (status == 0 && m.dos().completed_replace() == kApplicationFileName) {
      const char* home = std::getenv("HOME");
      WriteAll(STDOUT_FILENO, ApplicationFileLine(CurrentFolder(), kApplicationFileName,
                                                  home ? Printable(home) : "") +
                                  "\n");
    }
    return status;
  } catch (const FatalError& error) {
    remove_logo_file();
    // The report goes on the emulated screen, as the PC showed it, and to
    // the real terminal once the host has given it back, followed by one
    // line of ours that says what to do.
    TextScreen& s = m.screen();
    s.LineEnd();
    s.PrintText(ErrorReport(error));
    s.LineEnd();
    try {
      m.host().Shutdown(m);
    } catch (const std::exception&) {
      // The report still has to reach the user.
    }
    std::string advice = AdviceLine(error, CurrentFolder());
    if (!error.unwritten().empty()) {
      advice += "; " + KeptLine(KeepApplication(kApplicationFileName, error.unwritten()));
    }
    WriteAll(STDERR_FILENO, "\n" + ErrorReport(error) + "\n" + advice + "\n");
    return kExitError;
  } catch (const RunEnded& end) {
    // An interrupt, a key script that ran out, a snapshot that could not be
    // written: nothing of the run is left behind but an application that
    // was already complete.
    remove_logo_file();
    try {
      m.host().Shutdown(m);
    } catch (const std::exception&) {
    }
    if (!end.message().empty()) WriteAll(STDERR_FILENO, end.message() + "\n");
    return end.status();
  } catch (const std::exception& unexpected) {
    // A fault of ours rather than of a machine service: the terminal still
    // comes back first, then one line says what went wrong.
    remove_logo_file();
    try {
      m.host().Shutdown(m);
    } catch (const std::exception&) {
    }
    WriteAll(STDERR_FILENO, std::string("zyrapp: internal error: ") + unexpected.what() + "\n");
    return kExitInternalError;
  }
}

}  // namespace zyr
