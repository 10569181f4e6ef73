/*
 * Feeds bytes from BBS terminals to BbsInput and checks the sequences it hands on. Input may
 * arrive in pieces, so an unfinished sequence is held until more bytes or the deadline come, and
 * the times are passed in as milliseconds.
 */
#include "hosts/text/bbs_input.h"

#include <gtest/gtest.h>

#include <string>

namespace zyr {
namespace {

TEST(BbsInput, TurnsTheKeysOfBbsTerminals) {
  struct Case {
    std::string in;
    bool backspace_7f;
    std::string out;
  };
  const Case cases[] = {
      {"\x1b[K", false, "\x1b[F"},                // End
      {"\x1b[V", false, "\x1b[5~"},               // PgUp
      {"\x1b[U", false, "\x1b[6~"},               // PgDn
      {"\x1b[@", false, "\x1b[2~"},               // Insert
      {"\x7f", false, "\x1b[3~"},                 // Delete
      {"\x7f", true, "\x08"},                     // a client's Backspace
      {"\x08", false, "\x08"},                    // Backspace
      {"\x1b[A\x1b[2~", false, "\x1b[A\x1b[2~"},  // what the decoder knows passes
      {"\x1bx", false, "\x1bx"},                  // Alt+X
      {"\x1b\x1b[K", false, "\x1b\x1b[F"},        // Esc, then End
      {"\xdb\x82", false, "\xdb\x82"},            // code page 437 bytes
  };
  for (const Case& c : cases) {
    BbsInput in(c.backspace_7f);
    std::string out = in.Feed(c.in, 0);
    // Flushes whatever is still held, so that the complete output is compared.
    out += in.Timeout(1000);
    EXPECT_EQ(out, c.out) << testing::PrintToString(c.in);
    EXPECT_TRUE(in.TakeReports().empty());
  }
}

TEST(BbsInput, SetsCursorReportsAsideAndHoldsALoneEscOnlyBriefly) {
  BbsInput in;
  EXPECT_EQ(in.Feed("a\x1b[25;8", 0), "a");
  // The report was cut inside its column number: 8 and 0 join to 80, and only the b passes.
  EXPECT_EQ(in.Feed("0Rb", 1), "b");
  EXPECT_EQ(in.TakeReports(), (std::vector<CursorReport>{{25, 80}}));
  EXPECT_EQ(in.Feed("\x1b", 10), "");
  EXPECT_EQ(in.deadline_ms(), 10 + BbsInput::kWaitMs);
  EXPECT_EQ(in.Timeout(20), "");
  EXPECT_EQ(in.Timeout(10 + BbsInput::kWaitMs), "\x1b");
  // -1 means that no deadline is running.
  EXPECT_EQ(in.deadline_ms(), -1);
}

}  // namespace
}  // namespace zyr
