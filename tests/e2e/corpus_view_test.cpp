// Every file of the shared ANSI-art corpus through `zyrapp --view` with the
// scripted host and through `zyrapp --render`: no crash, no hang, no
// sanitizer report, a final snapshot and a picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/corpus.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace zyr {
namespace {

namespace fs = std::filesystem;

constexpr int kShards = 8;

class CorpusView : public ::testing::TestWithParam<int> {};

TEST_P(CorpusView, EveryFileDrawsAndRendersAndEnds) {
  const auto files = testing::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the ANSI corpus is not beside the source tree";
  ASSERT_GT(files.size(), 600u);
  testing::TempDir dir;
  int viewed = 0;
  for (size_t i = static_cast<size_t>(GetParam()); i < files.size(); i += kShards) {
    const auto r = testing::RunZyrapp({"--view", files[i].string(), "--snapshots", "snaps"},
                                      dir.path(), false, 30);
    EXPECT_EQ(r.status, 0) << files[i] << (r.status == 128 + 14 ? " hung" : "") << "\n" << r.err;
    EXPECT_TRUE(r.err.empty()) << files[i] << "\n" << r.err;
    EXPECT_TRUE(fs::exists("snaps/final.txt")) << files[i];
    fs::remove("snaps/final.txt");
    const auto picture =
        testing::RunZyrapp({"--render", "piece.png", files[i].string()}, dir.path(), false, 30);
    EXPECT_EQ(picture.status, 0) << files[i] << "\n" << picture.err;
    EXPECT_TRUE(picture.err.empty()) << files[i] << "\n" << picture.err;
    EXPECT_GT(fs::file_size("piece.png"), 0u) << files[i];
    fs::remove("piece.png");
    ++viewed;
  }
  EXPECT_GT(viewed, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, CorpusView, ::testing::Range(0, kShards));

}  // namespace
}  // namespace zyr
