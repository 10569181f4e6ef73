/*
 * Runs the logo screen in a temporary folder and checks what it leaves behind: the cells of the 25
 * by 80 screen, the renderer and console state, and the file it writes. The picture tests share
 * one path: a small fixture runs the screen once while it is constructed, and the tests then only
 * read the result. The expected file is joined here from the same pieces the program has, so
 * separate checks on single cells, colour counts and the sequences inside the pieces pin down the
 * content itself. The last tests make the file impossible to write and expect an error with
 * nothing harmed.
 */
#include "ansi/logo_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "ansi/logo_pieces.h"
#include "ansi/renderer.h"
#include "flow/program.h"
#include "machine/failure.h"
#include "support/run_binary.h"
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

// What the logo file must hold: the pieces, each followed by CR LF but
// pieces 9 and 12.
std::string ExpectedLogoFile() {
  std::string bytes;
  for (size_t i = 0; i < kLogoPieces.size(); ++i) {
    bytes += kLogoPieces[i];
    // The index counts from 0, so 8 and 11 are pieces 9 and 12. What follows them continues at the
    // cursor: piece 10 goes on in row 9, and piece 13 in row 11.
    if (i != 8 && i != 11) bytes += "\r\n";
  }
  return bytes;
}

// A cell that shows nothing: a blank (or a 0 or 255 byte) on black.
bool ShowsNothing(const Cell& cell) {
  // The foreground is ignored because these characters have no ink, but the background is not: a
  // space with 0x07 shows nothing, while a space with 0x70 is a light grey block and counts as
  // shown.
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255) && (cell.attr >> 4) == 0;
}

int Foreground(const Cell& cell) { return cell.attr & 15; }
int Background(const Cell& cell) { return cell.attr >> 4; }

// The order of the members matters. The folder has to exist before the constructor body runs the
// logo screen, which writes its file under a relative name.
struct LogoRun {
  TempDir dir;
  TestMachine t;
  AnsiRenderer renderer;
  LogoRun() { RunLogoScreen(t.machine, renderer); }
  const Cell& at(int row, int column) const { return t.machine.screen().at(row, column); }
};

TEST(LogoScreen, LeavesThePictureWhereTheMenuExpectsIt) {
  LogoRun run;
  const TextScreen& s = run.t.machine.screen();
  // Stricter than ShowsNothing: a scroll would fill the new row with character 0, so comparing
  // whole cells also proves that these rows were neither drawn on nor scrolled in.
  const Cell cleared{' ', 0x07};
  for (int c = 1; c <= 80; ++c) {
    EXPECT_EQ(run.at(1, c), cleared) << "row 1, column " << c;
    for (int r = 23; r <= 25; ++r) EXPECT_EQ(run.at(r, c), cleared) << r << "," << c;
  }
  // Nothing outside rows 2-21 and columns 40-80 but the name on row 22.
  for (int r = 2; r <= 21; ++r) {
    // Whole cells can't be compared here, since some pieces draw blanks in this area. Piece 2
    // starts with colour 36 and a space, which leaves 0x03 in row 2, column 1 instead of 0x07.
    for (int c = 1; c < 40; ++c) EXPECT_TRUE(ShowsNothing(run.at(r, c))) << r << "," << c;
  }
  // Every row of the picture shows something, so no empty row lies between
  // rows 10, 11 and 12 either.
  for (int r = 2; r <= 21; ++r) {
    bool any = false;
    for (int c = 40; c <= 80; ++c) any = any || !ShowsNothing(run.at(r, c));
    EXPECT_TRUE(any) << "row " << r;
  }
  // The top of the picture stays within columns 51-66 and reaches both.
  bool at51 = false;
  bool at66 = false;
  for (int r = 2; r <= 4; ++r) {
    for (int c = 40; c <= 80; ++c) {
      const bool shown = !ShowsNothing(run.at(r, c));
      if (c < 51 || c > 66) {
        EXPECT_FALSE(shown) << r << "," << c;
      }
      at51 = at51 || (shown && c == 51);
      at66 = at66 || (shown && c == 66);
    }
  }
  // The two flags gather over rows 2 to 4, so each edge needs to be touched in just one of them.
  EXPECT_TRUE(at51 && at66);
  // Only rows 10 and 11, the widest, reach from column 40 to column 80.
  for (int r = 2; r <= 21; ++r) {
    const bool widest = r == 10 || r == 11;
    // Comparing with `widest` checks both directions: rows 10 and 11 must show something in column
    // 40, and the other rows must not.
    EXPECT_EQ(!ShowsNothing(run.at(r, 40)), widest) << "row " << r << ", column 40";
    EXPECT_EQ(!ShowsNothing(run.at(r, 80)), widest) << "row " << r << ", column 80";
  }
  EXPECT_EQ(run.at(10, 80), (Cell{177, 0x6E}));  // yellow on brown
  EXPECT_TRUE(ShowsNothing(run.at(11, 77)));

  // The renderer stands at row 23, column 1 in 7 on 0; nothing scrolled,
  // so the console's cursor is still where the clear left it.
  EXPECT_EQ(run.renderer.cursor, 22 * 80);
  // These are the colours set by the reset that ends the last piece. The console agrees because it
  // takes over the renderer's colours after each rendition.
  EXPECT_EQ(run.renderer.foreground, 7);
  EXPECT_EQ(run.renderer.background, 0);
  EXPECT_FALSE(run.renderer.in_sequence);
  EXPECT_EQ(s.foreground(), 7);
  EXPECT_EQ(s.background(), 0);
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_column(), 1);
  EXPECT_EQ(run.t.host.bells, 0);
}

TEST(LogoScreen, NameIsLetterSpacedInThreeColourRuns) {
  LogoRun run;
  const std::string name = "Z y r a t h o n";
  std::vector<int> runs;  // the foreground of each run of letters
  for (int c = 1; c <= 80; ++c) {
    const Cell& cell = run.at(22, c);
    if (c > static_cast<int>(name.size())) {
      EXPECT_TRUE(ShowsNothing(cell)) << "column " << c;
      continue;
    }
    EXPECT_EQ(cell.ch, static_cast<uint8_t>(name[c - 1])) << "column " << c;
    EXPECT_EQ(Background(cell), 0);
    // The spaces between letters are skipped, as their foreground can't be seen and could
    // otherwise split a run. A letter starts a new run only when its colour differs from the last
    // one stored, so three runs give three entries.
    if (cell.ch != ' ' && (runs.empty() || runs.back() != Foreground(cell))) {
      runs.push_back(Foreground(cell));
    }
  }
  EXPECT_EQ(runs, (std::vector<int>{8, 7, 15}));
}

TEST(LogoScreen, PictureUsesItsColoursFromTheMostUsedDown) {
  LogoRun run;
  std::map<std::pair<int, int>, int> used;  // (foreground, background) -> cells
  int lit_blanks = 0;
  for (int r = 2; r <= 21; ++r) {
    for (int c = 40; c <= 80; ++c) {
      const Cell& cell = run.at(r, c);
      if (cell.ch == ' ') {
        // Blanks show black, but for two side by side on row 9 in light grey.
        if (Background(cell) != 0) {
          ++lit_blanks;
          EXPECT_EQ(r, 9);
          EXPECT_EQ(Background(cell), 7);
        }
        continue;
      }
      ++used[{Foreground(cell), Background(cell)}];
    }
  }
  EXPECT_EQ(lit_blanks, 2);
  const std::vector<std::pair<int, int>> order = {{8, 0},  {7, 0}, {6, 0}, {15, 0}, {3, 0},
                                                  {15, 7}, {3, 7}, {8, 6}, {14, 6}, {8, 7}};
  // This has to come before the loop below: indexing the map with a missing pair inserts it with a
  // count of 0 and would change the size. Equal sizes plus a count above 0 for each listed pair
  // mean that no other pair occurs.
  EXPECT_EQ(used.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_GT(used[order[i]], 0) << order[i].first << " on " << order[i].second;
    if (i > 0) {
      // Strictly greater, so two pairs used equally often fail too.
      EXPECT_GT(used[order[i - 1]], used[order[i]])
          << order[i - 1].first << " on " << order[i - 1].second << " against " << order[i].first
          << " on " << order[i].second;
    }
  }
}

TEST(LogoScreen, PiecesUseOnlyTheirThreeKindsOfSequence) {
  const std::string file = ExpectedLogoFile();
  // 21 lines, each ended by CR LF.
  size_t line_ends = 0;
  for (size_t p = file.find("\r\n"); p != std::string::npos; p = file.find("\r\n", p + 2)) {
    ++line_ends;
  }
  // These line ends account for the final row. From row 1, 21 line ends lead to row 22, the one
  // step up takes one row back, and two wraps past column 80 add two: 1 + 21 - 1 + 2 = 23.
  EXPECT_EQ(line_ends, 21u);
  EXPECT_EQ(file.substr(file.size() - 2), "\r\n");

  const std::set<int> renditions = {0, 1, 30, 33, 36, 37, 40, 43, 47};
  const std::set<uint8_t> glyphs = {' ', 176, 177, 178, 219, 220, 222, 223, 254};
  const std::string letters = "Zyrathon";
  int forward79 = 0;
  int up = 0;
  // The loop has no step of its own: a sequence moves `i` past its final letter, and any other
  // byte moves it by one.
  for (size_t i = 0; i < file.size();) {
    const auto byte = static_cast<uint8_t>(file[i]);
    if (byte == 27) {
      ASSERT_EQ(file[i + 1], '[') << "at byte " << i;
      size_t end = i + 2;
      while (end < file.size() &&
             (std::isdigit(static_cast<unsigned char>(file[end])) || file[end] == ';')) {
        ++end;
      }
      ASSERT_LT(end, file.size());
      const std::string params = file.substr(i + 2, end - i - 2);
      const char letter = file[end];
      // An assertion that stops the test, because after an unknown letter the branches below would
      // take the sequence for a cursor-up.
      ASSERT_TRUE(letter == 'm' || letter == 'C' || letter == 'A') << "at byte " << i;
      if (letter == 'm') {
        size_t start = 0;
        for (;;) {
          const size_t semicolon = params.find(';', start);
          // For the last value `semicolon` is npos, and the huge length then simply takes the
          // rest. "1;33;43" gives "1", "33" and "43"; an empty value counts as 0, as it does in
          // the renderer.
          const std::string value = params.substr(start, semicolon - start);
          EXPECT_TRUE(renditions.count(value.empty() ? 0 : std::stoi(value))) << value;
          if (semicolon == std::string::npos) break;
          start = semicolon + 1;
        }
      } else if (letter == 'C') {
        // From column 1, 38 leads to column 39, where a leading space puts the picture's first
        // cell in column 40; 79 leads to column 80.
        EXPECT_TRUE(params == "38" || params == "79") << params;
        forward79 += params == "79";
      } else {
        EXPECT_EQ(params, "");
        ++up;
      }
      i = end + 1;
      continue;
    }
    if (byte != 13 && byte != 10) {
      EXPECT_TRUE(glyphs.count(byte) || letters.find(static_cast<char>(byte)) != std::string::npos)
          << "byte " << int(byte) << " at " << i;
    }
    ++i;
  }
  EXPECT_EQ(forward79, 1);
  EXPECT_EQ(up, 1);

  // How the pieces begin.
  const std::string forward = "\x1b[38C";
  EXPECT_EQ(kLogoPieces[0], "\x1b[0m");
  for (const size_t piece : {2, 3, 4}) {
    EXPECT_EQ(kLogoPieces[piece - 1].substr(0, 6), "\x1b[36m ") << piece;
  }
  for (const size_t piece : {5, 6, 7, 8, 14, 15, 16, 17, 18, 19, 20, 21, 22}) {
    EXPECT_EQ(kLogoPieces[piece - 1].substr(0, 11), forward + "\x1b[36m ") << piece;
  }
  EXPECT_EQ(kLogoPieces[8].substr(0, 5), forward);
  EXPECT_EQ(kLogoPieces[9].substr(0, 2), "  ");
  EXPECT_EQ(kLogoPieces[10].substr(0, 5), forward);
  // Piece 11 ends with a line end, so this starts in row 11, column 1. It goes up to row 10,
  // forward to column 80 and draws byte 177 in bright yellow on brown, 6 * 16 + 14 = 0x6E. That
  // character wraps the cursor back to row 11, column 1, ready for the usual move forward.
  EXPECT_EQ(kLogoPieces[11].substr(0, 28), "\x1b[A\x1b[79C\x1b[1;33;43m\xB1\x1b[0m" + forward);
  EXPECT_EQ(kLogoPieces[12][0], ' ');
  // Piece 13 draws two rows: row 11 is filled to column 80 and wraps by itself, so the move
  // forward for row 12 follows without a line end. A line end there would leave an empty row.
  EXPECT_NE(kLogoPieces[12].find("\x1b[37m" + forward), std::string::npos);
  EXPECT_EQ(kLogoPieces[22].substr(0, 7), "\x1b[1;30m");
  EXPECT_EQ(kLogoPieces[22].substr(kLogoPieces[22].size() - 4), "\x1b[0m");
}

TEST(LogoScreen, ReplacesAnEarlierLogoFileAndLeavesItInPlace) {
  TempDir dir;
  // Filled with a byte that no piece contains, so any remainder of the old content would show up
  // in the comparison.
  WriteFile(kLogoFileName, std::string(10000, 'q'));
  TestMachine t;
  AnsiRenderer renderer;
  RunLogoScreen(t.machine, renderer);
  EXPECT_EQ(ReadFile(kLogoFileName), ExpectedLogoFile());
  EXPECT_FALSE(t.machine.dos().file_open());
}

TEST(LogoScreen, DrawsTheFileByteForByte) {
  // The file is read back with the end-of-file test before every byte, so
  // the drawing is exactly what the renderer makes of the file's bytes.
  LogoRun run;
  TestMachine direct;
  AnsiRenderer renderer;
  // The logo screen clears the console before it draws, so the machine used for comparison has to
  // start from the same cells.
  direct.machine.screen().Clear();
  const std::string bytes = ExpectedLogoFile();
  for (const char c : bytes) AnsiPutChar(direct.machine, renderer, std::string_view(&c, 1));
  EXPECT_EQ(run.t.machine.screen().cells(), direct.machine.screen().cells());
}

TEST(LogoScreen, RefusesASymbolicLinkAndLeavesItsTargetAlone) {
  TempDir dir;
  WriteFile("target", "precious");
  fs::create_symlink("target", kLogoFileName);
  TestMachine t;
  AnsiRenderer renderer;
  EXPECT_THROW(RunLogoScreen(t.machine, renderer), FatalError);
  EXPECT_EQ(ReadFile("target"), "precious");
  // The link must survive as well: replacing it with a regular file would spare the target but
  // still fail here.
  EXPECT_TRUE(fs::is_symlink(kLogoFileName));

  // The whole program ends with the error report.
  WriteFile("keys", "x");
  const auto r = RunZyrapp({"--script", "keys"});
  EXPECT_EQ(r.status, kExitError);
  EXPECT_NE(r.err.find("in module ZIRODU"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile("target"), "precious");
}

TEST(LogoScreen, AFolderWithoutWriteAccessEndsWithTheErrorReport) {
  TempDir dir;
  WriteFile("keys", "x");
  // The parent folder is opened to other users so that the program can get in, while 0555 lets it
  // enter this folder but not create a file there.
  fs::create_directory("locked");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod("locked", 0555);
  // It runs without privileges because root may write regardless of the mode bits. The script is
  // given by its full path, since the working directory is the locked folder.
  const auto r = RunZyrapp({"--script", (dir.path() / "keys").string()}, dir.path() / "locked",
                           /*unprivileged=*/true);
  EXPECT_EQ(r.status, kExitError);
  EXPECT_NE(r.err.find("in module ZIRODU"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "locked" / kLogoFileName));
}

}  // namespace
}  // namespace zyr
