/*
 * Feeds typed lines to AnswerFromLine and checks the answer or the refusal. An unquoted line loses
 * its outer blanks and may hold no comma; a line opening with a quote keeps what stands inside,
 * and nothing but blanks may follow the closing quote.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "questionnaire/questionnaire.h"

namespace zyr {
namespace {

TEST(AnswerFromLine, TheAnswerLineRules) {
  // An empty optional, kept apart from the empty string, which is a valid answer.
  const std::optional<std::string> refused;
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", ""},
      {"     ", ""},
      {"Kelmor", "Kelmor"},
      {"   Kelmor   ", "Kelmor"},
      {"Vell  Orrin", "Vell  Orrin"},
      {"Smith, John", refused},
      {"Smith,", refused},
      {",", refused},
      {"  ,  ", refused},
      {"\"Smith, John\"", "Smith, John"},
      {"   \"  Smith, John  \"   ", "  Smith, John  "},
      {"\"open to the end  ", "open to the end  "},
      {"\"", ""},
      {"\"\"", ""},
      {"\"done\" x", refused},
      {"\"done\"x", refused},
      {"\"done\",", refused},
      {"\"done\" \"again\"", refused},
      {"5'11\" tall", "5'11\" tall"},  // a quote after the start is text
      {"a: b; c", "a: b; c"},
      {"\ttab", "\ttab"},  // only blanks are skipped
      {std::string(255, 'z'), std::string(255, 'z')},
  };
  for (const auto& [line, answer] : cases) EXPECT_EQ(AnswerFromLine(line), answer) << line;
}

}  // namespace
}  // namespace zyr
