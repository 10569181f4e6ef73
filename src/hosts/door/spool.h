// Where each caller's run works and where its application goes: a private
// working folder per run inside the spool folder, and the finished
// application published into the spool under a name of its own, never
// replacing another caller's.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

// The alias as a part of a file name: lower-case letters and digits, any
// run of other bytes one '_', at most 24 characters; "caller" when nothing
// is left. It never holds a '/', a '.' or anything else with a meaning in
// a path.
std::string SafeNamePart(std::string_view alias);

// "YYYYMMDD-HHMMSS-nNODE-ALIAS" for the run that ended at `when` (local time).
std::string ApplicationBaseName(std::time_t when, int node, std::string_view alias);

// Who a run serves, kept in its working folder so that an application a
// door left behind (it was killed) can still be published under its name.
struct RunCaller {
  int node = 1;
  std::string alias;
};

// A folder made for one run inside `spool` (mode 0700), removed with all
// it holds when the object goes. Nothing else ever writes into it. The
// run holds a lock on it for as long as it lives, which is how a later
// door tells a folder whose door is gone.
class WorkFolder {
 public:
  // Makes the folder; on failure returns nothing with a one-line reason
  // (and errno says why mkdtemp failed, where it did).
  static std::optional<WorkFolder> Make(const std::filesystem::path& spool, std::string& error,
                                        const RunCaller& caller = {});
  WorkFolder(WorkFolder&& other) noexcept
      : path_(std::move(other.path_)), lock_fd_(other.lock_fd_) {
    other.path_.clear();
    other.lock_fd_ = -1;
  }
  WorkFolder& operator=(WorkFolder&&) = delete;
  ~WorkFolder();

  const std::filesystem::path& path() const { return path_; }
  // Removes the folder now; harmless when done already.
  void Remove();

 private:
  WorkFolder(std::filesystem::path path, int lock_fd) : path_(std::move(path)), lock_fd_(lock_fd) {}
  std::filesystem::path path_;
  int lock_fd_ = -1;
};

// The name of the file in a working folder that records its caller.
inline constexpr const char* kRunCallerFile = ".caller";

// Removes the working folders in `spool` whose doors are gone (no lock is
// held on them), publishing first a complete application found in one.
// Returns one line for the log about each application so saved.
std::vector<std::string> CleanStaleRuns(const std::filesystem::path& spool);

// Publishes `file` into `spool` as `base`.app, or `base`-2.app, -3 ... when
// that name is taken: the file appears whole or not at all, and never over
// another. Its mode is 0600, or 0640 when the spool folder passes its group
// on (set-group-ID), so that the sysop's group may read it. Returns the
// published name, or nothing with a one-line reason in `error`.
std::optional<std::string> PublishApplication(const std::filesystem::path& file,
                                              const std::filesystem::path& spool,
                                              const std::string& base, std::string& error);

}  // namespace zyr
