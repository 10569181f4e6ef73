/*
 * Turns the door's command line into the settings of one caller's run. IsDoorCommandLine looks for
 * the options that mark a door run, ParseDoorOptions reads the arguments through getopt_long into
 * a DoorOptions, and CombineSettings lays those options over what a drop file gave. Parsing stops
 * at the first mistake and leaves one line of text in `error`. getopt_long keeps its state in
 * globals (optind, optarg, opterr), so two parses must not run at the same time.
 */
#include "hosts/door/door_options.h"

#include <getopt.h>

#include <charconv>
#include <climits>

namespace zyr {
namespace {

// The ids start at 1000, above every character code, so a long option can't be confused with the
// 'h', ':' or '?' that getopt_long also returns.
enum OptionId {
  kDoor = 1000,
  kNode,
  kSocket,
  kTelnet,
  kRaw,
  kMinutes,
  kIdle,
  kSpool,
  kCharset,
  kBackspace7f,
  kDate,
  kSeed,
  kFps,
  kHelp,
};

// getopt_long finds the end of this table by the all-zero last entry, so new options go above it.
// Each also needs an OptionId and a case in ParseDoorOptions; without the case it is reported as
// unknown.
const option kLongOptions[] = {
    {"door", optional_argument, nullptr, kDoor},
    {"node", required_argument, nullptr, kNode},
    {"socket", required_argument, nullptr, kSocket},
    {"telnet", no_argument, nullptr, kTelnet},
    {"raw", no_argument, nullptr, kRaw},
    {"minutes", required_argument, nullptr, kMinutes},
    {"idle", required_argument, nullptr, kIdle},
    {"spool", required_argument, nullptr, kSpool},
    {"charset", required_argument, nullptr, kCharset},
    {"backspace-7f", no_argument, nullptr, kBackspace7f},
    {"date", required_argument, nullptr, kDate},
    {"seed", required_argument, nullptr, kSeed},
    {"fps", required_argument, nullptr, kFps},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// T is deduced from the bounds and `out` together, so all three must have the same type; that is
// why the seed passes 0u and not 0.
template <typename T>
bool Number(const char* text, T low, T high, T& out) {
  const std::string_view s(text);
  T value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first character it can't use, so the end must be checked too: "30x"
  // reads 30 but leaves the x and is refused. Leading spaces and a plus sign are refused as well.
  // `out` changes only on success.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return false;
  if (value < low || value > high) return false;
  out = value;
  return true;
}

bool IsDate(const std::string& s) {
  if (s.size() != 10 || s[2] != '-' || s[5] != '-') return false;
  // With every digit position checked here, the stoi calls below can't throw.
  for (const size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  const int month = std::stoi(s.substr(0, 2));
  const int day = std::stoi(s.substr(3, 2));
  const int year = std::stoi(s.substr(6));
  // February gets 29 days here; the last line then refuses the 29th outside leap years. 02-29-2000
  // passes, since 2000 divides by 400, while 02-29-1900 fails.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

}  // namespace

bool IsDoorCommandLine(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") break;
    for (const char* name : {"--door", "--telnet", "--raw", "--socket"}) {
      const std::string n(name);
      // The "=" keeps a longer word that merely begins with an option's name from matching, yet
      // lets "--door=FILE" through.
      if (a == n || a.rfind(n + "=", 0) == 0) return true;
    }
  }
  return false;
}

std::optional<DoorOptions> ParseDoorOptions(const std::vector<std::string>& args,
                                            std::string& error) {
  // getopt_long wants writable, null-terminated C strings, so the arguments are copied. The
  // pointers are taken only once `storage` is full, because growing it would move the strings, and
  // it must not change while argv is in use.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.emplace_back("zyrapp");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(storage.size() + 1);
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  DoorOptions o;
  // Stops getopt_long printing its own messages; the caller gets the text through `error`.
  opterr = 0;
  optind = 0;  // 0 makes glibc start afresh
  for (;;) {
    int index = -1;
    // The "+" ends parsing at the first argument that is no option, and the ":" makes a missing
    // value come back as ':' instead of '?'.
    const int id = getopt_long(argc, argv.data(), "+:h", kLongOptions, &index);
    if (id == -1) break;
    // A recognized long option is named from the table, so a shortened "--min=x" is reported as
    // --minutes. Otherwise index stays -1 and the argument just consumed is quoted.
    const std::string name =
        index >= 0 ? std::string("--") + kLongOptions[index].name
                   : (optind > 0 && optind <= argc ? std::string(argv[optind - 1]) : "");
    auto bad = [&](const std::string& what) {
      error = name;
      error += " wants ";
      error += what;
      error += ", not '";
      error += optarg ? optarg : "";
      error += "'";
      return std::nullopt;
    };
    switch (id) {
      case kDoor:
        // "--door FILE" as well as "--door=FILE"; "--door" alone reads no
        // drop file (under inetd or systemd the options say everything).
        if (optarg != nullptr) {
          if (optarg[0] == '\0') return bad("a drop file or its folder");
          o.drop_file = optarg;
        } else if (optind < argc && argv[optind][0] != '-') {
          // getopt_long takes an optional value only after "=", so a separate FILE is picked up by
          // hand. Moving optind past it keeps it from ending the parse as an unexpected argument.
          o.drop_file = argv[optind++];
        }
        break;
      case kNode: {
        int v = 0;
        if (!Number(optarg, 0, 65535, v)) return bad("a node number 0-65535");
        o.node = v;
        break;
      }
      case kSocket: {
        int v = 0;
        if (!Number(optarg, 0, INT_MAX, v)) return bad("an open socket's descriptor number");
        o.socket_fd = v;
        break;
      }
      case kTelnet:
        o.telnet = true;
        break;
      case kRaw:
        o.raw = true;
        break;
      case kMinutes: {
        int v = 0;
        // Zero is allowed and differs from leaving the option out, which keeps the drop file's
        // time.
        if (!Number(optarg, 0, 7 * 24 * 60, v)) return bad("minutes 0-10080");
        o.minutes = v;
        break;
      }
      case kIdle: {
        int v = 0;
        if (!Number(optarg, 1, 24 * 60 * 60, v)) return bad("seconds 1-86400");
        o.idle_seconds = v;
        break;
      }
      case kSpool:
        if (optarg[0] == '\0') return bad("a folder");
        o.spool = optarg;
        break;
      case kCharset: {
        const std::string v = optarg;
        if (v == "utf8" || v == "utf-8") {
          o.utf8 = true;
        } else if (v == "cp437") {
          o.utf8 = false;
        } else {
          return bad("utf8 or cp437");
        }
        break;
      }
      case kBackspace7f:
        o.backspace_7f = true;
        break;
      case kDate:
        if (!IsDate(optarg)) return bad("a date MM-DD-YYYY that exists");
        o.date = optarg;
        break;
      case kSeed: {
        uint32_t v = 0;
        if (!Number(optarg, 0u, UINT32_MAX, v)) return bad("a whole number 0-4294967295");
        o.seed = v;
        break;
      }
      case kFps: {
        int v = 0;
        if (!Number(optarg, 1, 1000, v)) return bad("frames a second 1-1000");
        o.fps = v;
        break;
      }
      case kHelp:
      case 'h':
        // Parsing goes on after this, so a mistake later on the line still wins over the help.
        o.help = true;
        break;
      case ':':
        error = "option '" + name + "' needs a value";
        return std::nullopt;
      default:
        error = "unknown option '" + name + "' for the door";
        return std::nullopt;
    }
  }
  if (optind < argc) {
    error = std::string("unexpected argument '") + argv[optind] + "'";
    return std::nullopt;
  }
  // Checked after the loop, so the order of the two options doesn't matter.
  if (o.telnet && o.raw) {
    error = "--telnet and --raw exclude each other";
    return std::nullopt;
  }
  return o;
}

// The defaults quoted in brackets for --idle and --spool repeat the initial values in DoorOptions;
// change them together.
std::string DoorHelpText() {
  return "Usage: zyrapp --door [FILE] [OPTION]...\n"
         "Serves the ZYR application to one caller of a bulletin board.\n"
         "\n"
         "FILE is the board's drop file (DOOR32.SYS, DOOR.SYS, DORINFO1.DEF or\n"
         "CHAIN.TXT) or the folder that holds it. The options override it:\n"
         "  --node N          the caller's node\n"
         "  --socket FD       the caller's socket is open as descriptor FD\n"
         "  --telnet          speak telnet (on FD, or on standard input and output)\n"
         "  --raw             the socket carries no telnet\n"
         "  --minutes N       the caller's minutes left (60 without a drop file)\n"
         "  --idle SECONDS    end the run after this long without a key (300)\n"
         "  --spool DIR       where finished applications go (the current folder)\n"
         "  --charset=utf8    UTF-8 instead of code page 437 to the caller\n"
         "  --backspace-7f    the caller's Backspace sends 7Fh (not Delete)\n"
         "  --date MM-DD-YYYY, --seed N, --fps N  as for the local program\n"
         "\n"
         "Exit status: 0 finished or quit at the menu, 2 a wrong command line or\n"
         "drop file, 4 idle too long, 5 the caller's time was up, 6 no ANSI\n"
         "terminal, 129 hung up, 255 the program's error report.\n";
}

// Starts from the defaults, then the drop file, then the options, so the later source wins.
// Optional fields tell "not given" from a real value such as node 0.
DoorSettings CombineSettings(const std::optional<DropInfo>& drop, const DoorOptions& options) {
  DoorSettings s;
  if (drop) {
    if (drop->node) s.node = *drop->node;
    s.alias = drop->alias;
    s.real_name = drop->real_name;
    s.seconds_left = drop->seconds_left;
    s.transport = drop->transport;
    s.socket_fd = drop->socket_fd;
  }
  if (options.node) s.node = *options.node;
  // Widened before multiplying, to match the field's type: --minutes 5 gives 300 seconds, whatever
  // the drop file said.
  if (options.minutes) s.seconds_left = int64_t{*options.minutes} * 60;
  s.idle_seconds = options.idle_seconds;
  if (options.socket_fd) {
    s.socket_fd = *options.socket_fd;
    // A socket given by option is taken to speak telnet unless --raw is there, even when the drop
    // file named another transport.
    if (!options.raw) s.transport = DoorTransport::kTelnet;
  }
  // These come last so that an explicit choice beats both the drop file and the socket's default.
  // They leave socket_fd alone: --telnet without a descriptor from either source runs on standard
  // input and output.
  if (options.telnet) s.transport = DoorTransport::kTelnet;
  if (options.raw) s.transport = DoorTransport::kRaw;
  s.spool = options.spool;
  s.utf8 = options.utf8;
  s.backspace_7f = options.backspace_7f;
  return s;
}

}  // namespace zyr
