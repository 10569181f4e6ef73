// The headless host: keys from a key script, snapshots to files. A scripted
// run uses the emulated machine's own clock, so it is the same every time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosts/script/key_script.h"
#include "machine/host.h"

namespace zyr {

class ScriptHost : public Host {
 public:
  // Snapshots go to `snapshot_dir` when it is given; without it, snapshot
  // points are passed over. At the end of the run a snapshot named "final"
  // is written as well. Every snapshot also writes a picture of each kind in
  // `pictures`, and of each kind its own {snap NAME KIND...} asks for.
  ScriptHost(std::vector<ScriptItem> items, std::optional<std::filesystem::path> snapshot_dir,
             std::vector<PictureKind> pictures = {});

  void WaitForKey(Machine& machine) override;
  void EndFrame(Machine& machine) override;
  void Bell(Machine& machine) override;
  void Shutdown(Machine& machine) override;

  int bells() const { return bells_; }
  long frames() const { return frames_; }
  // Snapshots in the order taken, also kept in memory for tests.
  const std::vector<std::pair<std::string, std::string>>& snapshots() const { return taken_; }

 private:
  // Works through the script until a key has been handed over (true) or
  // a wait begins (false, only between frames). Throws when the script ran
  // out.
  bool Advance(Machine& machine, bool between_frames);
  void Snapshot(Machine& machine, const std::string& name,
                const std::vector<PictureKind>& extra_pictures = {});

  std::vector<ScriptItem> items_;
  size_t next_ = 0;
  long wait_frames_ = 0;
  long frames_ = 0;
  int bells_ = 0;
  bool shut_down_ = false;
  std::optional<std::filesystem::path> snapshot_dir_;
  std::vector<PictureKind> pictures_;
  std::vector<std::pair<std::string, std::string>> taken_;
};

}  // namespace zyr
