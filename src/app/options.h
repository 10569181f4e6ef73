// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/text/text_host.h"

namespace zyr {

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> script;     // run headless with keys from this key script
  std::optional<std::string> snapshots;  // folder for the scripted host's snapshots
  std::optional<std::string> date;       // MM-DD-YYYY instead of today
  std::optional<uint32_t> seed;          // random seed instead of the timer
  std::optional<std::string> view;       // show an ANSI file instead of the run
  std::vector<std::string> files;        // more files after the options: to view, or to render
  std::optional<std::string> info;       // print a file's SAUCE record
  std::optional<std::string> render;     // write the whole picture of FILE to this PNG
  int baud = 0;                          // the viewer draws at this line speed; 0 at once
  bool ice = false;                      // bright backgrounds instead of blinking
  std::string line_ends = "auto";        // auto, unix (LF ends a line) or dos (LF moves down)
  int letter_spacing = 0;                // a picture's cells 8 or 9 pixels wide; 0 as SAUCE says
  TerminalSettings terminal;             // colours, pictures and frame rate of a terminal
  std::vector<std::string> png;          // scripted host: picture kinds to write
  bool window = false;                   // a window of its own instead of the terminal
  bool aspect = false;                   // the window stretched to a CRT's 4:3
};

// Parses the arguments after the program name. On a mistake, returns
// nothing and sets `error` to a one-line message.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();
std::string VersionText();

}  // namespace zyr
