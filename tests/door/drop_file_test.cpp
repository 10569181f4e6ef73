/*
 * Checks that drop files of several formats parse into one DropInfo, and that the door's command
 * line is parsed and laid over it. Builder functions give the lines of a well-formed file for one
 * common caller, a test changes single lines by index, Join makes file text of them, and the
 * result is compared as a whole with what Expected gives. ParseDropFile is tried on text in
 * memory, ReadDropFile on files and folders in a temporary directory. The caller's values are
 * written out in the builders, in Expected and again in the option test, so a change to one has to
 * be made in the others.
 */
#include "hosts/door/drop_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hosts/door/door_options.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

// The end follows the last line too, so a test that wants a file without a final line end has to
// cut it off the result.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& l : lines) text += l + end;
  return text;
}

// One caller as every format tells of it: alias Night Owl, real name Jane
// Doe, node 3, 45 minutes left, an ANSI terminal.
std::vector<std::string> Door32Lines() {
  return {"0", "0", "0", "Cinder Vault", "17", "Jane Doe", "Night Owl", "20", "45", "1", "3"};
}

std::vector<std::string> DoorSysLines() {
  std::vector<std::string> l(52, "");
  l[0] = "COM0:";
  l[1] = "0";
  l[2] = "8";
  l[3] = "3";
  l[9] = "Jane Doe";
  l[17] = "2700";
  l[18] = "45";
  l[19] = "GR";
  l[20] = "25";
  l[35] = "Night Owl";
  return l;
}

std::vector<std::string> ChainLines() {
  std::vector<std::string> l(31, "0");
  l[1] = "Night Owl";
  l[2] = "Jane Doe";
  l[9] = "25";
  l[13] = "1";
  l[15] = "2700.000";  // WWIV writes the seconds as a real
  return l;
}

// Sets what the formats have in common. Transport, socket and rows keep DropInfo's defaults, and a
// case whose file tells more or less than this changes the field in its own adjust.
DropInfo Expected(DropFormat format) {
  DropInfo e;
  e.format = format;
  e.node = 3;
  e.alias = "Night Owl";
  e.real_name = "Jane Doe";
  e.seconds_left = 2700;
  e.ansi = true;
  return e;
}

// The file name goes to the parser beside the text because it can carry data of its own, as the
// node in DORINFO3.DEF. A null adjust means that the common caller is expected unchanged.
struct Case {
  const char* what;
  DropFormat format;
  std::string text;
  const char* file_name;
  // Fields that differ from the common caller.
  std::function<void(DropInfo&)> adjust;
};

TEST(DropFile, EveryFormatGivesTheSameCaller) {
  std::vector<std::string> door32_telnet = Door32Lines();
  // Comm type 2 with a 7 on the following line must come out as telnet on descriptor 7.
  door32_telnet[0] = "2";
  door32_telnet[1] = "7";
  std::vector<std::string> door_sys_wwiv = DoorSysLines();
  door_sys_wwiv[17] = "";  // no seconds line, the seconds on the minutes line
  // With the seconds line empty, this has to be read as 2700 seconds; taken as minutes it would
  // give 162000.
  door_sys_wwiv[18] = "2700";
  std::vector<std::string> door_sys_31 = DoorSysLines();
  door_sys_31.resize(31);
  const std::vector<std::string> dorinfo = {
      "Cinder Vault", "Sys",  "Op", "COM0", "0 BAUD,N,8,1", "0", "Jane",
      "Doe",          "Town", "1",  "20",   "45",           "-1"};
  const std::vector<Case> cases = {
      {"DOOR32.SYS, local, CR LF", DropFormat::kDoor32, Join(Door32Lines(), "\r\n"), "door32.sys",
       nullptr},
      {"DOOR32.SYS, LF", DropFormat::kDoor32, Join(Door32Lines(), "\n"), "DOOR32.SYS", nullptr},
      {"DOOR32.SYS, telnet socket 7", DropFormat::kDoor32, Join(door32_telnet, "\r\n"),
       "door32.sys",
       [](DropInfo& e) {
         e.transport = DoorTransport::kTelnet;
         e.socket_fd = 7;
       }},
      {"DOOR32.SYS, no last line end", DropFormat::kDoor32,
       Join(Door32Lines(), "\r\n").substr(0, Join(Door32Lines(), "\r\n").size() - 2), "door32.sys",
       nullptr},
      {"DOOR32.SYS, short: alias only", DropFormat::kDoor32,
       Join({"0", "0", "0", "B", "1", "Jane Doe", "Night Owl"}, "\r\n"), "door32.sys",
       [](DropInfo& e) {
         // The file stops at its seventh line, the alias. What would follow must stay unset and
         // not turn into zero or false, so that a reader can tell an unknown value from a given
         // one.
         e.node.reset();
         e.seconds_left.reset();
         e.ansi.reset();
       }},
      {"DOOR.SYS, 52 lines", DropFormat::kDoorSys, Join(DoorSysLines(), "\r\n"), "DOOR.SYS",
       [](DropInfo& e) { e.rows = 25; }},
      {"DOOR.SYS, seconds on the minutes line", DropFormat::kDoorSys, Join(door_sys_wwiv, "\n"),
       "door.sys", [](DropInfo& e) { e.rows = 25; }},
      {"DOOR.SYS, 31 lines: the name for the alias", DropFormat::kDoorSys,
       Join(door_sys_31, "\r\n"), "door.sys",
       [](DropInfo& e) {
         e.rows = 25;
         e.alias = "Jane Doe";
       }},
      {"DORINFO1.DEF: the name is the alias", DropFormat::kDorinfo, Join(dorinfo, "\r\n"),
       "DORINFO3.DEF", [](DropInfo& e) { e.alias = "Jane Doe"; }},
      {"CHAIN.TXT", DropFormat::kChainTxt, Join(ChainLines(), "\r\n"), "chain.txt",
       [](DropInfo& e) {
         // The 31 lines end before the node line, so there is no node to report.
         e.node.reset();
         e.rows = 25;
       }},
      {"CHAIN.TXT with its node line", DropFormat::kChainTxt, Join(ChainLines(), "\r\n") + "3\r\n",
       "chain.txt", [](DropInfo& e) { e.rows = 25; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto info = ParseDropFile(c.format, c.text, c.file_name, error);
    // The result is dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(info) << error;
    // Made anew for each case, so one case's adjust cannot leak into the next.
    DropInfo expected = Expected(c.format);
    if (c.adjust) c.adjust(expected);
    // Comparing the whole struct also catches a field that was filled although the file does not
    // give it.
    EXPECT_EQ(*info, expected);
  }
}

TEST(DropFile, BrokenFilesAreRefusedWithTheirFault) {
  std::vector<std::string> bad_comm = Door32Lines();
  bad_comm[0] = "7";
  std::vector<std::string> serial = Door32Lines();
  // Comm type 1 is recognised but refused with a message of its own, unlike the 7 above, which is
  // reported as a bad comm type.
  serial[0] = "1";
  std::vector<std::string> bad_socket = Door32Lines();
  bad_socket[0] = "2";
  bad_socket[1] = "COM1";
  std::vector<std::string> bad_node = DoorSysLines();
  bad_node[3] = "three";
  std::vector<std::string> bad_port = DoorSysLines();
  // A name in the port line also puts the check against quoting to work, since Jane must not turn
  // up in the error.
  bad_port[0] = "Jane Doe";
  std::vector<std::string> bad_minutes = Door32Lines();
  bad_minutes[8] = "-5";
  std::vector<std::string> bad_seconds = ChainLines();
  // This line may hold a real such as 2700.000, but the exponent form is refused.
  bad_seconds[15] = "1e9";
  const struct {
    DropFormat format;
    // A std::string, since one case contains a NUL byte. That piece is built with its length of 7,
    // because without it the text would end at the NUL.
    std::string text;
    const char* reason;
  } cases[] = {
      {DropFormat::kDoor32, "", "is empty"},
      {DropFormat::kDoor32, "\r\n\r\n", "is empty"},
      {DropFormat::kDoor32, Join({"0", "0", "0"}, "\r\n"), "has 3 lines, at least 7"},
      {DropFormat::kDoor32, Join(bad_comm, "\r\n"), "line 1 (comm type)"},
      {DropFormat::kDoor32, Join(serial, "\r\n"), "serial port"},
      {DropFormat::kDoor32, Join(bad_socket, "\r\n"), "line 2 (socket descriptor)"},
      {DropFormat::kDoor32, Join(bad_minutes, "\r\n"), "line 9 (minutes left)"},
      {DropFormat::kDoor32, std::string("0\r\n0\0\r\n", 7) + Join(Door32Lines(), "\r\n"), "NUL"},
      {DropFormat::kDoorSys, Join(bad_node, "\r\n"), "line 4 (node)"},
      {DropFormat::kDoorSys, Join(bad_port, "\r\n"), "line 1 (comm port)"},
      {DropFormat::kDoorSys, Join({"COM0:", "0", "8"}, "\r\n"), "at least 10"},
      {DropFormat::kChainTxt, Join(bad_seconds, "\r\n"), "line 16 (seconds left)"},
      {DropFormat::kDorinfo, "Board\r\n", "at least 8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30));
    std::string error;
    EXPECT_FALSE(ParseDropFile(c.format, c.text, "x", error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The error has to fit on one line whatever the file contains.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    // These words stand in the broken files above. An error may name the line and the field but
    // must not repeat the value found there.
    for (const char* text : {"Jane", "three", "COM1", "1e9", "-5"}) {
      EXPECT_EQ(error.find(text), std::string::npos) << "the file's text quoted: " << error;
    }
  }
}

// A drop file that is a link to another file tells the log nothing of
// what that file holds.
TEST(DropFile, ALinkToAnotherFileIsNeverQuoted) {
  testing::TempDir dir;
  std::string secret;
  for (int i = 0; i < 12; ++i) secret += "root:hunter2:0:0\n";
  testing::WriteFile(dir.path() / "secret", secret);
  std::filesystem::create_symlink(dir.path() / "secret", dir.path() / "DOOR.SYS");
  std::filesystem::create_symlink(dir.path() / "secret", dir.path() / "door32.sys");
  // The same content is read under two names, so that the parsers of both formats are held to the
  // rule.
  for (const char* name : {"DOOR.SYS", "door32.sys"}) {
    std::string error;
    EXPECT_FALSE(ReadDropFile((dir.path() / name).string(), error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    EXPECT_EQ(error.find("root"), std::string::npos) << error;
  }
}

TEST(DropFile, AFolderIsSearchedInOrderAndFilesAreBounded) {
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "CHAIN.TXT", Join(ChainLines(), "\r\n"));
  // CHAIN.TXT is already there, and DOOR.SYS must still be chosen: the order of formats decides.
  testing::WriteFile(dir.path() / "door.sys", Join(DoorSysLines(), "\r\n"));
  std::string error;
  auto info = ReadDropFile(dir.path().string(), error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->format, DropFormat::kDoorSys);
  // Takes precedence over both files already present. The odd spelling shows that letter case does
  // not matter when a folder is searched.
  testing::WriteFile(dir.path() / "Door32.Sys", Join(Door32Lines(), "\n"));
  info = ReadDropFile(dir.path().string(), error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->format, DropFormat::kDoor32);

  // A drop file of another name is read by its content.
  testing::WriteFile(dir.path() / "node3.drop", Join(DoorSysLines(), "\r\n"));
  info = ReadDropFile((dir.path() / "node3.drop").string(), error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->format, DropFormat::kDoorSys);

  // One byte past the limit, the smallest size that must be refused.
  testing::WriteFile(dir.path() / "big.sys", std::string(kMaxDropFileBytes + 1, 'x'));
  EXPECT_FALSE(ReadDropFile((dir.path() / "big.sys").string(), error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  EXPECT_FALSE(ReadDropFile((dir.path() / "missing.sys").string(), error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
  std::filesystem::create_directory(dir.path() / "empty");
  // An existing folder without a drop file gets a message different from that for a path that
  // cannot be read.
  EXPECT_FALSE(ReadDropFile((dir.path() / "empty").string(), error));
  EXPECT_NE(error.find("no drop file"), std::string::npos) << error;
}

// The drop file's values are the base, and each row's adjust lists just what its options change.
// Values can follow an option as the next argument or after an equals sign.
TEST(DoorOptions, OptionsOverrideTheDropFile) {
  std::string error;
  DropInfo drop = Expected(DropFormat::kDoor32);
  // Telnet on descriptor 7 differs from what the rows with --raw and --socket ask for, so a lost
  // override shows. With --raw alone the descriptor stays 7.
  drop.transport = DoorTransport::kTelnet;
  drop.socket_fd = 7;
  const struct {
    std::vector<std::string> args;
    std::function<void(DoorSettings&)> adjust;
  } cases[] = {
      {{"--door", "door32.sys"}, nullptr},
      {{"--door=door32.sys", "--node", "9", "--minutes=2"},
       [](DoorSettings& s) {
         s.node = 9;
         // The option counts minutes and the setting seconds, so 2 becomes 120 and replaces the
         // 2700 of the drop file.
         s.seconds_left = 120;
       }},
      {{"--door", "x", "--raw"}, [](DoorSettings& s) { s.transport = DoorTransport::kRaw; }},
      {{"--door", "x", "--socket", "4", "--raw"},
       [](DoorSettings& s) {
         s.transport = DoorTransport::kRaw;
         s.socket_fd = 4;
       }},
      {{"--door", "x", "--idle", "30", "--spool", "/srv/apps", "--charset=utf8", "--backspace-7f"},
       [](DoorSettings& s) {
         s.idle_seconds = 30;
         s.spool = "/srv/apps";
         s.utf8 = true;
         s.backspace_7f = true;
       }},
  };
  for (const auto& c : cases) {
    const auto options = ParseDoorOptions(c.args, error);
    ASSERT_TRUE(options) << error;
    DoorSettings expected;
    expected.node = 3;
    expected.alias = "Night Owl";
    expected.real_name = "Jane Doe";
    expected.seconds_left = 2700;
    expected.transport = DoorTransport::kTelnet;
    expected.socket_fd = 7;
    if (c.adjust) c.adjust(expected);
    EXPECT_EQ(CombineSettings(drop, *options), expected) << c.args.back();
  }
  // Without a drop file: inetd's telnet on standard input and output.
  const auto inetd = ParseDoorOptions({"--door", "--telnet", "--node", "2"}, error);
  ASSERT_TRUE(inetd) << error;
  // Here --door is followed by another option, which must not be swallowed as the file's name.
  EXPECT_TRUE(inetd->drop_file.empty());
  const DoorSettings s = CombineSettings(std::nullopt, *inetd);
  EXPECT_EQ(s.transport, DoorTransport::kTelnet);
  EXPECT_EQ(s.socket_fd, -1);
  EXPECT_EQ(s.node, 2);
  // Neither a drop file nor --minutes gave a time, so it stays unset instead of becoming 0.
  EXPECT_FALSE(s.seconds_left);
}

TEST(DoorOptions, MistakesAreOneLine) {
  // Among these are an option without its value, two transports that exclude each other, and a
  // date that has the right form but names no day of the calendar.
  const std::vector<std::vector<std::string>> cases = {
      {"--door", "x", "--node", "-1"},
      {"--door", "x", "--idle", "0"},
      {"--door", "x", "--socket"},
      {"--door", "x", "--charset=latin1"},
      {"--door", "x", "--telnet", "--raw"},
      {"--door", "x", "--colour"},
      {"--door", "x", "extra"},
      {"--door", "x", "--date", "02-30-1996"},
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(ParseDoorOptions(args, error)) << args.back();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // Either --door or --telnet marks a door's command line, at any of the positions tried here.
  // After a bare -- the same word no longer counts as an option.
  EXPECT_TRUE(IsDoorCommandLine({"--seed", "1", "--door", "x"}));
  EXPECT_TRUE(IsDoorCommandLine({"--telnet"}));
  EXPECT_FALSE(IsDoorCommandLine({"--script", "k", "--", "--door"}));
}

}  // namespace
}  // namespace zyr
