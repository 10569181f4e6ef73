#include "hosts/text/run_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace zyr {
namespace {

// What zlib itself makes of `data` with the settings the packer follows.
std::vector<uint8_t> ZlibRaw(const std::vector<uint8_t>& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_RLE), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> Inflated(const std::vector<uint8_t>& packed, size_t size) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::vector<uint8_t> out(size + 1);
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// A kitty frame's rows: a filter byte, then 320 pixels of sparse stars.
std::vector<uint8_t> Stars(std::mt19937& rng, int stars) {
  std::vector<uint8_t> rows(321 * 200, 0);
  for (int i = 0; i < stars; ++i) {
    const size_t y = rng() % 200, x = rng() % 320;
    rows[y * 321 + 1 + x] = static_cast<uint8_t>(1 + rng() % 32);
  }
  for (size_t x = 1; x < 321; x += 3) rows[(rng() % 8) * 321 + x] = 15;  // a line of text
  return rows;
}

TEST(RunDeflate, PacksBitForBitAsZlibDoes) {
  std::mt19937 rng(1996);
  struct Case {
    std::string name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  for (const size_t n : {0, 1, 2, 3, 4, 5, 258, 259, 261, 262, 1000}) {
    cases.push_back({"zeros " + std::to_string(n), std::vector<uint8_t>(n, 0)});
  }
  cases.push_back({"one byte 7", {7}});
  cases.push_back({"runs of 3 to 300", {}});
  for (int len = 1; len <= 300; ++len) {
    cases.back().data.insert(cases.back().data.end(), static_cast<size_t>(len),
                             static_cast<uint8_t>(len));
  }
  for (const int stars : {0, 40, 512, 3000}) {
    cases.push_back({"stars " + std::to_string(stars), Stars(rng, stars)});
  }
  // Noise is stored as it is, in blocks of 16383 bytes; few values make
  // many short runs and more symbols than one block holds.
  for (const unsigned values : {256u, 4u, 2u}) {
    std::vector<uint8_t> noise(64200);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng() % values);
    cases.push_back({"noise of " + std::to_string(values), noise});
  }
  {
    // Bytes whose counts grow like Fibonacci's numbers (the end of the block
    // is the first 1), never two alike in
    // a row (no runs), in one block: codes longer than fifteen bits, which
    // zlib shortens in its own way. The busiest first, on every other byte.
    std::vector<uint8_t> by_count;
    for (uint32_t a = 1, b = 2, value = 18; value > 0; b += a, a = b - a, --value) {
      by_count.insert(by_count.begin(), a, static_cast<uint8_t>(value * 10));
    }
    std::vector<uint8_t> skewed(by_count.size());
    size_t at = 0;
    for (const uint8_t v : by_count) {
      skewed[at] = v;
      at += 2;
      if (at >= skewed.size()) at = 1;
    }
    cases.push_back({"skewed", skewed});
  }
  cases.push_back({"longest", Stars(rng, 900)});
  cases.back().data.resize(RunDeflater::kMaxInput, 9);

  RunDeflater packer;  // one packer for all, as a host keeps it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> packed = {0xAB};  // appended to what is there
    packer.Pack(c.data.data(), c.data.size(), packed);
    ASSERT_EQ(packed.front(), 0xAB);
    packed.erase(packed.begin());
    EXPECT_EQ(packed, ZlibRaw(c.data));
    EXPECT_EQ(Inflated(packed, c.data.size()), c.data);
  }
}

}  // namespace
}  // namespace zyr
