// The questionnaire: the header with the credits and the date, then every
// question with its answer lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "questionnaire/answers.h"

namespace zyr {

class Machine;

// The answer a typed line gives, or nothing when the line is refused:
//   leading blanks are skipped;
//   "text...  everything up to the next double quote (or the end of the
//             line) exactly as typed; only blanks may follow the closing one;
//   text...   everything up to the end, trailing blanks removed; a comma
//             anywhere refuses the line.
std::optional<std::string> AnswerFromLine(std::string_view line);

// Shows `prompt_mark` at the cursor and reads lines until one gives an
// answer; a refused line is answered with "Redo from start".
std::string ReadAnswer(Machine& machine, std::string_view prompt_mark);

// Clears the screen and asks every question; the role "Other" adds its own
// definition. Returns the filled record.
ApplicationAnswers RunQuestionnaire(Machine& machine, std::string_view chosen_role);

}  // namespace zyr
