#include "hosts/door/door_main.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>

#include "flow/program.h"
#include "hosts/door/door_channel.h"
#include "hosts/door/door_options.h"
#include "hosts/door/spool.h"
#include "hosts/text/caller_policy.h"
#include "hosts/text/text_host.h"
#include "machine/exit_status.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "questionnaire/application_file.h"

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

// A session of a telnet service of its own (no drop file tells the time
// left) ends after this long, unless --minutes says otherwise.
constexpr int64_t kDefaultSessionSeconds = 60 * 60;

bool IsSocket(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Why a run ended, for its log line; `signal` is the signal the door
// received, if any (a status of 130 without one is the caller's Ctrl+C).
std::string Outcome(int status, int signal) {
  switch (status) {
    case kExitIdle:
      return "idle too long";
    case kExitTimeUp:
      return "time up";
    case kExitHungUp:
      return "hung up";
    case kExitError:
      return "ended by the program's error report";
    case kExitNoAnsi:
      return "no ANSI terminal: told the caller and ended";
    case kExitInterrupted:
      if (signal == 0) return "the caller pressed Ctrl+C";
      [[fallthrough]];
    default:
      if (status > 128) return "ended by signal " + std::to_string(status - 128);
      return "ended with status " + std::to_string(status);
  }
}

// What a failing file service hit, in a few words.
std::string FailureCause(const FailDetail& d) {
  if (d.error_number == ENOSPC || d.error_number == EDQUOT) return "disk full";
  std::string cause =
      "cannot " + (d.action.empty() ? std::string("use") : d.action) + " " + Printable(d.file);
  if (d.error_number != 0) {
    cause += " (" + std::string(std::strerror(d.error_number)) + ")";
  } else if (!d.reason.empty()) {
    cause += " (" + Printable(d.reason) + ")";
  }
  return cause;
}

// The host as the door gives it to the machine: the text host, and the
// application published into the spool the moment its file is complete,
// before the closing screen waits for its key, so that a caller who hangs
// up there (or idles, or runs out of time) still has it sent.
class PublishingHost : public Host {
 public:
  PublishingHost(std::unique_ptr<Host> inner, std::function<void()> publish)
      : inner_(std::move(inner)), publish_(std::move(publish)) {}

  void WaitForKey(Machine& machine) override {
    Check(machine);
    inner_->WaitForKey(machine);
  }
  void EndFrame(Machine& machine) override { inner_->EndFrame(machine); }
  void Bell(Machine& machine) override { inner_->Bell(machine); }
  void Shutdown(Machine& machine) override {
    Check(machine);
    inner_->Shutdown(machine);
  }

 private:
  void Check(Machine& machine) {
    if (done_ || machine.dos().completed_replace() != kApplicationFileName) return;
    done_ = true;
    publish_();
  }

  std::unique_ptr<Host> inner_;
  std::function<void()> publish_;
  bool done_ = false;
};

// Standard error taken aside for the run: the door writes one line a run
// to the board's log, so whatever the program would say there in its own
// voice (its advice after the error report, an internal error) is kept
// here and told in that line instead.
class StderrAside {
 public:
  StderrAside() {
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    aside_ = ::memfd_create("zyrapp-stderr", MFD_CLOEXEC);
    if (saved_ < 0 || aside_ < 0 || ::dup2(aside_, STDERR_FILENO) < 0) Restore();
  }
  ~StderrAside() { Restore(); }
  // Standard error back; the first line written aside, if any.
  std::string Restore() {
    std::string first;
    if (aside_ >= 0) {
      char buffer[512];
      const ssize_t n = ::pread(aside_, buffer, sizeof buffer, 0);
      if (n > 0) {
        first.assign(buffer, static_cast<size_t>(n));
        first = first.substr(first.find_first_not_of('\n') == std::string::npos
                                 ? first.size()
                                 : first.find_first_not_of('\n'));
        first = first.substr(0, first.find('\n'));
      }
      ::close(aside_);
      aside_ = -1;
    }
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
    return Printable(first);
  }

 private:
  int saved_ = -1;
  int aside_ = -1;
};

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
  DoorSettings settings = CombineSettings(drop, *options);
  if (!drop && !settings.seconds_left) settings.seconds_left = kDefaultSessionSeconds;

  std::error_code ec;
  const std::filesystem::path spool = std::filesystem::absolute(settings.spool, ec);
  if (ec || !std::filesystem::is_directory(spool, ec) ||
      ::access(spool.c_str(), W_OK | X_OK) != 0) {
    return Trouble("cannot use spool folder " + settings.spool +
                   ": it must be a folder that this user can write to");
  }
  int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO;
  if (settings.transport != DoorTransport::kStdio && settings.socket_fd >= 0) {
    // A handle that is not a socket (a board's log, a terminal) is never
    // taken for the caller's line.
    if (!IsSocket(settings.socket_fd)) {
      return Trouble("the caller's line (descriptor " + std::to_string(settings.socket_fd) +
                     ") is not an open socket: check the drop file's comm handle or --socket");
    }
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
  // Applications of doors that were killed before they published them.
  for (const std::string& saved : CleanStaleRuns(spool)) std::cerr << "zyrapp: " << saved << "\n";

  auto channel = DoorChannel::Open(in_fd, out_fd, settings.transport, error);
  if (!channel) return Trouble(error);

  const std::string who =
      "node " + std::to_string(settings.node) + ", alias \"" + Printable(settings.alias) + "\": ";
  // Each caller's run has a folder of its own, so that callers at the same
  // time never share the logo file or the application.
  errno = 0;
  auto work = WorkFolder::Make(spool, error, RunCaller{settings.node, settings.alias});
  if (!work) {
    const int cause = errno;
    if (cause == ENOSPC || cause == EDQUOT) {
      // No room for even a folder: the caller gets the report the program
      // gives when its first file cannot be made, as a terminal shows it.
      const FatalError full(FailSite::kFileOpenWrite, DosErrorMessage(cause));
      channel->Write("\r\n" + ErrorReport(full) + "\r\n");
      channel->Close();
      std::cerr << "zyrapp: " << who << "application lost: disk full\n";
    } else {
      std::cerr << "zyrapp: " << who << "application lost: " << error << "\n";
    }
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
  CallerLine caller{settings.idle_seconds, settings.seconds_left, settings.backspace_7f};
  caller.says_no_ansi = drop && drop->ansi == false;
  setup.policy = MakeCallerPolicy(caller);
  auto text_host = MakeTextHost(std::move(setup), error);
  if (!text_host) {
    [[maybe_unused]] const int ignored = ::chdir(spool.c_str());
    std::cerr << "zyrapp: " << who << error << "\n";
    return kExitHungUp;
  }
  const std::filesystem::path application = work->path() / kApplicationFileName;
  std::optional<std::string> published;
  std::string lost;
  PublishingHost host(std::move(text_host), [&] {
    published = PublishApplication(
        application, spool, ApplicationBaseName(std::time(nullptr), settings.node, settings.alias),
        lost);
    // Published once: what stays in the folder is no longer the caller's.
    if (published) ::unlink(application.c_str());
  });
  int status = 0;
  std::optional<FailDetail> failure;
  std::string said;
  {
    StderrAside aside;
    Machine machine(host, DosOptions{options->date, options->seed});
    status = RunGuarded(machine, [&] {
      try {
        return RunProgram(machine);
      } catch (const FatalError& e) {
        failure = e.detail();
        throw;
      }
    });
    said = aside.Restore();
  }
  // Leave the working folder before it goes.
  if (::chdir(spool.c_str()) != 0) {
    [[maybe_unused]] const int ignored = ::chdir("/");
  }
  std::string outcome;
  if (published) {
    outcome = "application " + *published;
    if (status != 0) outcome += " (then " + Outcome(status, DoorEndSignal()) + ")";
  } else if (!lost.empty()) {
    outcome = "application lost: " + lost;
    status = kExitError;
  } else if (status == kExitError && failure) {
    const std::string cause = FailureCause(*failure);
    if (cause == "disk full" || failure->file == kApplicationFileName) {
      outcome = "application lost: " + cause;
    } else {
      outcome = "ended by the program's error report: " + cause;
    }
  } else if (status == kExitInternalError) {
    outcome = "application lost: " + (said.empty() ? std::string("internal error") : said);
  } else if (status == 0) {
    outcome = "quit at the menu";
  } else {
    outcome = Outcome(status, DoorEndSignal());
  }
  work->Remove();
  std::cerr << "zyrapp: " << who << outcome << "\n";
  return status;
}

}  // namespace zyr
