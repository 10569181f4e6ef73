// The options that the program and the door both take: the date, the
// random seed and the intro's frame rate, defined and read here alone, so
// that both parsers spell them, take them and refuse them alike.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace zyr {

// Their values in a getopt_long table, apart from either parser's own.
enum SharedOptionId { kSharedDate = 2000, kSharedSeed, kSharedFps };

struct SharedOptions {
  std::optional<std::string> date;  // MM-DD-YYYY instead of today
  std::optional<uint32_t> seed;     // random seed instead of the timer
  std::optional<int> fps;           // intro frames a second
};

// A parser's getopt_long table: its own options `before`, the shared ones,
// its own `after`, the end.
std::vector<option> WithSharedOptions(std::initializer_list<option> before,
                                      std::initializer_list<option> after = {});

// Whether getopt_long's `id` is one of the shared options.
bool IsSharedOption(int id);

// Reads the value of shared option `id` into `options`; on a fault, false
// with its one line in `error`.
bool ParseSharedOption(int id, const std::string& value, SharedOptions& options,
                       std::string& error);

// MM-DD-YYYY, a day that exists.
bool IsDate(const std::string& s);

}  // namespace zyr
