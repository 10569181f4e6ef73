/*
 * Plays the script's items in order against the machine, driven by its calls. WaitForKey and
 * EndFrame both go through Advance, which shares one position in the script and takes snapshots on
 * the way to the next key or wait. A script with no items left ends the run by throwing RunEnded,
 * as does a snapshot file that cannot be written.
 */
#include "hosts/script/script_host.h"

#include <algorithm>

#include "hosts/script/snapshot.h"
#include "machine/failure.h"
#include "machine/machine.h"
#include "machine/regular_file.h"
#ifdef ZYR_WITH_PNG
#include "render/png.h"
#endif

namespace zyr {

namespace {

// A snapshot name that is already a FIFO or a device would hold the run or
// feed it elsewhere: only a regular file (or none yet) is written.
void WriteSnapshotFile(const std::filesystem::path& path, const std::string& bytes) {
  const std::string reason = WriteRegularFile(path.string(), bytes);
  if (!reason.empty()) {
    throw RunEnded(kExitUsage, "zyrapp: cannot write snapshot " + path.string() + ": " + reason);
  }
}

}  // namespace

ScriptHost::ScriptHost(std::vector<ScriptItem> items,
                       std::optional<std::filesystem::path> snapshot_dir,
                       std::vector<PictureKind> pictures)
    : items_(std::move(items)),
      snapshot_dir_(std::move(snapshot_dir)),
      pictures_(std::move(pictures)) {}

void ScriptHost::Snapshot(Machine& machine, const std::string& name,
                          const std::vector<PictureKind>& extra_pictures) {
  std::string text = TextSnapshot(machine, bells_);
  if (snapshot_dir_) {
    WriteSnapshotFile(*snapshot_dir_ / (name + ".txt"), text);
    std::vector<PictureKind> kinds = pictures_;
    for (const PictureKind& kind : extra_pictures) {
      // Kinds compare by source and scale, so one asked for both by the host and by the script
      // item is drawn and written once.
      if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    }
#ifdef ZYR_WITH_PNG
    for (const PictureKind& kind : kinds) {
      WriteSnapshotFile(*snapshot_dir_ / PictureFileName(name, kind),
                        EncodePng(RenderPicture(machine, kind)));
    }
#endif
  }
  // Reached only after the files are written: a failed write throws first and leaves this snapshot
  // unrecorded.
  taken_.emplace_back(name, std::move(text));
}

bool ScriptHost::Advance(Machine& machine, bool between_frames) {
  while (next_ < items_.size()) {
    // The position moves on before the item is handled, so a wait that returns below is not
    // started again.
    const ScriptItem& item = items_[next_++];
    switch (item.kind) {
      case ScriptItem::Kind::kSnapshot:
        Snapshot(machine, item.name, item.pictures);
        break;
      case ScriptItem::Kind::kWait:
        // While the program waits for a key nothing moves, so a wait there
        // passes at once.
        if (between_frames && item.frames > 0) {
          wait_frames_ = item.frames;
          return false;
        }
        break;
      case ScriptItem::Kind::kKey:
        machine.PushKey(item.key);
        return true;
    }
  }
  const int line = items_.empty() ? 0 : items_.back().line;
  throw RunEnded(kExitScriptRanOut, "zyrapp: the key script ran out (after line " +
                                        std::to_string(line) +
                                        ") while the program waits for a key");
}

void ScriptHost::WaitForKey(Machine& machine) {
  // Drops what is left of a wait. With false, Advance passes over waits too, so it either pushes
  // one key or throws.
  wait_frames_ = 0;
  Advance(machine, false);
}

void ScriptHost::EndFrame(Machine& machine) {
  ++frames_;
  // After {wait 2} begins, the next call counts down to 1 and returns; the one after reaches 0 and
  // goes on with the script.
  if (wait_frames_ > 0 && --wait_frames_ > 0) return;
  // Keys already waiting are the program's to take first.
  if (!machine.keyboard().empty()) return;
  Advance(machine, true);
}

void ScriptHost::Bell(Machine&) { ++bells_; }

void ScriptHost::Shutdown(Machine& machine) {
  if (shut_down_) return;
  // Set before the snapshot, so a second call does nothing even if writing this one threw.
  shut_down_ = true;
  Snapshot(machine, "final");
}

}  // namespace zyr
