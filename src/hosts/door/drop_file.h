// The drop files that bulletin-board software writes for the program it
// starts ("door") for a caller: who the caller is, how much time is left,
// and how the caller is connected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zyr {

enum class DropFormat { kDoor32, kDoorSys, kDorinfo, kChainTxt };

// How the caller's bytes arrive.
enum class DoorTransport {
  kStdio,   // standard input and output, as the board hands them over
  kTelnet,  // the telnet protocol on a socket (or on standard input, as under inetd)
  kRaw,     // a socket that carries the caller's bytes and nothing else
};

// What a drop file says; every field the file did not give stays empty.
struct DropInfo {
  DropFormat format = DropFormat::kDoor32;
  std::optional<int> node;
  std::string alias;
  std::string real_name;
  std::optional<int64_t> seconds_left;
  std::optional<bool> ansi;  // the caller's terminal understands ANSI
  std::optional<int> rows;
  DoorTransport transport = DoorTransport::kStdio;
  int socket_fd = -1;  // with kTelnet from a DOOR32.SYS
  bool operator==(const DropInfo&) const = default;
};

// Drop files are a few hundred bytes; anything larger is not one.
inline constexpr size_t kMaxDropFileBytes = 16 * 1024;

// Reads the text of a drop file of a known format. On a malformed file,
// returns nothing with a one-line reason in `error`. `file_name` (the
// base name) gives the node of a DORINFOn.DEF.
std::optional<DropInfo> ParseDropFile(DropFormat format, std::string_view text,
                                      std::string_view file_name, std::string& error);

// The format a file name stands for (any case), if it is one of ours.
std::optional<DropFormat> DropFormatFromName(std::string_view file_name);

// Reads `path`: a drop file, or a folder in which DOOR32.SYS, DOOR.SYS,
// DORINFO1.DEF and CHAIN.TXT are looked for in that order (any case).
std::optional<DropInfo> ReadDropFile(const std::string& path, std::string& error);

}  // namespace zyr
