// zyrapp: the ZYR membership-application generator.
#include <dlfcn.h>
#include <fcntl.h>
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
#include "hosts/script/art_picture.h"
#include "hosts/script/script_host.h"
#ifdef ZYR_WITH_DOOR
#include "hosts/door/door_main.h"
#include "hosts/door/door_options.h"
#endif
#include "hosts/terminal/terminal_host.h"
#ifdef ZYR_WITH_WINDOW
#include "hosts/window/window_start.h"
#endif
#include "machine/cp437.h"
#include "machine/exit_status.h"
#include "machine/machine.h"
#include "machine/regular_file.h"

#if defined(__SANITIZE_ADDRESS__) && defined(ZYR_WITH_WINDOW)
// The sanitizer builds: the libraries behind the window's module (SDL and
// the D-Bus client it starts) keep some memory to the end of the process;
// the leak check looks at ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libSDL2-2.0.so\nleak:libdbus-1.so\n";
}
// ... and says nothing of them, so that standard error stays the program's.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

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
zyr::ArtSettings ArtSettingsOf(const zyr::Options& o) {
  zyr::ArtSettings settings;
  settings.ice = o.ice;
  settings.line_ends = o.line_ends == "unix"  ? zyr::LineEnds::kUnix
                       : o.line_ends == "dos" ? zyr::LineEnds::kDos
                                              : zyr::LineEnds::kAuto;
  return settings;
}

// A file named on the command line, read for --info or --render: "-" is
// standard input.
std::optional<zyr::ArtFile> ReadNamedArt(const std::string& name, const zyr::ArtSettings& settings,
                                         std::string& error) {
  using namespace zyr;
  if (name == "-") {
    const std::optional<std::string> bytes = ReadViewInput(STDIN_FILENO, error);
    if (!bytes) return std::nullopt;
    return ReadArtFile(*bytes, settings);
  }
  const auto path = ResolveViewFile(name, error);
  if (!path) return std::nullopt;
  return LoadArtFile(*path, name, settings, error);
}

// --info FILE...: each file's SAUCE record, under its name when there are
// several.
int PrintArtInfo(const std::vector<std::string>& names) {
  int status = 0;
  for (const std::string& name : names) {
    std::string error;
    const auto art = ReadNamedArt(name, {}, error);
    if (!art) {
      std::cerr << "zyrapp: " << error << "\n";
      status = zyr::kExitCannotView;
      continue;
    }
    if (names.size() > 1) std::cout << zyr::Cp437ToUtf8(name) << ":\n";
    std::cout << zyr::SauceInfoText(art->sauce);
  }
  return status;
}

// --render OUT.png FILE: the whole piece as one picture.
int RenderArt(const zyr::Options& o) {
  using namespace zyr;
#ifndef ZYR_WITH_PNG
  (void)o;
  return Trouble("this zyrapp was built without PNG pictures (libpng-dev was missing)");
#else
  std::string error;
  const std::string& name = o.files.front();
  const auto art = ReadNamedArt(name, ArtSettingsOf(o), error);
  if (!art) return Trouble(error);
  const ArtPiece piece = DrawArtPiece(*art);
  int spacing = o.letter_spacing;
  if (spacing == 0 && art->sauce) spacing = art->sauce->LetterSpacing();
  const std::string reason = WriteRegularFile(
      *o.render, ArtPicturePng(piece.cells, ArtPiece::kColumns, spacing, art->ice, piece.exact));
  if (!reason.empty()) return Trouble("cannot write " + *o.render + ": " + reason);
  if (piece.cut) {
    std::cerr << "zyrapp: " << name << " is taller than " << ArtPiece::kMaxRows
              << " rows: the picture shows the first " << ArtPiece::kMaxRows << "\n";
  }
  return 0;
#endif
}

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

  if (options->info) {
    std::vector<std::string> names{*options->info};
    names.insert(names.end(), options->files.begin(), options->files.end());
    return PrintArtInfo(names);
  }
  if (options->render) return RenderArt(*options);

  // Every file is looked at before the run starts; standard input is read
  // through, and the keys then come from the terminal.
  std::vector<ViewSource> view_files;
  if (options->view) {
    std::vector<std::string> names{*options->view};
    names.insert(names.end(), options->files.begin(), options->files.end());
    for (const std::string& name : names) {
      ViewSource source{name, {}, std::nullopt};
      if (name == "-") {
        for (const ViewSource& seen : view_files) {
          if (seen.bytes) return Trouble("standard input (-) can be viewed only once");
        }
        source.bytes = ReadViewInput(STDIN_FILENO, error);
        if (!source.bytes) return Trouble(error);
        if (!::isatty(STDIN_FILENO)) {
          const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
          if (tty >= 0) {
            ::dup2(tty, STDIN_FILENO);
            ::close(tty);
          }
        }
      } else {
        const auto path = ResolveViewFile(name, error);
        if (!path) return Trouble(error);
        source.path = *path;
      }
      view_files.push_back(std::move(source));
    }
  }
  const bool view_file = !view_files.empty();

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
    // The viewer draws the text screen alone: a framebuffer picture would
    // be black.
    for (const ScriptItem& item : *items) {
      for (const PictureKind& kind : item.pictures) {
        if (view_file && kind.source == PictureKind::Source::kVga) {
          return Trouble(*options->script + ":" + std::to_string(item.line) +
                         ": vga pictures show the graphics mode, which the viewer never "
                         "shows: use text or textNx");
        }
      }
    }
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
      TerminalSettings settings = options->terminal;
      settings.mouse_wheel = view_file;  // the viewer pages with the wheel
      host = MakeTerminalHost(settings, error);
    }
    if (!host) return Trouble(error);
  }

  Machine machine(*host, DosOptions{options->date, options->seed});
  if (view_file) {
    ViewOptions view;
    view.art = ArtSettingsOf(*options);
    view.baud = options->baud;
    view.fps = options->terminal.fps;
    view.wait_for_key = !snapshots || options->script;
    return RunGuarded(machine, [&] { return ViewArtFiles(machine, view_files, view); });
  }
  return RunGuarded(machine, [&] { return RunProgram(machine); });
}
