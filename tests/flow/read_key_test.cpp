/*
 * Checks how the bytes of a key become one key code, first through KeyCodeOf alone and then
 * through ReadKey on a machine. A key is either one byte or a string built by ExtendedKey from a
 * scan code, and the codes from 524 up keep special keys apart from plain bytes, which end at 255.
 */
#include "flow/read_key.h"

#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "support/test_host.h"

namespace zyr {
namespace {

TEST(ReadKey, ExtendedKeysByTheirLowerCasedScanCode) {
  // The compared byte is lower-cased first, so a scan code in the range of A to Z acts like the
  // one 32 above it: 72 becomes 104, and both give 524. The codes 59 to 64 lie below that range
  // and have no such twin.
  const std::pair<int, int> cases[] = {
      // The cursor and editing keys, and F1-F10.
      {72, 524},
      {80, 525},
      {77, 526},
      {75, 527},
      {71, 528},
      {79, 529},
      {73, 530},
      {81, 531},
      {82, 532},
      {83, 533},
      {59, 559},
      {60, 560},
      {61, 561},
      {62, 562},
      {63, 563},
      {64, 564},
      {65, 565},
      {66, 566},
      {67, 567},
      {68, 568},
      // Keys whose scan code already is a lower-cased compared byte.
      {104, 524},  // Alt+F1 reads as Up
      {112, 525},  // Alt+F9 as Down
      {109, 526},
      {107, 527},
      {103, 528},
      {111, 529},
      {105, 530},
      {113, 531},
      {114, 532},
      {115, 533},
      {97, 565},
      {98, 566},
      {99, 567},
      {100, 568},
      // Everything else.
      {84, 536},
      {90, 536},
      {91, 536},
      {93, 536},
      {116, 536},
      {16, 536},
      {133, 536},
      {0, 536},
      {255, 536}};
  for (const auto& [scan_code, code] : cases) {
    EXPECT_EQ(KeyCodeOf(ExtendedKey(scan_code)), code) << "scan code " << scan_code;
  }
}

TEST(ReadKey, PlainKeys) {
  const std::pair<int, int> cases[] = {{27, 534},  {13, 535},  {'A', 97},  {'a', 97}, {'Z', 122},
                                       {'z', 122}, {'1', '1'}, {8, 8},     {9, 9},    {128, 128},
                                       {255, 255}, {'@', '@'}, {'[', '['}, {1, 1}};
  for (const auto& [byte, code] : cases) {
    EXPECT_EQ(KeyCodeOf(std::string(1, static_cast<char>(byte))), code) << "byte " << byte;
  }
  // Sweeps the bytes the table leaves out as well: no result may be a capital letter, 65 to 90.
  for (int b = 0; b < 256; ++b) {
    const int code = KeyCodeOf(std::string(1, static_cast<char>(b)));
    EXPECT_FALSE(code >= 65 && code <= 90) << b;
  }
}

TEST(ReadKey, TakesWaitingKeysInOrderOnePerCall) {
  testing::TestMachine t;
  t.machine.keyboard().Push("A");
  t.machine.keyboard().Push(ExtendedKey(72));
  t.host.keys = {"\r"};
  EXPECT_EQ(ReadKey(t.machine), 97);
  EXPECT_EQ(ReadKey(t.machine), 524);
  EXPECT_EQ(t.host.keys.size(), 1u) << "no host call while keys wait";
  EXPECT_EQ(ReadKey(t.machine), 535);
}

}  // namespace
}  // namespace zyr
