/*
 * Writes the application file through WriteApplicationFile and reads it back as raw bytes to check
 * its layout. Each test first enters a TempDir, because the file goes into the current directory
 * under a fixed name, then builds a TestMachine, whose fixed date shows in the text. Named
 * supplies answers that identify their own field, and Lines cuts the file at its line ends, so a
 * misplaced answer shows up as a wrong text at a known line number.
 */
#include "questionnaire/application_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_host.h"

namespace zyr {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::TestMachine;

// The file split at its CR LF line ends; every line must have one.
std::vector<std::string> Lines(const std::string& file) {
  // Text behind the last line end is reported and left out of the result. An empty file gives no
  // lines.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < file.size()) {
    const size_t end = file.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text after the last CR LF";
      break;
    }
    lines.push_back(file.substr(start, end - start));
    // Steps over both bytes of the line end, so two in a row give an empty line between them.
    start = end + 2;
  }
  // The split looks for the pair alone, so a single CR or LF would still sit inside a line:
  // "a\nb\r\n" comes out as one line and fails here.
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a stray line end: " << line;
  }
  return lines;
}

// Every answer line filled with a text that names its field.
ApplicationAnswers Named() {
  ApplicationAnswers a;
  a.Handle = "handle";
  a.RealName = "real name";
  a.Phone = "phone";
  a.InetAddress = "inet";
  a.CallTime = "call time";
  a.ModemingTime = "modeming";
  a.Occupation = "occupation";
  a.DateOfBirth = "dob";
  a.Sex = "sex";
  a.Address = "address";
  a.City = "city";
  a.State = "state";
  a.Zip = "zip";
  // Generic because the answer groups differ in length. Numbers start at 1, so the second board
  // reads "board 2".
  auto fill = [](auto& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = name + " " + std::to_string(i + 1);
  };
  fill(a.OtherDefinition, "other");
  fill(a.ModemTypeSpeed, "modem");
  fill(a.ComputerTypeSpeed, "computer");
  fill(a.ComputeringTime, "computering");
  fill(a.Boards, "board");
  fill(a.UsersKnown, "user");
  fill(a.HeardAbout, "heard");
  fill(a.WhyAdmit, "why");
  fill(a.Offer, "offer");
  fill(a.Interests, "interest");
  fill(a.Characteristics, "characteristic");
  fill(a.Connections, "connection");
  fill(a.Miscellaneous, "misc");
  return a;
}

// The separator line between sections, 78 dots wide.
const std::string kDots(78, '.');

TEST(WriteApplicationFile, EveryLineInItsPlace) {
  TempDir dir;
  TestMachine t;
  WriteApplicationFile(t.machine, "Distro Site", Named());
  const std::vector<std::string> lines = Lines(ReadFile("zyr1996.app"));
  ASSERT_EQ(lines.size(), 82u);
  // Line numbers count from 1. Numbers missing from the table, such as 25, are not compared by
  // text, but they still count towards the 82 lines.
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "::::::::::::::::::::::: Z Y R  A P P L I C A T I O N :::::::::::::::::::::::::"},
      {2, "Current Date: 07-04-1996"},
      {3, ""},
      {4, "Handle: handle"},
      {5, "Real First & Last Name: real name"},
      {6, "Phone# AC/Voice/Data: phone"},
      {7, "What Is Your INET Address, If Any: inet"},
      {8, "When Would Be A Good Time To Call You: call time"},
      {9, "Time Spent Modeming: modeming"},
      {10, "Current Occupation: occupation"},
      {11, kDots},
      {12, "DOB: dob"},
      {13, "Sex: sex"},
      {14, kDots},
      {15, "Address: address"},
      {16, "City: city"},
      {17, "State: state"},
      {18, "Zip: zip"},
      {19, kDots},
      {20, "What Are You Applying For: Distro Site"},
      {21, kDots},
      {22, "******Use As Many Lines Necessary For The Rest Of The Questions Below.********"},
      {23, "-Modem Type & Speed:"},
      {24, "modem 1"},
      {26, "modem 3"},
      {27, "-Computer Type & Speed:"},
      {28, "computer 1"},
      {31, "-Time Spent Computering:"},
      {34, "computering 3"},
      {35, kDots},
      {36, "Boards You Are Currently On:"},
      {37, "board 1"},
      {38, "board 2"},
      {39, "board 3"},
      {40, "(Please List Atleast 3)"},
      {41, "Users You Know:"},
      {44, "user 3"},
      {45, kDots},
      {46, "How Did You Here About ZYR:"},
      {47, "heard 1"},
      {50, "Why Should We Let You In ZYR:"},
      {53, "why 3"},
      {54, "What Do You Have To Offer ZYR:"},
      {57, "offer 3"},
      {58, kDots},
      {59, "-What Are Your Interests:"},
      {60, "interest 1"},
      {61, "interest 2"},
      {62, "interest 3"},
      {63, "-What Are Your Characteristics:"},
      {66, "characteristic 3"},
      {67, kDots},
      {68, "If The Answer Is Yes, Please State Their Name."},
      {69, "Do You Have Any Connections To A Software/Telecommunication/Federal Agency:"},
      {70, "connection 1"},
      {73, "connection 4"},
      {74, kDots},
      {75, "-Miscellaneos Info You Would Like For Us To Know:  (5 Lines Max)"},
      {76, "misc 1"},
      {80, "misc 5"},
      {81, kDots},
      {82, ""},
  };
  // The table counts from 1 and the vector from 0.
  for (const auto& [number, text] : expected) EXPECT_EQ(lines[number - 1], text) << number;
  EXPECT_EQ(lines[0].size(), 78u);
  EXPECT_EQ(lines[21].size(), 78u);
}

TEST(WriteApplicationFile, OtherAddsItsDefinitionAfterTheRole) {
  TempDir dir;
  TestMachine t;
  WriteApplicationFile(t.machine, "Other", Named());
  const std::vector<std::string> lines = Lines(ReadFile("zyr1996.app"));
  // 82 lines plus the label and its three answers.
  ASSERT_EQ(lines.size(), 86u);
  EXPECT_EQ(lines[19], "What Are You Applying For: Other");
  EXPECT_EQ(lines[20], "Please define 'Other': ");
  EXPECT_EQ(lines[21], "other 1");
  EXPECT_EQ(lines[23], "other 3");
  EXPECT_EQ(lines[24], kDots);
  EXPECT_EQ(lines[40], "board 1");
  EXPECT_EQ(lines[84], kDots);
  EXPECT_EQ(lines[85], "");
}

TEST(WriteApplicationFile, EmptyAnswersKeepTheLabelsAndTheirBlanks) {
  TempDir dir;
  TestMachine t;
  // The remaining fields stay empty, so what is left in the file is its fixed text, the date and
  // the role.
  ApplicationAnswers empty;
  empty.OtherDefinition = {"not", "asked", "here"};  // only "Other" writes them
  WriteApplicationFile(t.machine, "Courier", empty);
  const std::string file = ReadFile("zyr1996.app");
  // The byte count catches a lost blank behind a label or a changed line end in the lines that are
  // not compared below.
  EXPECT_EQ(file.size(), 1824u);
  // The separator's line end followed by that of the empty last line.
  EXPECT_EQ(file.substr(file.size() - 4), "\r\n\r\n");
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), 82u);
  // The blank behind the colon belongs to the label and stays without an answer.
  EXPECT_EQ(lines[3], "Handle: ");
  EXPECT_EQ(lines[17], "Zip: ");
  // The first modem line: an empty answer still takes up a line, which keeps later line numbers
  // fixed.
  EXPECT_EQ(lines[23], "");
}

TEST(WriteApplicationFile, AnswersGoInUnchangedAndUnbroken) {
  TempDir dir;
  TestMachine t;
  ApplicationAnswers a;
  // With its label this makes a line of 263 characters, which must not be wrapped.
  a.Handle = std::string(255, 'h');
  a.RealName = "Smith, John";
  a.Phone = "\"555\" : \x1a end";  // even the DOS end-of-file byte
  a.Boards[1] = "  spaced  ";
  WriteApplicationFile(t.machine, "Courier", a);
  const std::vector<std::string> lines = Lines(ReadFile("zyr1996.app"));
  ASSERT_EQ(lines.size(), 82u);
  EXPECT_EQ(lines[3], "Handle: " + std::string(255, 'h'));
  EXPECT_EQ(lines[4], "Real First & Last Name: Smith, John");
  EXPECT_EQ(lines[5], "Phone# AC/Voice/Data: \"555\" : \x1a end");
  EXPECT_EQ(lines[37], "  spaced  ");
}

}  // namespace
}  // namespace zyr
