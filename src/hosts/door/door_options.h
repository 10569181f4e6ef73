// The door's command line and the settings of one caller's run: the drop
// file's word, overridden by the options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/door/drop_file.h"

namespace zyr {

struct DoorOptions {
  bool help = false;
  // --door FILE: a drop file or its folder; "--door" alone reads none
  // (under inetd or systemd the options say everything).
  std::string drop_file;
  std::optional<int> node;
  std::optional<int> socket_fd;
  bool telnet = false;
  bool raw = false;
  std::optional<int> minutes;
  int idle_seconds = 300;
  std::string spool = ".";
  bool utf8 = false;
  bool backspace_7f = false;  // the caller's Backspace sends 7Fh
  std::optional<std::string> date;
  std::optional<uint32_t> seed;
  int fps = 35;
};

// Whether the command line asks for the door (any of --door, --telnet,
// --raw, --socket), so that main hands it over whole.
bool IsDoorCommandLine(const std::vector<std::string>& args);

// Parses the whole command line after the program name. On a mistake,
// returns nothing and sets `error` to one line.
std::optional<DoorOptions> ParseDoorOptions(const std::vector<std::string>& args,
                                            std::string& error);

std::string DoorHelpText();

struct DoorSettings {
  int node = 1;
  std::string alias;
  std::string real_name;
  std::optional<int64_t> seconds_left;  // nothing: no limit
  int idle_seconds = 300;
  DoorTransport transport = DoorTransport::kStdio;
  int socket_fd = -1;  // -1: standard input and output
  std::string spool = ".";
  bool utf8 = false;
  bool backspace_7f = false;
  bool operator==(const DoorSettings&) const = default;
};

// The drop file's settings (when there is one) with the options over them.
DoorSettings CombineSettings(const std::optional<DropInfo>& drop, const DoorOptions& options);

}  // namespace zyr
