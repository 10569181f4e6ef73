/*
 * Runs the closing screen and the quit sequence on a test machine and reads the results back from
 * the screen cells, the cursor and the directory. Each test creates a TempDir first, since tmp.$$$
 * is a relative name, and then places the cursor, which the code under test takes as its starting
 * point. Keys go into the host's queue before the run, because the closing screen waits for one.
 */
#include "flow/closing_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flow/program.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

namespace zyr {
namespace {

using testing::TempDir;
using testing::TestMachine;
using testing::WriteFile;

// Both column ends are counted from 1 and included, so 36 to 42 gives seven characters.
std::string RowText(const Machine& m, int row, int from = 1, int to = 80) {
  std::string out;
  for (int c = from; c <= to; ++c) out += static_cast<char>(m.screen().at(row, c).ch);
  return out;
}

TEST(ClosingScreen, TheLogoFileIsGoneWhileThePauseLabelWaits) {
  TempDir dir;
  WriteFile("tmp.$$$", "logo");
  TestMachine t;
  Machine& m = t.machine;
  m.screen().SetColors(8, 0);
  m.screen().MoveCursor(3, 1);
  // No key for the label: the test host gives up there.
  EXPECT_THROW(RunClosingScreen(m), std::runtime_error);
  // The run stopped while waiting for the key, so the deletion has to come before the wait.
  EXPECT_FALSE(std::filesystem::exists("tmp.$$$"));
  EXPECT_EQ(RowText(m, 10, 36, 42), "[pause]");
  EXPECT_EQ(m.screen().cursor_row(), 10);
  // The label fills columns 36 to 42, which leaves the cursor at 43.
  EXPECT_EQ(m.screen().cursor_column(), 43);
}

TEST(ClosingScreen, CentredLinesThenOneKeyAndTheCursorAtTheBottom) {
  TempDir dir;
  WriteFile("tmp.$$$", "logo");
  TestMachine t;
  Machine& m = t.machine;
  m.screen().SetColors(8, 0);
  m.screen().MoveCursor(3, 1);
  t.host.keys = {"q"};
  RunClosingScreen(m);
  // 9 blanks, 61 characters and 10 blanks make up the 80 columns, so the whole row is compared.
  EXPECT_EQ(RowText(m, 3), std::string(9, ' ') +
                               "If  You  Have Finished Filling This  Whole  Application (With" +
                               std::string(10, ' '));
  EXPECT_EQ(RowText(m, 5, 10, 20), " To Cinder ");  // 59 characters from column 11
  EXPECT_EQ(RowText(m, 8, 10, 69), "The  file zyr1996.app has been created in the current dir!!!");
  EXPECT_EQ(RowText(m, 9), std::string(80, ' '));
  EXPECT_EQ(RowText(m, 10), std::string(80, ' ')) << "the key is not echoed, the row blanked";
  EXPECT_EQ(m.screen().at(3, 10).attr, 0x07);  // a light grey initial
  EXPECT_EQ(m.screen().at(3, 11).attr, 0x08);  // on a dark grey body
  EXPECT_EQ(m.screen().cursor_row(), 25);
  EXPECT_EQ(m.screen().cursor_column(), 1);
  EXPECT_TRUE(t.host.keys.empty());
}

TEST(ClosingScreen, WhatTheInterpreterPrintsStandsWhereTheCursorIs) {
  TempDir dir;  // no logo file: "del" says so below the closing lines
  TestMachine t;
  Machine& m = t.machine;
  m.screen().SetColors(8, 0);
  m.screen().MoveCursor(3, 1);
  t.host.keys = {"q"};
  RunClosingScreen(m);
  EXPECT_EQ(RowText(m, 10, 1, 15), "File not found ");
  EXPECT_EQ(m.screen().at(10, 1).attr, 0x08);
  // The message took row 10, so the label went to row 11, and the blanking has to follow it there.
  EXPECT_EQ(RowText(m, 11), std::string(80, ' ')) << "the pause row, one lower";
}

TEST(QuitSequence, DeletesTheLogoFileAndPrintsNothingOfItsOwn) {
  TempDir dir;
  WriteFile("tmp.$$$", "logo");
  TestMachine t;
  Machine& m = t.machine;
  m.screen().MoveCursor(8, 21);
  EXPECT_EQ(RunQuitSequence(m), 0);
  EXPECT_FALSE(std::filesystem::exists("tmp.$$$"));
  EXPECT_EQ(RowText(m, 8), std::string(80, ' '));
  EXPECT_EQ(m.screen().cursor_row(), 25);
  EXPECT_EQ(m.screen().cursor_column(), 1);
  EXPECT_EQ(m.screen().foreground(), 15);
  EXPECT_EQ(m.screen().background(), 0);
  // A second time there is nothing to delete: the interpreter's message
  // appears at the cursor in white.
  m.screen().MoveCursor(8, 21);
  RunQuitSequence(m);
  EXPECT_EQ(RowText(m, 8, 21, 34), "File not found");
  // 0x0F is background 0 in the high four bits and foreground 15 in the low four.
  EXPECT_EQ(m.screen().at(8, 21).attr, 0x0F);
}

}  // namespace
}  // namespace zyr
