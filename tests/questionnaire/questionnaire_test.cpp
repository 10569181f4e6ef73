/*
 * Drives the questionnaire with queued keys and checks both the record it returns and the screen
 * it leaves. The test host hands over one key at a time and throws once the queue is empty, so the
 * number of queued lines must match the number of questions unless a test wants to stop midway.
 * RowText reads the screen back, and InOrder flattens the record so it can be compared with the
 * typed sequence.
 */
#include "questionnaire/questionnaire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_host.h"

namespace zyr {
namespace {

using testing::TestMachine;

std::string RowText(const Machine& m, int row) {
  std::string out;
  for (int c = 1; c <= 80; ++c) out += static_cast<char>(m.screen().at(row, c).ch);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, which yields an empty string.
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

// Every answer line of the record in the order the questions ask them.
std::vector<std::string> InOrder(const ApplicationAnswers& a) {
  std::vector<std::string> out = {
      a.Handle,      a.RealName, a.Phone,   a.InetAddress, a.CallTime, a.ModemingTime, a.Occupation,
      a.DateOfBirth, a.Sex,      a.Address, a.City,        a.State,    a.Zip};
  auto add = [&](const auto& lines) { out.insert(out.end(), lines.begin(), lines.end()); };
  add(a.OtherDefinition);
  add(a.ModemTypeSpeed);
  add(a.ComputerTypeSpeed);
  add(a.ComputeringTime);
  add(a.Boards);
  add(a.UsersKnown);
  add(a.HeardAbout);
  add(a.WhyAdmit);
  add(a.Offer);
  add(a.Interests);
  add(a.Characteristics);
  add(a.Connections);
  add(a.Miscellaneous);
  return out;
}

TEST(RunQuestionnaire, EveryAnswerLineGoesToItsFieldInOrder) {
  for (const std::string role : {"Courier", "Other", "other"}) {
    // The match is case-sensitive: "other" in small letters must be treated like any ordinary
    // role.
    const bool other = role == "Other";
    TestMachine t;
    // 13 single answers and 39 lines in groups make 52; the definition adds 3.
    const int lines = other ? 55 : 52;
    for (int i = 1; i <= lines; ++i) t.host.Type("answer " + std::to_string(i) + "\r");
    const ApplicationAnswers a = RunQuestionnaire(t.machine, role);
    // Leftover keys would mean that fewer questions were asked than expected.
    EXPECT_TRUE(t.host.keys.empty()) << role;
    std::vector<std::string> expected;
    for (int i = 1; i <= lines; ++i) expected.push_back("answer " + std::to_string(i));
    // Index 13 is just behind Zip, where InOrder places the definition lines.
    if (!other) expected.insert(expected.begin() + 13, 3, "");  // no definition asked
    EXPECT_EQ(InOrder(a), expected) << role;
  }
}

TEST(RunQuestionnaire, HeaderDateAndTheEndOfTheScreen) {
  TestMachine t;
  Machine& m = t.machine;
  // Colours unlike those expected at the end, so the run has to set its own.
  m.screen().SetColors(4, 1);
  // A bare Enter is an empty answer to each of the 52 questions.
  for (int i = 0; i < 52; ++i) t.host.Type("\r");
  RunQuestionnaire(m, "Courier");
  // Cleared in 15 on 0 first: what scrolled off left only the end behind.
  // The separator, then the empty line, which scrolled from row 24.
  EXPECT_EQ(RowText(m, 24), "");
  EXPECT_EQ(RowText(m, 23), "");
  EXPECT_EQ(RowText(m, 22), std::string(78, '.'));
  EXPECT_EQ(RowText(m, 21), "5>");
  EXPECT_EQ(m.screen().cursor_row(), 24);
  EXPECT_EQ(m.screen().cursor_column(), 1);
  EXPECT_EQ(m.screen().foreground(), 8);
  EXPECT_EQ(m.screen().background(), 0);

  // A second run with a single answer stops at the next question, while the header is still on the
  // screen and has not scrolled away.
  TestMachine u;
  u.host.Type("Kelmor\r");
  try {
    RunQuestionnaire(u.machine, "Courier");
  } catch (const std::runtime_error&) {
    // the test host ran out of keys at the second question
  }
  EXPECT_EQ(RowText(u.machine, 1), "");
  EXPECT_EQ(RowText(u.machine, 2),
            std::string(19, ' ') + "::: ZYR APP GEN Coded By: Kelmor.ZYR :::");
  EXPECT_EQ(RowText(u.machine, 3), std::string(23, ' ') + "::: Also coded by: Vell Orrin :::");
  EXPECT_EQ(RowText(u.machine, 5), "Current Date: 07-04-1996");
  EXPECT_EQ(RowText(u.machine, 7), "Handle: Kelmor");
  EXPECT_EQ(RowText(u.machine, 8), "Real First & Last Name:");
  // The label fills columns 1 to 23 and the mark column 24.
  EXPECT_EQ(u.machine.screen().cursor_column(), 25) << "behind the mark \" \"";
}

TEST(ReadAnswer, ARefusedLineIsAnsweredWithRedoFromStart) {
  TestMachine t;
  Machine& m = t.machine;
  m.screen().SetColors(8, 0);
  m.screen().MoveCursor(5, 1);
  m.screen().PrintText("Real First & Last Name:");
  // Three attempts: an unquoted comma, text behind a closing quote, and then a quoted line that is
  // accepted.
  t.host.Type("Smith, John\r\"x\" y\r\"Smith, John\"\r");
  EXPECT_EQ(ReadAnswer(m, " "), "Smith, John");
  EXPECT_EQ(RowText(m, 5), "Real First & Last Name: Smith, John");
  EXPECT_EQ(RowText(m, 6), "");
  EXPECT_EQ(RowText(m, 7), "Redo from start");
  // After a refusal the mark is printed again, but the question is not.
  EXPECT_EQ(RowText(m, 8), " \"x\" y");
  EXPECT_EQ(RowText(m, 9), "");
  EXPECT_EQ(RowText(m, 10), "Redo from start");
  EXPECT_EQ(RowText(m, 11), " \"Smith, John\"");
  EXPECT_EQ(m.screen().cursor_row(), 12);
  EXPECT_EQ(m.screen().cursor_column(), 1);
  // The 15 columns of "Redo from start" carry attribute 0x08, the colours 8 on 0 set above.
  for (int c = 1; c <= 15; ++c) EXPECT_EQ(m.screen().at(7, c).attr, 0x08) << c;
}

}  // namespace
}  // namespace zyr
