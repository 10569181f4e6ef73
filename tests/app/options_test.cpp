/*
 * Feeds a table of command lines to ParseOptions and checks what comes back. One loop serves both
 * kinds of row: an empty error text means the line must be accepted and its check must hold, while
 * any other text means it must be refused with a message that begins so. A new case therefore
 * needs only a new row in the table.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace zyr {
namespace {

// What a command line comes to: the options it sets, or the start of the
// message that refuses it.
TEST(Options, CommandLines) {
  struct Row {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
    // Rows without a check of their own get this one, which accepts whatever was parsed, so they
    // test only that the line is taken. Refused rows never reach it.
    std::function<bool(const Options&)> check = [](const Options&) { return true; };
  };
  // --scr is the start of one option only, while --s is the start of three and is refused. Dates
  // are month-day-year: 1996 is a leap year, but 1900 is divisible by 100 and not by 400, so its
  // February has no 29th. The seed's rows sit on the edge of 32 bits, 4294967295 being the largest
  // value and one more refused.
  const Row rows[] = {
      {{}, "", [](const Options& o) { return !o.script && o.terminal.fps == 35; }},
      // Abbreviations that name one option are that option.
      {{"--scr", "keys"}, "", [](const Options& o) { return o.script == "keys"; }},
      {{"--snap=s", "--scr=k"}, "", [](const Options& o) { return o.snapshots == "s"; }},
      {{"--col", "256"}, "", [](const Options& o) { return o.terminal.colors == ColorMode::k256; }},
      {{"--colours=auto"}, "", [](const Options& o) { return !o.terminal.colors; }},
      {{"--gr", "sixel", "--fp", "50"},
       "",
       [](const Options& o) {
         return o.terminal.graphics == GraphicsMode::kSixel && o.terminal.fps == 50;
       }},
      {{"--s", "x"}, "option '--s' is ambiguous (--script, --snapshots, --seed)"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"-hV"}, "", [](const Options& o) { return o.help && o.version; }},
      // -- ends the options: what follows is an argument, and none is wanted.
      {{"--"}, ""},
      {{"--seed", "1", "--", "--help"}, "unexpected argument '--help'"},
      {{"extra"}, "unexpected argument 'extra'"},
      // A value may start with a dash; a missing one is named.
      {{"--view", "-file"}, "", [](const Options& o) { return o.view == "-file"; }},
      {{"--script"}, "option '--script' needs a value"},
      {{"--script="}, "option '--script' needs a value"},
      // Dates that exist, and none that do not.
      {{"--date", "02-29-1996"}, "", [](const Options& o) { return o.date == "02-29-1996"; }},
      {{"--date", "12-31-1999"}, ""},
      {{"--date", "02-31-1996"}, "--date wants a day that exists"},
      {{"--date", "02-29-1900"}, "--date wants a day that exists"},
      {{"--date", "04-31-1996"}, "--date wants a day that exists"},
      {{"--date", "13-01-1996"}, "--date wants a day that exists"},
      {{"--date", "00-10-1996"}, "--date wants a day that exists"},
      {{"--date", "1996-07-04"}, "--date wants a day that exists"},
      {{"--seed", "4294967295"}, "", [](const Options& o) { return o.seed == 4294967295u; }},
      {{"--seed", "4294967296"}, "--seed wants a whole number"},
      {{"--fps", "0"}, "--fps wants"},
      {{"--colors=8"}, "--colors wants"},
      {{"--graphics=ascii"}, "--graphics wants"},
      {{"--snapshots", "s"}, "--snapshots needs --script or --view"},
      {{"--script", "k", "--png", "vga"}, "--png needs --snapshots"},
      // The viewer's options, and the files after them.
      {{"--view", "a.ans", "b.ans", "-"},
       "",
       [](const Options& o) {
         // --view takes the first file as its value and the others go to files; with --render the
         // value is the picture to write, so the art file itself is in files.
         return o.view == "a.ans" && o.files == std::vector<std::string>{"b.ans", "-"};
       }},
      {{"--render", "out.png", "a.ans", "--font=9x16", "--ice", "--eol", "unix"},
       "",
       [](const Options& o) {
         return o.render == "out.png" && o.files == std::vector<std::string>{"a.ans"} &&
                o.letter_spacing == 9 && o.ice && o.line_ends == "unix";
       }},
      {{"--view", "a.ans", "--baud", "2400"}, "", [](const Options& o) { return o.baud == 2400; }},
      {{"--render", "out.png"}, "--render OUT.png needs the art file to draw after it"},
      {{"--render", "out.png", "a", "b"}, "--render draws one file, not 2"},
      {{"--view", "a", "--info", "b"}, "--view, --info and --render cannot go together"},
      {{"--view", "a", "--baud", "9"}, "--baud wants a line speed"},
      {{"--view", "a", "--baud", "fast"}, "--baud wants a line speed"},
      {{"--render", "o.png", "a", "--baud", "2400"}, "--baud goes with --view"},
      {{"--baud", "2400"}, "--baud goes with --view"},
      {{"--ice"}, "--ice goes with --view"},
      {{"--view", "a", "--eol", "mac"}, "--eol wants auto, unix"},
      {{"--view", "a", "--font", "9x16"}, "--font goes with --render"},
      {{"--render", "o.png", "a", "--font", "10x16"}, "--font wants 8x16 or 9x16"},
      {{"--view", "a", "--snapshots", "s", "--png", "vga2x"},
       "--png vga2x pictures the graphics mode, which the viewer never shows"},
  };
  for (const Row& r : rows) {
    std::string joined;
    for (const std::string& a : r.args) joined += a + " ";
    std::string error;
    const auto options = ParseOptions(r.args, error);
    if (r.error.empty()) {
      // This has to stop the test, since the next line dereferences options.
      ASSERT_TRUE(options) << joined << ": " << error;
      EXPECT_TRUE(r.check(*options)) << joined;
    } else {
      EXPECT_FALSE(options) << joined;
      // Only the start is compared, over the length of the expected text, so "--fps wants" passes
      // whatever range the message goes on to name. A message shorter than the expected text
      // fails.
      EXPECT_EQ(error.substr(0, r.error.size()), r.error) << joined;
    }
  }
}

}  // namespace
}  // namespace zyr
