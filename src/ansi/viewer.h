// The viewer: any ANSI file drawn on the text screen by the renderer, read
// the way the logo file is read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "machine/exit_status.h"

namespace zyr {

class Machine;

// The exit status when the file cannot be viewed.
inline constexpr int kExitCannotView = kExitUsage;

// The most a viewed file may hold before its end (a 1Ah byte or the end of
// the file); ANSI art is far smaller, and a file that goes on past this is
// refused rather than read without end.
inline constexpr uint64_t kMaxViewBytes = uint64_t{64} << 20;

// Checks that `file` is a readable regular file, without waiting on a FIFO
// or opening anything else, and no longer than kMaxViewBytes; returns the path to
// read it by: its real path, since the file service never follows a link.
// Otherwise returns nothing and sets `error` to a one-line message
// ("cannot view FILE: reason").
std::optional<std::filesystem::path> ResolveViewFile(const std::string& file, std::string& error);

// Clears the 80x25 text screen to colours 7 on 0 and hands every byte of
// the file, up to its end or a 1Ah byte (so a SAUCE record is not drawn),
// to a fresh renderer; then waits for a key when `wait_for_key` is set.
// Returns the exit status 0. A file that fails while it is read ends the run
// with a one-line message and kExitCannotView, not with the error report.
int ViewAnsiFile(Machine& machine, const std::filesystem::path& file, bool wait_for_key);

}  // namespace zyr
