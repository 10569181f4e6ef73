#include "hosts/door/door_main.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "flow/program.h"
#include "hosts/door/door_channel.h"
#include "hosts/door/door_options.h"
#include "hosts/door/spool.h"
#include "hosts/text/text_host.h"
#include "machine/exit_status.h"
#include "machine/machine.h"

namespace zyr {
namespace {

int Trouble(const std::string& message) {
  std::cerr << "zyrapp: " << message << "\n";
  return kExitUsage;
}

// The alias as the log shows it: printable ASCII, anything else '?'.
std::string Printable(const std::string& s) {
  std::string out;
  for (const char c : s) out += (c >= 0x20 && c < 0x7F && c != '"') ? c : '?';
  return out;
}

std::string Outcome(int status, bool quit) {
  switch (status) {
    case 0:
      return quit ? "quit at the menu" : "finished";
    case kExitIdle:
      return "idle too long";
    case kExitTimeUp:
      return "time up";
    case kExitHungUp:
      return "hung up";
    case kExitError:
      return "ended by the program's error report";
    default:
      if (status > 128) return "ended by signal " + std::to_string(status - 128);
      return "ended with status " + std::to_string(status);
  }
}

}  // namespace

int RunDoorMain(const std::vector<std::string>& args) {
  std::string error;
  const auto options = ParseDoorOptions(args, error);
  if (!options) {
    std::cerr << "zyrapp: " << error << "\nTry 'zyrapp --door --help' for more information.\n";
    return kExitUsage;
  }
  if (options->help) {
    std::cout << DoorHelpText();
    return 0;
  }
  std::optional<DropInfo> drop;
  if (!options->drop_file.empty()) {
    drop = ReadDropFile(options->drop_file, error);
    if (!drop) return Trouble(error);
  }
  const DoorSettings settings = CombineSettings(drop, *options);

  std::error_code ec;
  const std::filesystem::path spool = std::filesystem::absolute(settings.spool, ec);
  if (ec || !std::filesystem::is_directory(spool, ec) ||
      ::access(spool.c_str(), W_OK | X_OK) != 0) {
    return Trouble("cannot use spool folder " + settings.spool +
                   ": it must be a folder that this user can write to");
  }
  int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO;
  if (settings.transport != DoorTransport::kStdio && settings.socket_fd >= 0) {
    in_fd = out_fd = settings.socket_fd;
  } else {
    // The caller's line gets a descriptor of its own, and standard output
    // goes nowhere: what the program writes there for a local user (where
    // the application was left) must not reach the caller.
    out_fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (out_fd < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
      return Trouble(std::string("cannot set up the caller's line: ") + std::strerror(errno));
    }
    ::close(null);
  }
  auto channel = DoorChannel::Open(in_fd, out_fd, settings.transport, error);
  if (!channel) return Trouble(error);

  const std::string who =
      "node " + std::to_string(settings.node) + ", alias \"" + Printable(settings.alias) + "\": ";
  // Each caller's run has a folder of its own, so that callers at the same
  // time never share the logo file or the application.
  auto work = WorkFolder::Make(spool, error);
  if (!work) {
    std::cerr << "zyrapp: " << who << error << "\n";
    return kExitError;
  }
  if (::chdir(work->path().c_str()) != 0) {
    std::cerr << "zyrapp: " << who << "cannot enter " << work->path().string() << ": "
              << std::strerror(errno) << "\n";
    return kExitError;
  }

  // The caller's terminal is one of plain ANSI, in code page 437 unless
  // the sysop or the terminal's type asks for UTF-8.
  TextHostSetup setup;
  setup.channel = std::move(channel);
  setup.profile =
      TerminalProfile::AnsiBbs(settings.utf8 ? OutputEncoding::kUtf8 : OutputEncoding::kCp437);
  setup.settings.fps = options->fps;
  setup.caller = CallerLine{settings.idle_seconds, settings.seconds_left, settings.backspace_7f};
  auto host = MakeTextHost(std::move(setup), error);
  if (!host) {
    [[maybe_unused]] const int ignored = ::chdir(spool.c_str());
    std::cerr << "zyrapp: " << who << error << "\n";
    return kExitHungUp;
  }
  int status = 0;
  {
    Machine machine(*host, DosOptions{options->date, options->seed});
    status = RunGuarded(machine, [&] { return RunProgram(machine); });
  }
  // Leave the working folder before it goes.
  if (::chdir(spool.c_str()) != 0) {
    [[maybe_unused]] const int ignored = ::chdir("/");
  }
  const std::filesystem::path application = work->path() / kApplicationFileName;
  const bool finished = status == 0 && std::filesystem::exists(application, ec);
  std::string outcome = Outcome(status, !finished);
  if (finished) {
    const auto name = PublishApplication(
        application, spool, ApplicationBaseName(std::time(nullptr), settings.node, settings.alias),
        error);
    if (name) {
      outcome = "application " + *name;
    } else {
      outcome = "application lost: " + error;
      status = kExitError;
    }
  }
  work->Remove();
  std::cerr << "zyrapp: " << who << outcome << "\n";
  return status;
}

}  // namespace zyr
