// The window's title: the phase of the run, and where the finished
// application is, printable in any title bar.
#include "hosts/window/window_title.h"

#include <gtest/gtest.h>

#include <string>

namespace zyr {
namespace {

TEST(WindowTitle, ThePhaseAndTheSavedFile) {
  struct Case {
    RunPhase phase;
    std::string path;
    std::string title;
  };
  const Case cases[] = {
      {RunPhase::kStart, "", "zyrapp"},
      {RunPhase::kIntro, "", "zyrapp - intro"},
      {RunPhase::kMenu, "", "zyrapp - menu"},
      {RunPhase::kQuestionnaire, "", "zyrapp - questionnaire"},
      {RunPhase::kClosing, "/home/kel/zyr1996.app",
       "zyrapp - closing - saved as /home/kel/zyr1996.app"},
      // UTF-8 stays; control characters, stray bytes, overlong forms and
      // surrogates do not reach the title bar.
      {RunPhase::kClosing, "/home/j\xC3\xBCrgen/zyr1996.app",
       "zyrapp - closing - saved as /home/j\xC3\xBCrgen/zyr1996.app"},
      {RunPhase::kClosing, "/tmp/a\nb\x1B[2J/\xFF\xC0\xAF\xED\xA0\x80/zyr1996.app",
       std::string("zyrapp - closing - saved as /tmp/a?b?[2J/") + std::string(6, '?') +
           "/zyr1996.app"},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowTitle(c.phase, c.path), c.title) << c.path;
}

}  // namespace
}  // namespace zyr
