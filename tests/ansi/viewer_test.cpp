/*
 * Runs the zyrapp program on small art files and on pieces from a corpus, and checks its exit
 * status, its output and the text snapshots it writes. A typical test makes a TempDir first,
 * because the files it then writes and reads have relative names. It writes the art and often a
 * key script, runs the program and reads the snapshots back: {snap name} in a script becomes
 * s/name.txt, and the state at exit is in s/final.txt.
 */
#include "ansi/viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ansi/sauce.h"
#include "hosts/script/snapshot.h"
#include "support/corpus.h"
#include "support/run_binary.h"
#include "support/snapshot_grid.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunZyrapp;
using testing::TempDir;
using testing::TestMachine;
using testing::WriteFile;

using testing::CorpusDir;

std::vector<std::string> GlyphRows(const std::string& snapshot) {
  return testing::SnapshotGrid(snapshot, "glyphs");
}
// A colour grid has one hex digit for each cell, at the same index as its glyph: in the tests
// below 1 is a blue background, 7 light grey and C bright red.
std::vector<std::string> ColourRows(const std::string& snapshot, const std::string& grid) {
  return testing::SnapshotGrid(snapshot, grid);
}

// A SAUCE record for `art`: after a 1Ah, 128 bytes at the end of the file.
std::string WithSauce(const std::string& art, const std::string& title, uint8_t flags,
                      uint16_t width = 80) {
  std::string record = "SAUCE00";
  // resize pads short text with spaces and cuts long text, so each field fills its width and the
  // ones after it stay at their fixed offsets. "Starlight" has 9 characters and gets 26 spaces to
  // fill 35.
  const auto field = [&](std::string text, size_t size) {
    text.resize(size, ' ');
    record += text;
  };
  field(title, 35);
  field("Artist", 20);
  field("Group", 20);
  record += "19961225";
  const uint32_t size = static_cast<uint32_t>(art.size());
  // The size goes low byte first, the cast keeping the lowest 8 bits of each shift: 300 becomes 2C
  // 01 00 00 in hex.
  for (int k = 0; k < 4; ++k) record += static_cast<char>(size >> (8 * k));
  record += '\x01';  // character
  record += '\x01';  // ANSi
  record += static_cast<char>(width & 0xFF);
  record += static_cast<char>(width >> 8);
  record += std::string(6, '\0');
  record += '\0';  // no comments
  record += static_cast<char>(flags);
  record += "IBM VGA";
  // The fields before the font name take 106 bytes and "IBM VGA" takes 7, so this adds 15 zero
  // bytes to reach 128. The name is padded with zeros, not with spaces like the text fields above.
  record.resize(Sauce::kRecordBytes, '\0');
  return art + "\x1a" + record;
}

// Numbered lines, CR LF after each.
std::string NumberedLines(int count) {
  std::string art;
  for (int k = 1; k <= count; ++k) art += "line " + std::to_string(k) + "\r\n";
  return art;
}

// What the art reading draws where the DOS rules would not: each file's
// top rows, and the backgrounds of the last row.
TEST(Viewer, ReadsArtAsArtEditorsWriteIt) {
  // The rows are compared only over the length given, so trailing blanks in an expected row are
  // part of the check: "one  " demands two empty cells after the word.
  struct Case {
    std::string name, bytes;
    std::vector<std::string> eol;   // --eol, when given
    std::vector<std::string> rows;  // the first rows' starts
  };
  // Under the DOS rule a line feed only moves down, so after "one" the cursor is at column 4 and
  // "two" shows with three blanks before it; under the unix rule it also returns to column 1. In
  // the later cases the escape sequences must be taken out whole, known or not: a leftover byte
  // would show up among the expected letters.
  const std::vector<Case> cases = {
      {"unix line ends", "one\ntwo\nthree", {}, {"one  ", "two  ", "three"}},
      {"forced dos line ends", "one\ntwo", {"--eol=dos"}, {"one   ", "   two"}},
      {"forced unix line ends", "one\r\ntwo\nsix", {"--eol=unix"}, {"one", "two", "six"}},
      {"a CR anywhere keeps the DOS rule", "one\r\ntwo\nsix", {}, {"one   ", "two   ", "   six"}},
      {"24-bit foreground", "\x1b[1;255;0;0tTEST", {}, {"TEST"}},
      {"24-bit background", "\x1b[0;0;0;255tBG", {}, {"BG"}},
      {"256 colours", "\x1b[38;5;196mred\x1b[48;2;0;0;255mblue", {}, {"redblue"}},
      {"a private mode", "\x1b[?7hOK", {}, {"OK"}},
      {"an unknown final byte", "\x1b[2;3xA\x1b[1bB", {}, {"AB"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile("art.ans", c.bytes);
    std::vector<std::string> args = {"--view", "art.ans", "--snapshots", "s"};
    args.insert(args.end(), c.eol.begin(), c.eol.end());
    const auto r = RunZyrapp(args);
    // The cases share one folder, so after a failed run final.txt could still be the one from the
    // case before. Stopping here keeps that from being compared.
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    const std::string snap = ReadFile("s/final.txt");
    const auto rows = GlyphRows(snap);
    for (size_t k = 0; k < c.rows.size(); ++k) {
      EXPECT_EQ(rows[k].substr(0, c.rows[k].size()), c.rows[k]) << c.name << ", row " << k + 1;
    }
  }
  // Seen from the end: the row that line 26 was drawn into when the screen
  // scrolled is black past its text, where the DOS rules fill it blue.
  WriteFile("art.ans", "\x1b[44m" + NumberedLines(26));
  WriteFile("keys", "{End}{snap end}q");
  const auto r = RunZyrapp({"--view", "art.ans", "--script", "keys", "--snapshots", "s"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string end = ReadFile("s/end.txt");
  EXPECT_EQ(GlyphRows(end)[24].substr(0, 8), "line 26 ");
  EXPECT_EQ(ColourRows(end, "background")[24], std::string(7, '1') + std::string(73, '0'));
}

TEST(Viewer, PagesThroughATallPieceFromItsTop) {
  TempDir dir;
  WriteFile("tall.ans", NumberedLines(60));
  WriteFile("keys",
            "{snap top}{PgDn}{snap page}{Down}{snap down}{End}{snap end}{PgUp}{snap up}"
            "{End}i{snap status}{Home}{snap home}q");
  const auto r = RunZyrapp({"--view", "tall.ans", "--script", "keys", "--snapshots", "s"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct Case {
    std::string snap;
    int first_line;  // the line on row 1, counted from 1
  };
  // 60 rows (the empty one below the last line shows nothing): the last page
  // starts at line 36.
  for (const Case& c : std::vector<Case>{
           {"top", 1}, {"page", 26}, {"down", 27}, {"end", 36}, {"up", 11}, {"home", 1}}) {
    const auto rows = GlyphRows(ReadFile("s/" + c.snap + ".txt"));
    ASSERT_EQ(rows.size(), 25u) << c.snap;
    EXPECT_EQ(rows[0].substr(0, 8), ("line " + std::to_string(c.first_line) + "   ").substr(0, 8))
        << c.snap;
  }
  EXPECT_EQ(GlyphRows(ReadFile("s/end.txt"))[24].substr(0, 8), "line 60 ");
  // The title line at the bottom moves the view up by its row.
  const auto status = GlyphRows(ReadFile("s/status.txt"));
  EXPECT_EQ(status[23].substr(0, 8), "line 60 ");
  EXPECT_NE(status[24].find("rows 37-60 of 60"), std::string::npos) << status[24];
}

TEST(Viewer, KeepsAtMostItsBoundOfRows) {
  TempDir dir;
  // The file has 500 lines more than the bound, which the expected texts put at 4000. The title
  // line leaves 24 rows for the piece, so the last page starts at 4000 - 24 + 1 = 3977.
  WriteFile("endless.ans", NumberedLines(static_cast<int>(ArtPiece::kMaxRows) + 500));
  WriteFile("keys", "i{End}{snap end}q");
  const auto r = RunZyrapp({"--view", "endless.ans", "--script", "keys", "--snapshots", "s"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = GlyphRows(ReadFile("s/end.txt"));
  // The first rows are kept, and the title line says that more followed.
  EXPECT_EQ(rows[23].substr(0, 10), "line 4000 ");
  EXPECT_NE(rows[24].find("rows 3977-4000 of 4000+"), std::string::npos) << rows[24];
}

TEST(Viewer, ReachesTheFirstRowsOfRealTallPieces) {
  const fs::path corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the ANSI corpus is not beside the source tree";
  // Pieces far taller than the screen, whose first rows scroll away as they
  // are drawn.
  const std::vector<std::string> files = {
      "art/ansilove-examples/examples__burps__bs-alove.ans",
      "art/kirkman-packs-blocktronics-6710/"
      "static__images__blocktronics__blocktronics-6710__67-6710-Members.ans",
  };
  TempDir dir;
  WriteFile("keys", "{End}{snap end}{Home}{snap home}{Down}{snap down}q");
  for (const std::string& name : files) {
    const fs::path file = corpus / name;
    ASSERT_TRUE(fs::exists(file)) << file;
    const auto r = RunZyrapp({"--view", file.string(), "--script", "keys", "--snapshots", "s"});
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    const auto home = GlyphRows(ReadFile("s/home.txt"));
    const auto down = GlyphRows(ReadFile("s/down.txt"));
    const auto end = GlyphRows(ReadFile("s/end.txt"));
    ASSERT_EQ(home.size(), 25u);
    EXPECT_NE(home, end) << name;
    // One row down shows the same piece one row further on.
    EXPECT_EQ(std::vector<std::string>(home.begin() + 1, home.end()),
              std::vector<std::string>(down.begin(), down.end() - 1))
        << name;
  }
}

TEST(Viewer, ShowsTheSauceFieldsInAStatusLineAKeyToggles) {
  TempDir dir;
  WriteFile("art.ans", WithSauce("\x1b[1;33mhello", "Starlight", 0));
  WriteFile("keys", "{snap plain}i{snap status}i{snap again}q");
  const auto r = RunZyrapp({"--view", "art.ans", "--script", "keys", "--snapshots", "s"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto plain = GlyphRows(ReadFile("s/plain.txt"));
  const auto status = GlyphRows(ReadFile("s/status.txt"));
  EXPECT_EQ(plain[24], std::string(80, ' '));
  EXPECT_EQ(status[24].find(" Starlight by Artist/Group, 1996-12-25"), 0u) << status[24];
  EXPECT_NE(status[24].find("rows 1-1 of 1"), std::string::npos) << status[24];
  EXPECT_EQ(plain[0].substr(0, 5), "hello");
  EXPECT_EQ(GlyphRows(ReadFile("s/again.txt")), plain);
  EXPECT_EQ(ColourRows(ReadFile("s/status.txt"), "background")[24], std::string(80, '7'));
}

TEST(Viewer, InfoPrintsTheSauceRecord) {
  TempDir dir;
  // 03h sets bit 0 for iCE colours and the value 1 in the two bits above it for the letter width.
  // The sequence in the title would clear a terminal's screen if it were sent as it is.
  WriteFile("art.ans", WithSauce("x", "Starlight\x1b[2J", 0x03));  // iCE, 8 pixels
  WriteFile("plain.ans", "no record here");
  auto r = RunZyrapp({"--info", "art.ans"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The escape byte in the title is shown as the PC's glyph, never sent.
  EXPECT_EQ(r.out,
            "Title:    Starlight←[2J\n"
            "Author:   Artist\n"
            "Group:    Group\n"
            "Date:     1996-12-25\n"
            "Kind:     ANSi\n"
            "Width:    80 columns\n"
            "Colours:  iCE (bright backgrounds)\n"
            "Letters:  8 pixels wide\n"
            "Font:     IBM VGA\n");
  // With several files the answer is headed by the file's name, unlike the single one above. The
  // missing file decides the status, but does not hold back the answer for the file before it.
  r = RunZyrapp({"--info", "plain.ans", "missing.ans"});
  EXPECT_EQ(r.status, kExitCannotView);
  EXPECT_EQ(r.out, "plain.ans:\nno SAUCE record\n");
  EXPECT_EQ(r.err, "zyrapp: cannot view missing.ans: No such file or directory\n");
}

TEST(Viewer, InfoReadsRealRecordsAndTheirComments) {
  const fs::path corpus = CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "the ANSI corpus is not beside the source tree";
  struct Case {
    std::string file;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"art/ansilove-examples/examples__burps__bs-ansilove.ans",
       {"Title:    ansilove\n", "Author:   burps\n", "Group:    fuel\n", "Date:     2017-07-20\n",
        "Colours:  iCE (bright backgrounds)\n"}},
      {"art/kirkman-packs-blocktronics-6710/"
       "static__images__blocktronics__blocktronics-6710__goo-stop_mining.ans",
       {"Comment:  do not underestimate the power of mother earth!\n"}},
      {"art/icy_tools/crates__icy_draw__doc__zO-flyingEagleTutorial.ANS",
       {"Comment:  In this tutorial you will learn some basic techniques to dra"}},
  };
  for (const Case& c : cases) {
    const auto r = RunZyrapp({"--info", (corpus / c.file).string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line : c.lines) {
      EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    }
  }
}

TEST(Viewer, GoesBackAndForthThroughSeveralFiles) {
  TempDir dir;
  WriteFile("one.ans", "first");
  WriteFile("two.ans", "second");
  WriteFile("three.ans", NumberedLines(30));
  // Space pages down, and on the last page goes on to the next file.
  WriteFile("keys", "{snap a}n{snap b}n{snap c}p{snap d}n {snap e}p{snap f}pp{snap g}{Esc}");
  const auto r = RunZyrapp(
      {"--view", "one.ans", "two.ans", "three.ans", "--script", "keys", "--snapshots", "s"});
  ASSERT_EQ(r.status, 0) << r.err;
  // n and p step between files, and p stops at the first one: from two.ans, pp reaches one.ans and
  // stays there. For e, the space moves three.ans to its last page, which starts at 30 - 25 + 1 =
  // 6.
  const std::vector<std::pair<std::string, std::string>> shown = {
      {"a", "first "}, {"b", "second"}, {"c", "line 1"}, {"d", "second"},
      {"e", "line 6"}, {"f", "second"}, {"g", "first "}};
  for (const auto& [snap, start] : shown) {
    EXPECT_EQ(GlyphRows(ReadFile("s/" + snap + ".txt"))[0].substr(0, 6), start) << snap;
  }
  // Any other key goes on, and after the last file the view ends.
  WriteFile("keys", "xx");
  // The first x goes on to two.ans and the second ends the view. Needing a third key would run out
  // the script and give status 3 instead of 0.
  EXPECT_EQ(RunZyrapp({"--view", "one.ans", "two.ans", "--script", "keys"}).status, 0);
}

TEST(Viewer, ReadsStandardInput) {
  TempDir dir;
  WriteFile("art.ans", WithSauce("\x1b[32mpiped", "From a pipe", 0));
  const std::string command = std::string("'") + ZYRAPP_BINARY +
                              "' --view - --snapshots s < art.ans > out 2> err; echo $? > status";
  // The shell does the redirecting here. Its status is that of the echo at the end, so this shows
  // only that the command line ran; the viewer's own status is read from the status file.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile("status"), "0\n") << ReadFile("err");
  EXPECT_EQ(ReadFile("err"), "");
  EXPECT_EQ(GlyphRows(ReadFile("s/final.txt"))[0].substr(0, 6), "piped ");
  const std::string info = std::string("'") + ZYRAPP_BINARY + "' --info - < art.ans > out";
  ASSERT_EQ(std::system(info.c_str()), 0);
  EXPECT_EQ(ReadFile("out").substr(0, 22), "Title:    From a pipe\n");
}

TEST(Viewer, PlaysAPieceBackAtTheLineSpeedUntilAKey) {
  TempDir dir;
  WriteFile("art.ans", std::string(100, 'x'));
  // 350 bits a second at 35 frames a second: one byte a frame. The wait
  // lets eleven frames pass; the key then draws the rest at once.
  WriteFile("keys", "{wait 10}{snap playing}x{snap skipped}q");
  // A byte takes 10 bits on the line, so 350 bits a second are 35 bytes a second. The x that ends
  // the playing must not leave the viewer too, since a snapshot and a q follow it.
  const auto r =
      RunZyrapp({"--view", "art.ans", "--baud", "350", "--script", "keys", "--snapshots", "s"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto playing = GlyphRows(ReadFile("s/playing.txt"));
  EXPECT_EQ(playing[0], std::string(11, 'x') + std::string(69, ' '));
  const auto skipped = GlyphRows(ReadFile("s/skipped.txt"));
  EXPECT_EQ(skipped[0], std::string(80, 'x'));
  EXPECT_EQ(skipped[1], std::string(20, 'x') + std::string(60, ' '));
}

TEST(Viewer, StopsAtTheEndOfFileByteBeforeSauce) {
  TempDir dir;
  WriteFile("art.ans",
            "hi\x1b[1;31mX\x1b[0m\x1a"
            "SAUCE00 title");
  // What follows the 1Ah is too short for a 128-byte record, so the end-of-file byte itself has to
  // stop the drawing, not a record that was found. The snapshot is searched as raw text, first for
  // the glyph row and then for the foreground row.
  const auto r = RunZyrapp({"--view", "art.ans", "--snapshots", "snaps"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string snap = ReadFile("snaps/final.txt");
  EXPECT_NE(snap.find("\n|hiX" + std::string(77, ' ') + "|\n"), std::string::npos) << snap;
  EXPECT_NE(snap.find("\n|77C" + std::string(77, '7') + "|\n"), std::string::npos) << snap;
  EXPECT_EQ(snap.find("SAUCE"), std::string::npos);
}

TEST(Viewer, WithAKeyScriptWaitsForAKeyFromIt) {
  TempDir dir;
  WriteFile("art.ans", "ok");
  WriteFile("key", "x");
  WriteFile("none", "");
  EXPECT_EQ(RunZyrapp({"--view", "art.ans", "--script", "key"}).status, 0);
  const auto r = RunZyrapp({"--view", "art.ans", "--script", "none", "--snapshots", "s"});
  EXPECT_EQ(r.status, 3);  // the script ran out while the viewer waited
  EXPECT_NE(ReadFile("s/final.txt").find("\n|ok "), std::string::npos);
}

TEST(Viewer, FollowsALinkToTheFile) {
  TempDir dir;
  WriteFile("art.ans", "linked");
  fs::create_symlink("art.ans", "link.ans");
  const auto r = RunZyrapp({"--view", "link.ans", "--snapshots", "s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile("s/final.txt").find("\n|linked "), std::string::npos);
}

TEST(Viewer, AFileThatCannotBeViewedGivesOneLineAndStatusTwo) {
  TempDir dir;
  fs::create_directory("folder");
  // Root may read a file of mode 0, so this case is run unprivileged. The folder itself is opened
  // to other users so that the refusal comes from the file and not from the way to it.
  WriteFile("secret.ans", "x");
  ::chmod("secret.ans", 0);
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_EQ(::mkfifo("fifo.ans", 0666), 0);  // opening it would wait for a writer
  // Sparse: 65 MiB of zero bytes, with no end-of-file byte before them all.
  WriteFile("huge.ans", "");
  fs::resize_file("huge.ans", (uint64_t{65} << 20));
  WriteFile("huge-after-end.ans", "ok\x1a");
  fs::resize_file("huge-after-end.ans", (uint64_t{65} << 20));
  const std::string too_large = "more than 64 MiB before its end: not an ANSI art file";
  struct Case {
    std::string file;
    bool unprivileged;
    std::string reason;
  };
  // The size a file reports cannot be the only bound: files under /proc commonly report 0 bytes,
  // yet reading pagemap goes on past 64 MiB.
  const std::vector<Case> cases = {
      {"missing.ans", false, "No such file or directory"},
      {"folder", false, "is a folder"},
      {"secret.ans", true, "Permission denied"},
      {"fifo.ans", false, "not a regular file"},
      {"/dev/zero", false, "not a regular file"},
      {"huge.ans", false, too_large},
      {"/proc/self/pagemap", false, too_large},  // a regular file without an end
  };
  for (const auto& c : cases) {
    const auto r =
        RunZyrapp({"--view", c.file, "--snapshots", "s"}, dir.path(), c.unprivileged, 20);
    EXPECT_EQ(r.status, kExitCannotView) << c.file;
    EXPECT_EQ(r.err, "zyrapp: cannot view " + c.file + ": " + c.reason + "\n");
    EXPECT_EQ(r.err.find("ZIRODU"), std::string::npos);
    // A refused file must leave no snapshot. This can be checked only while no run in this folder
    // has succeeded, so the file that can be viewed has to come after the loop.
    EXPECT_FALSE(fs::exists("s/final.txt"));
  }
  // What lies past the end-of-file byte is never read, however much it is.
  const auto r = RunZyrapp({"--view", "huge-after-end.ans", "--snapshots", "s"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile("s/final.txt").find("\n|ok "), std::string::npos);
}

}  // namespace
}  // namespace zyr
