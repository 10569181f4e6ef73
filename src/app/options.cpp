/*
 * Turns the command line into a checked Options or a one-line error. ParseOptions feeds the
 * arguments to getopt_long, whose loop checks each value by itself and stores it. The options are
 * checked against one another only after the scan, so their order on the line does not matter
 * there. The first mistake ends the parse with nothing returned, so no caller sees a half-filled
 * Options. getopt_long keeps its position in process-wide variables, so two parses must not run at
 * the same time.
 */
#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "hosts/script/pictures.h"

namespace zyr {
namespace {

// The Gregorian rule: 1996 is a leap year, 1900 is not, 2000 is again.
bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// MM-DD-YYYY, a day that exists.
bool IsDate(const std::string& s) {
  if (s.size() != 10 || s[2] != '-' || s[5] != '-') return false;
  for (const size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    // isdigit is undefined for a negative char, hence the cast. With all eight places known to be
    // digits, the stoi calls below cannot throw.
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  const int month = std::stoi(s.substr(0, 2));
  const int day = std::stoi(s.substr(3, 2));
  const int year = std::stoi(s.substr(6, 4));
  if (month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 02-29-1996 gets 28 + 1 = 29 days and passes; 02-29-1900 gets 28 and is refused. The month is
  // checked first because it is the index here.
  const int days = kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
  return day <= days;
}

// True only when the whole of s is one number that fits T: empty text, a leading space or plus,
// trailing letters and overflow all fail. out may change even on failure: 12x stores 12, then
// fails on the leftover x.
template <typename T>
bool ParseInt(const std::string& s, T& out) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// The values getopt_long returns. Help and version use their short letters, so -h and --help reach
// the same case; the others start at 256, above any character, and cannot clash with the '?' and
// ':' that report mistakes.
enum OptionId {
  kHelp = 'h',
  kVersion = 'V',
  kScript = 256,
  kSnapshots,
  kView,
  kDate,
  kSeed,
  kFps,
  kColors,
  kGraphics,
  kPng,
  kWindow,
  kAspect,
  kInfo,
  kRender,
  kBaud,
  kIce,
  kLineEnds,
  kLetterSpacing,
};

// The null third field makes getopt_long return the id in the fourth. The two spellings of colors
// share an id and must stay neighbours, because Refusal skips a repeated id only when it directly
// follows.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"script", required_argument, nullptr, kScript},
    {"snapshots", required_argument, nullptr, kSnapshots},
    {"view", required_argument, nullptr, kView},
    {"date", required_argument, nullptr, kDate},
    {"seed", required_argument, nullptr, kSeed},
    {"fps", required_argument, nullptr, kFps},
    {"colors", required_argument, nullptr, kColors},
    {"colours", required_argument, nullptr, kColors},
    {"graphics", required_argument, nullptr, kGraphics},
    {"png", required_argument, nullptr, kPng},
    {"window", no_argument, nullptr, kWindow},
    {"aspect", no_argument, nullptr, kAspect},
    {"info", required_argument, nullptr, kInfo},
    {"render", required_argument, nullptr, kRender},
    {"baud", required_argument, nullptr, kBaud},
    {"ice", no_argument, nullptr, kIce},
    {"eol", required_argument, nullptr, kLineEnds},
    {"font", required_argument, nullptr, kLetterSpacing},
    {nullptr, 0, nullptr, 0},
};

// The long option `arg` ("--name" or "--name=value") names, for messages.
std::string LongName(const std::string& arg) { return arg.substr(0, arg.find('=')); }

// Why getopt_long refused `arg`: an unknown name, or one that abbreviates
// several options.
std::string Refusal(const std::string& arg) {
  if (arg.rfind("--", 0) != 0) return "unknown option '" + arg + "'";
  const std::string name = LongName(arg).substr(2);
  std::string matches;
  int last = 0, count = 0;
  for (const option& o : kLongOptions) {
    // The end entry has no name, so it is ruled out before a string is made from it. rfind at
    // position 0 is a prefix test: --s finds --script, --snapshots and --seed and is reported as
    // ambiguous, while --x finds nothing and is unknown.
    if (o.name == nullptr || std::string(o.name).rfind(name, 0) != 0 || o.val == last) continue;
    matches += std::string(matches.empty() ? "" : ", ") + "--" + o.name;
    last = o.val;
    ++count;
  }
  if (count > 1) return "option '--" + name + "' is ambiguous (" + matches + ")";
  return "unknown option '--" + name + "'";
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  // getopt_long wants the C form, with a program name first.
  std::vector<std::string> copies;
  copies.reserve(args.size() + 1);
  copies.push_back("zyrapp");
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  // These pointers lead into copies, which must not be resized or changed from here on.
  // getopt_long reorders the pointers, never the caller's args.
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  Options o;
  opterr = 0;  // the messages are ours
  optind = 0;  // a fresh scan, also on a second call
  for (;;) {
    // Read before the call, which moves optind past the option and past a separate value too: with
    // --fps 30 first on the line, optind becomes 3 while previous stays 1.
    const int previous = optind == 0 ? 1 : optind;
    // The leading colon makes a missing value come back as ':' instead of '?', so the two mistakes
    // get different messages.
    const int id = getopt_long(argc, argv.data(), ":hV", kLongOptions, nullptr);
    if (id == -1) break;
    // The argument as typed, for messages: the option itself when its value
    // was the next argument.
    const int at = std::min(previous, argc - 1);
    // (getopt_long moves the arguments that are not options to the end.)
    const std::string typed = argv[static_cast<size_t>(at)];
    const std::string name = typed.rfind("--", 0) == 0 ? LongName(typed) : typed.substr(0, 2);
    const std::string value = optarg ? optarg : "";
    switch (id) {
      // optopt tells the refusals apart: the letter of an unknown short option, the id of a long
      // option given a value it does not take, or 0 for a long name that is unknown or ambiguous.
      case '?':
        if (typed.rfind("--", 0) != 0) {
          error = "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
        } else if (optopt != 0) {
          error = "option '" + name + "' takes no value";  // --help=x
        } else {
          error = Refusal(typed);
        }
        return std::nullopt;
      case ':':
        error = "option '" + name + "' needs a value";
        return std::nullopt;
      case kHelp:
        // Only noted here: the scan goes on, so --help followed by a mistake still ends in the
        // error.
        o.help = true;
        break;
      case kVersion:
        o.version = true;
        break;
      case kScript:
      case kSnapshots:
      case kView:
      case kInfo:
      case kRender:
        // getopt_long accepts --script= as given but empty. It is refused here because the later
        // checks ask only whether the option is set.
        if (value.empty()) {
          error = "option '" + name + "' needs a value";
          return std::nullopt;
        }
        (id == kScript      ? o.script
         : id == kSnapshots ? o.snapshots
         : id == kView      ? o.view
         : id == kInfo      ? o.info
                            : o.render) = value;
        break;
      case kBaud:
        // The lower limit keeps 0 free to mean that no speed was given, which the checks after the
        // scan rely on. A refused number may already be in o.baud, but o is dropped on return.
        if (!ParseInt(value, o.baud) || o.baud < 10 || o.baud > 10'000'000) {
          error =
              "--baud wants a line speed in bits a second from 10 to 10000000, not '" + value + "'";
          return std::nullopt;
        }
        break;
      case kIce:
        o.ice = true;
        break;
      case kLineEnds:
        if (value != "auto" && value != "unix" && value != "dos") {
          error =
              "--eol wants auto, unix (LF ends a line) or dos (LF only moves down), "
              "not '" +
              value + "'";
          return std::nullopt;
        }
        o.line_ends = value;
        break;
      case kLetterSpacing:
        if (value != "8x16" && value != "9x16") {
          error = "--font wants 8x16 or 9x16 (the pixels of a character), not '" + value + "'";
          return std::nullopt;
        }
        // The first digit is the width: 9x16 stores 9, and 0 still means not given.
        o.letter_spacing = value[0] - '0';
        break;
      case kDate:
        if (!IsDate(value)) {
          error = "--date wants a day that exists, as MM-DD-YYYY, not '" + value + "'";
          return std::nullopt;
        }
        o.date = value;
        break;
      case kSeed: {
        uint32_t seed = 0;
        if (!ParseInt(value, seed)) {
          error = "--seed wants a whole number 0-4294967295, not '" + value + "'";
          return std::nullopt;
        }
        o.seed = seed;
        break;
      }
      case kFps: {
        int fps = 0;
        if (!ParseInt(value, fps) || fps < 1 || fps > 1000) {
          error = "--fps wants a number of frames a second from 1 to 1000, not '" + value + "'";
          return std::nullopt;
        }
        o.terminal.fps = fps;
        break;
      }
      case kColors:
        if (!ParseColorChoice(value, o.terminal.colors)) {
          error = "--colors wants 16, 256, truecolor or auto, not '" + value + "'";
          return std::nullopt;
        }
        break;
      case kGraphics:
        if (!ParseGraphicsChoice(value, o.terminal.graphics)) {
          error = "--graphics wants kitty, sixel, braille or auto, not '" + value + "'";
          return std::nullopt;
        }
        break;
      case kPng:
        // The kind is kept as text but parsed here first, because later users parse it again and
        // dereference the result without a test.
        if (!ParsePictureKind(value)) {
          error = "--png wants " + std::string(kPictureKindsHelp) + ", not '" + value + "'";
          return std::nullopt;
        }
        o.png.push_back(value);
        break;
      case kWindow:
        o.window = true;
        break;
      case kAspect:
        o.aspect = true;
        break;
      default:
        error = "unknown option '" + typed + "'";
        return std::nullopt;
    }
  }
  // Files after the options: more to view, more to describe, or the one
  // to render.
  const bool takes_files = o.view || o.info || o.render;
  // getopt_long has moved the plain arguments behind the options, so whatever starts at optind is
  // taken as a file name.
  if (optind < argc && !takes_files) {
    error = "unexpected argument '" + std::string(argv[static_cast<size_t>(optind)]) + "'";
    return std::nullopt;
  }
  // The range stops at argc to leave out the closing null pointer, from which no string can be
  // made.
  o.files.assign(argv.begin() + optind, argv.begin() + argc);
  // Each mode given counts 1, so a sum of 2 or 3 is a conflict. Below this point at most one of
  // the three is set.
  if (int(o.view.has_value()) + int(o.info.has_value()) + int(o.render.has_value()) > 1) {
    error = "--view, --info and --render cannot go together: give one of them";
    return std::nullopt;
  }
  // The picture's name is the option's own value, so --render out.png a.ans leaves one file and
  // passes; adding b.ans leaves two.
  if (o.render && o.files.size() != 1) {
    error = o.files.empty() ? "--render OUT.png needs the art file to draw after it"
                            : "--render draws one file, not " + std::to_string(o.files.size());
    return std::nullopt;
  }
  // A value still at its default counts as not given, so --eol=auto passes here without --view or
  // --render. When several are set, the message names only the first.
  if ((o.baud != 0 || o.ice || o.line_ends != "auto") && !o.view && !o.render) {
    error = std::string(o.baud != 0 ? "--baud"
                        : o.ice     ? "--ice"
                                    : "--eol") +
            " goes with --view (or --render)";
    return std::nullopt;
  }
  if (o.baud != 0 && o.render) {
    error = "--baud goes with --view: a picture is drawn at once";
    return std::nullopt;
  }
  if (o.letter_spacing != 0 && !o.render) {
    error = "--font goes with --render";
    return std::nullopt;
  }
  if (o.view) {
    for (const std::string& kind : o.png) {
      if (ParsePictureKind(kind)->source != PictureKind::Source::kText) {
        error = "--png " + kind +
                " pictures the graphics mode, which the viewer never shows: use text or textNx";
        return std::nullopt;
      }
    }
  }
  if (o.snapshots && !o.script && !o.view) {
    error = "--snapshots needs --script or --view";
    return std::nullopt;
  }
  if (o.window && o.script) {
    error = "--window and --script cannot go together: a key script runs without a window";
    return std::nullopt;
  }
  // With the check on --snapshots above, this means that --png also needs --script or --view.
  if (!o.png.empty() && !o.snapshots) {
    error = "--png needs --snapshots DIR to write the pictures into";
    return std::nullopt;
  }
  return o;
}

// The ranges and defaults in this text are written by hand and must follow the table and the
// checks above. --door is listed but is not in the table, because main looks for it before it
// calls ParseOptions.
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
      --window          run in a window of its own (the default without a
                        terminal where a display is)
      --aspect          in the window: stretch to the 4:3 of a CRT
      --view FILE...    show ANSI art files (- for standard input) and page
                        through them: Up, Down, PgUp, PgDn, Home, End, Space;
                        i shows the title line; n and p the next and previous
                        file; q or Esc ends
      --baud N          with --view: draw at N bits a second, as a modem would
      --ice             bright backgrounds instead of blinking (iCE colours)
      --eol=MODE        auto (LF alone ends a line in a file without CR),
                        unix (it always does) or dos (LF only moves down)
      --info FILE...    print the SAUCE record of art files
      --render OUT.png FILE
                        draw every row of an art file into a PNG picture
      --font=SIZE       with --render: characters of 8x16 or 9x16 pixels
                        (default: as SAUCE says, else 8x16)
      --script FILE     run without a terminal, keys from a key script
      --snapshots DIR   write the key script's snapshots into DIR
      --png KIND        with --snapshots: every snapshot also writes a PNG:
                        text, textNx, vga or vgaNx (N 1-8; see README)
      --date MM-DD-YYYY
                        use this date instead of today's
      --seed N          seed the random numbers with N
      --door [FILE]     serve one caller of a bulletin board, as its door
                        (zyrapp --door --help lists the door's options)
  -h, --help            show this help and exit
  -V, --version         show the version and exit
A long option may be shortened while it names one option; -- ends the options.

Exit status: 0 after a finished run or a quit at the menu, 2 for a wrong
command line or a file that cannot be viewed, 3 when a key script ran out,
130 after Ctrl+C (129, 131 and 143 after SIGHUP, SIGQUIT and SIGTERM, 128
plus its number after any other signal that ends the run), 70 after an
internal error, 255 after the program's error report. As a door, also 4
when the caller was idle too long, 5 when the caller's time was up and 129
when the caller hung up. In a window, 129 also when the window is closed
before the application is complete, or destroyed, or its display goes away;
closed at the closing screen, the run ends as finished, with 0.
)";
}

std::string VersionText() {
  return "zyrapp 1.0.0\n"
         "The PC fonts are from The Ultimate Oldschool PC Font Pack by VileR\n"
         "(https://int10h.org/oldschool-pc-fonts/), as packaged by Debian's fonts-pc,\n"
         "under the Creative Commons Attribution-ShareAlike 4.0 licence (CC BY-SA 4.0).\n";
}

}  // namespace zyr
