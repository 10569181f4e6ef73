// The viewer: ANSI art files drawn by the renderer in its art reading and
// paged through on the 80x25 text screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ansi/art_piece.h"
#include "machine/exit_status.h"

namespace zyr {

class Machine;

// The exit status when a file cannot be viewed.
inline constexpr int kExitCannotView = kExitUsage;

// The most a viewed file may hold before its end (a 1Ah byte or the end of
// the file); ANSI art is far smaller, and a file that goes on past this is
// refused rather than read without end. Standard input may hold no more
// than this in all.
inline constexpr uint64_t kMaxViewBytes = uint64_t{64} << 20;

// Checks that `file` is a readable regular file, without waiting on a FIFO
// or opening anything else, and no longer than kMaxViewBytes; returns the path to
// read it by: its real path, since the file service never follows a link.
// Otherwise returns nothing and sets `error` to a one-line message
// ("cannot view FILE: reason").
std::optional<std::filesystem::path> ResolveViewFile(const std::string& file, std::string& error);

// The art of a checked file: its bytes up to the end-of-file byte and the
// SAUCE record at its end. On failure returns nothing and sets `error` as
// ResolveViewFile does, for `name` as the user gave it.
std::optional<ArtFile> LoadArtFile(const std::filesystem::path& path, const std::string& name,
                                   const ArtSettings& settings, std::string& error);

// All of `fd` (standard input) up to its end, at most kMaxViewBytes.
std::optional<std::string> ReadViewInput(int fd, std::string& error);

// One file to view: a checked path, or the bytes of standard input.
struct ViewSource {
  std::string name;                  // as given; "-" for standard input
  std::filesystem::path path;        // from ResolveViewFile, when not standard input
  std::optional<std::string> bytes;  // standard input's
};

struct ViewOptions {
  ArtSettings art;
  // Draw at this many bits a second, ten bits a byte, as a modem line
  // would; 0 draws at once.
  int baud = 0;
  int fps = 35;  // the frames a second that the machine's host shows
  // Page through the files by the keys; without, each file is drawn and
  // shown from its top, and the viewer ends.
  bool wait_for_key = true;
};

// Views the files in turn (n and p go back and forth, q or Esc ends) and
// returns the exit status 0. A file that fails to load ends the run with a
// one-line message and kExitCannotView.
int ViewArtFiles(Machine& machine, const std::vector<ViewSource>& files,
                 const ViewOptions& options);

// One file, checked by ResolveViewFile, viewed with the default settings.
int ViewAnsiFile(Machine& machine, const std::filesystem::path& file, bool wait_for_key);

}  // namespace zyr
