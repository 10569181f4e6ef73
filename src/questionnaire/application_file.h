// The application file: the chosen role and every answer as plain text.
#pragma once

#include <string>
#include <string_view>

#include "questionnaire/answers.h"

namespace zyr {

class Machine;

inline constexpr const char* kApplicationFileName = "zyr1996.app";

// Writes "zyr1996.app" in the current directory: every line ends with
// CR LF, labels keep their trailing blank, answers go in unchanged. The new
// file replaces an earlier one only once it is complete on disk.
void WriteApplicationFile(Machine& machine, std::string_view chosen_role,
                          const ApplicationAnswers& answers);

// The bytes that WriteApplicationFile writes, dated `date`.
std::string ApplicationText(std::string_view date, std::string_view chosen_role,
                            const ApplicationAnswers& answers);

}  // namespace zyr
