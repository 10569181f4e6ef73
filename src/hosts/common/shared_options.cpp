/*
 * Builds a getopt_long table around the shared entries and checks the values given for them.
 * ParseSharedOption sets a field only once its value has passed, so a refused one leaves the
 * options as they were and fills in the error line instead.
 */
#include "hosts/common/shared_options.h"

#include "machine/whole_number.h"

namespace zyr {

std::vector<option> WithSharedOptions(std::initializer_list<option> before,
                                      std::initializer_list<option> after) {
  std::vector<option> all(before);
  all.push_back({"date", required_argument, nullptr, kSharedDate});
  all.push_back({"seed", required_argument, nullptr, kSharedSeed});
  all.push_back({"fps", required_argument, nullptr, kSharedFps});
  all.insert(all.end(), after.begin(), after.end());
  // getopt_long finds the end of its table by this zeroed entry, so it must stay last.
  all.push_back({nullptr, 0, nullptr, 0});
  return all;
}

bool IsSharedOption(int id) { return id == kSharedDate || id == kSharedSeed || id == kSharedFps; }

bool IsDate(const std::string& s) {
  // With the length fixed at 10, the substr calls below cannot run past the end.
  if (s.size() != 10 || s[2] != '-' || s[5] != '-') return false;
  const auto month = ParseWholeNumber(std::string_view(s).substr(0, 2), 1, 12);
  const auto day = ParseWholeNumber(std::string_view(s).substr(3, 2), 1, 31);
  const auto year = ParseWholeNumber(std::string_view(s).substr(6, 4), 0, 9999);
  if (!month || !day || !year) return false;
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The range check on month keeps the index within 0-11. For 02-29-2024 the limit is 28 + 1, so
  // it passes; 1900 divides by 100 but not by 400, so 02-29-1900 fails.
  return *day <= kDays[*month - 1] + (*month == 2 && leap ? 1 : 0);
}

bool ParseSharedOption(int id, const std::string& value, SharedOptions& options,
                       std::string& error) {
  switch (id) {
    case kSharedDate:
      if (!IsDate(value)) {
        error = "--date wants a day that exists, as MM-DD-YYYY, not '" + value + "'";
        return false;
      }
      options.date = value;
      return true;
    case kSharedSeed:
      // The test is whether a number was read, so seed 0 is accepted; the upper bound keeps the
      // cast lossless.
      if (const auto seed = ParseWholeNumber(value, 0, UINT32_MAX)) {
        options.seed = static_cast<uint32_t>(*seed);
        return true;
      }
      error = "--seed wants a whole number 0-4294967295, not '" + value + "'";
      return false;
    case kSharedFps:
      if (const auto fps = ParseWholeNumber(value, 1, 1000)) {
        options.fps = static_cast<int>(*fps);
        return true;
      }
      error = "--fps wants a number of frames a second from 1 to 1000, not '" + value + "'";
      return false;
    default:
      error = "not an option both take";
      return false;
  }
}

}  // namespace zyr
