// zyrapp: the ZYR membership-application generator.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ansi/viewer.h"
#include "app/options.h"
#include "flow/program.h"
#include "hosts/script/script_host.h"
#ifdef ZYR_WITH_DOOR
#include "hosts/door/door_main.h"
#include "hosts/door/door_options.h"
#endif
#include "hosts/terminal/terminal_host.h"
#ifdef ZYR_WITH_WINDOW
#include "hosts/window/window_start.h"
#endif
#include "machine/exit_status.h"
#include "machine/machine.h"

namespace {

int Usage(const std::string& message) {
  std::cerr << "zyrapp: " << message << "\nTry 'zyrapp --help' for more information.\n";
  return zyr::kExitUsage;
}

int Trouble(const std::string& message) {
  std::cerr << "zyrapp: " << message << "\n";
  return zyr::kExitUsage;
}

#ifdef ZYR_WITH_WINDOW
// Loads the window's module and opens the window with it. The module is
// looked for where it is installed beside the program, then where the
// build tree puts it; it stays loaded for the rest of the run.
std::unique_ptr<zyr::Host> OpenWindow(const zyr::WindowOptions& options, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "cannot open a window: cannot find the program's own folder: " + ec.message();
    return nullptr;
  }
  const fs::path installed =
      (program.parent_path() / ZYR_WINDOW_MODULE_INSTALLED).lexically_normal();
  fs::path module = installed;
  if (!fs::exists(module, ec)) {
    const fs::path built = program.parent_path() / ZYR_WINDOW_MODULE_BUILT;
    if (fs::exists(built, ec)) module = built;
  }
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = "cannot open a window: cannot load the window module (" +
            std::string(why ? why : module.string()) +
            "); reinstall zyrapp, or run it in a terminal";
    return nullptr;
  }
  const auto open =
      reinterpret_cast<zyr::OpenWindowFunction>(::dlsym(handle, zyr::kOpenWindowSymbol));
  if (open == nullptr) {
    error = "cannot open a window: " + module.string() +
            " is not zyrapp's window module; reinstall zyrapp, or run it in a terminal";
    return nullptr;
  }
  return std::unique_ptr<zyr::Host>(open(ZYR_VERSION, options, error));
}
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace zyr;
  // A write past a file-size limit or to a closed pipe fails with an error
  // (EFBIG: "Disk full") that the program reports, instead of killing it
  // with a partial file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
#ifdef ZYR_WITH_DOOR
  if (IsDoorCommandLine(std::vector<std::string>(argv + 1, argv + argc))) {
    return RunDoorMain(std::vector<std::string>(argv + 1, argv + argc));
  }
#else
  for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string arg = argv[i];
    if (arg == "--door" || arg.rfind("--door=", 0) == 0) {
      return Trouble("this zyrapp was built without the BBS door (libtelnet-dev was missing)");
    }
  }
#endif
  std::string error;
  const auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) return Usage(error);
  if (options->help) {
    std::cout << HelpText();
    return 0;
  }
  if (options->version) {
    std::cout << VersionText();
    return 0;
  }

  std::optional<std::filesystem::path> view_file;
  if (options->view) {
    view_file = ResolveViewFile(*options->view, error);
    if (!view_file) return Trouble(error);
  }

  std::unique_ptr<Host> host;
  std::optional<std::filesystem::path> snapshots;
  if (options->snapshots) {
    // Only the folder itself is made: a mistyped parent is an error, not
    // a tree of new folders.
    std::error_code ec;
    std::filesystem::create_directory(*options->snapshots, ec);
    if (ec) {
      return Trouble("cannot create snapshot folder " + *options->snapshots + ": " + ec.message());
    }
    if (!std::filesystem::is_directory(*options->snapshots, ec)) {
      return Trouble("cannot use snapshot folder " + *options->snapshots + ": not a folder");
    }
    snapshots = *options->snapshots;
  }
  std::vector<PictureKind> pictures;
  for (const std::string& kind : options->png) pictures.push_back(*ParsePictureKind(kind));
#ifndef ZYR_WITH_PNG
  constexpr const char* kWithoutPng =
      "this zyrapp was built without PNG pictures (libpng-dev was missing)";
  if (!pictures.empty()) return Trouble(kWithoutPng);
#endif
  if (options->script) {
    const std::optional<std::string> text = ReadKeyScriptFile(*options->script, error);
    if (!text) return Trouble(error);
    ScriptError script_error;
    auto items = ParseKeyScript(*text, script_error);
    if (!items) {
      return Trouble(*options->script + ":" + std::to_string(script_error.line) + ": " +
                     script_error.message);
    }
#ifndef ZYR_WITH_PNG
    if (std::any_of(items->begin(), items->end(),
                    [](const ScriptItem& item) { return !item.pictures.empty(); })) {
      return Trouble(kWithoutPng);
    }
#endif
    host = std::make_unique<ScriptHost>(std::move(*items), snapshots, pictures);
  } else if (view_file && snapshots) {
    // A headless view: draw, write the final snapshot, wait for nothing.
    host = std::make_unique<ScriptHost>(std::vector<ScriptItem>{}, snapshots, pictures);
  } else {
#ifdef ZYR_WITH_WINDOW
    // Without a terminal but on a desktop, the window is the way to run.
    const bool terminal = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    if (options->window || (!terminal && DisplayAvailable())) {
      WindowOptions window;
      window.fps = options->terminal.fps;
      window.aspect = options->aspect;
      host = OpenWindow(window, error);
      if (!host) return Trouble(error);
    }
#else
    if (options->window) {
      return Trouble(
          "this zyrapp was built without windows (SDL2 was missing); run it in a terminal");
    }
#endif
    if (!host) {
      for (const auto& [fd, name] : {std::pair{STDIN_FILENO, "input"}, {STDOUT_FILENO, "output"}}) {
        if (!::isatty(fd)) {
          return Trouble(std::string("standard ") + name +
                         " is not a terminal; to run without one, give keys with --script FILE");
        }
      }
      host = MakeTerminalHost(options->terminal, error);
    }
    if (!host) return Trouble(error);
  }

  Machine machine(*host, DosOptions{options->date, options->seed});
  if (view_file) {
    const bool wait_for_key = !snapshots || options->script;
    return RunGuarded(machine, [&] { return ViewAnsiFile(machine, *view_file, wait_for_key); });
  }
  return RunGuarded(machine, [&] { return RunProgram(machine); });
}
