/*
 * Parses the command line by hand, left to right, into an Options or a one-line error. Each pass
 * of the loop splits one argument into a name and perhaps a value, and the branch for that name
 * either takes the value, which may use up the next argument, or insists that there is none. Names
 * must match in full. Rules that involve two options wait until the loop is done, so they hold in
 * whatever order the options are given.
 */
#include "flow/options.h"

#include <cctype>
#include <charconv>

#include "hosts/script/pictures.h"

namespace zyr {
namespace {

// Checks the form and the ranges alone: month 1-12, day 1-31 whatever the month, and any four
// digits as the year. The length test comes first so that the indexes stay inside the string.
bool IsDate(const std::string& s) {
  if (s.size() != 10 || s[2] != '-' || s[5] != '-') return false;
  for (const size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  const int month = std::stoi(s.substr(0, 2));
  const int day = std::stoi(s.substr(3, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Succeeds only if the number reaches to the end of s: 35 passes, while 35x, an empty string and a
// number too large for T fail. A minus sign fails too when T is unsigned, as for the seed.
template <typename T>
bool ParseInt(const std::string& s, T& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only the first = splits, so --script=a=b gives the value a=b. The value is copied out before
    // the name is cut short, or it would be lost. A short option is not split: -h=x stays whole
    // and ends up as unknown.
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // Gives the value after = if there was one, else the next argument, whatever it looks like:
    // --script --date takes --date as the file name. Moving i on keeps the loop from reading that
    // value as an option, so a branch must call this only once.
    auto take = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < args.size()) return args[++i];
      error = "option '" + name + "' needs a value";
      return std::nullopt;
    };
    auto no_value = [&]() {
      if (!value) return true;
      error = "option '" + name + "' takes no value";
      return false;
    };
    if (name == "-h" || name == "--help") {
      if (!no_value()) return std::nullopt;
      o.help = true;
    } else if (name == "-V" || name == "--version") {
      if (!no_value()) return std::nullopt;
      o.version = true;
    } else if (name == "--script" || name == "--snapshots" || name == "--view") {
      const auto v = take();
      if (!v) return std::nullopt;
      // Reached by --script= and by an empty next argument; both count as a value for take.
      if (v->empty()) {
        error = "option '" + name + "' needs a value";
        return std::nullopt;
      }
      (name == "--script" ? o.script : name == "--snapshots" ? o.snapshots : o.view) = *v;
    } else if (name == "--date") {
      const auto v = take();
      if (!v) return std::nullopt;
      if (!IsDate(*v)) {
        error = "--date wants MM-DD-YYYY, not '" + *v + "'";
        return std::nullopt;
      }
      o.date = *v;
    } else if (name == "--seed") {
      const auto v = take();
      if (!v) return std::nullopt;
      uint32_t seed = 0;
      if (!ParseInt(*v, seed)) {
        error = "--seed wants a whole number 0-4294967295, not '" + *v + "'";
        return std::nullopt;
      }
      o.seed = seed;
    } else if (name == "--fps") {
      const auto v = take();
      if (!v) return std::nullopt;
      int fps = 0;
      // ParseInt accepts a minus sign for an int, so -5 gets as far as the range test and is
      // refused there.
      if (!ParseInt(*v, fps) || fps < 1 || fps > 1000) {
        error = "--fps wants a number of frames a second from 1 to 1000, not '" + *v + "'";
        return std::nullopt;
      }
      o.terminal.fps = fps;
    } else if (name == "--colors" || name == "--colours") {
      const auto v = take();
      if (!v) return std::nullopt;
      if (!ParseColorChoice(*v, o.terminal.colors)) {
        error = "--colors wants 16, 256, truecolor or auto, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (name == "--graphics") {
      const auto v = take();
      if (!v) return std::nullopt;
      if (!ParseGraphicsChoice(*v, o.terminal.graphics)) {
        error = "--graphics wants kitty, sixel, braille or auto, not '" + *v + "'";
        return std::nullopt;
      }
    } else if (name == "--png") {
      const auto v = take();
      if (!v) return std::nullopt;
      // Parsed only to check it; the text itself is stored, and a repeated --png adds to the list
      // where other options overwrite.
      if (!ParsePictureKind(*v)) {
        error = "--png wants " + std::string(kPictureKindsHelp) + ", not '" + *v + "'";
        return std::nullopt;
      }
      o.png.push_back(*v);
    } else {
      // A leading dash decides the wording: -x is an unknown option, notes.txt an unexpected
      // argument. Short letters cannot be joined, so -hV also ends here, and so does a bare --.
      error = name.rfind('-', 0) == 0 ? "unknown option '" + name + "'"
                                      : "unexpected argument '" + name + "'";
      return std::nullopt;
    }
  }
  if (o.snapshots && !o.script && !o.view) {
    error = "--snapshots needs --script or --view";
    return std::nullopt;
  }
  // Since --snapshots itself needs --script or --view, --png needs one of them as well.
  if (!o.png.empty() && !o.snapshots) {
    error = "--png needs --snapshots DIR to write the pictures into";
    return std::nullopt;
  }
  return o;
}

std::string HelpText() {
  return R"(Usage: zyrapp [OPTION]...
Fill in an application for ZYR. Run it in the folder where the application
file zyr1996.app is to be left.

Keys: any key leaves the intro; Up, Down, Enter choose a role and Esc quits
the menu; answers are typed line by line and ended with Enter. While typing
an answer: Backspace and Delete erase, Left, Right, Home and End move, Esc
clears the line. Ctrl+C ends the run at once without writing anything.

Options:
      --colors=MODE     16, 256, truecolor or auto (default: detect)
      --graphics=MODE   intro pictures as kitty, sixel, braille or auto
      --fps=N           intro frames a second (default 35)
      --view FILE       show an ANSI art file and wait for a key
      --script FILE     run without a terminal, keys from a key script
      --snapshots DIR   write the key script's snapshots into DIR
      --png KIND        with --snapshots: every snapshot also writes a PNG:
                        text, textNx, vga or vgaNx (N 1-8; see README)
      --date MM-DD-YYYY use this date instead of today's
      --seed N          seed the random numbers with N
  -h, --help            show this help and exit
  -V, --version         show the version and exit

Exit status: 0 after a finished run or a quit at the menu, 2 for a wrong
command line or a file that cannot be viewed, 3 when a key script ran out,
130 after Ctrl+C (129, 131 and 143 after SIGHUP, SIGQUIT and SIGTERM), 70
after an internal error, 255 after the program's error report.
)";
}

std::string VersionText() {
  return "zyrapp 1.0.0\n"
         "The PC fonts are from The Ultimate Oldschool PC Font Pack by VileR\n"
         "(https://int10h.org/oldschool-pc-fonts/), as packaged by Debian's fonts-pc,\n"
         "under the Creative Commons Attribution-ShareAlike 4.0 licence (CC BY-SA 4.0).\n";
}

}  // namespace zyr
