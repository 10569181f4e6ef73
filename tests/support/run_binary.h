// Runs the zyrapp binary as a child process for end-to-end tests.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace zyr::testing {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs zyrapp with `args` in `cwd`, standard input from /dev/null.
// `unprivileged` drops root's rights first, so permissions are honoured.
// The zyrapp binary at a place every user may run it from: the build tree
// may sit below a folder that only root can enter, so tests that drop root's
// rights run a copy in a folder of its own under the temporary directory.
inline const std::string& ZyrappForAnyUser() {
  struct Copy {
    std::filesystem::path dir;
    std::string binary;
    Copy() {
      namespace fs = std::filesystem;
      std::string pattern = (fs::temp_directory_path() / "zyrapp-bin.XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      dir = pattern;
      fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
      binary = (dir / "zyrapp").string();
      fs::copy_file(ZYRAPP_BINARY, binary);
      fs::permissions(binary, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    ~Copy() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  };
  static const Copy copy;
  return copy.binary;
}

// A run longer than `timeout_s` seconds (when not 0) is killed by SIGALRM
// and shows as status 128 + 14.
inline RunResult RunZyrapp(const std::vector<std::string>& args,
                           const std::filesystem::path& cwd = std::filesystem::current_path(),
                           bool unprivileged = false, unsigned timeout_s = 0) {
  const std::filesystem::path out_path =
      std::filesystem::temp_directory_path() / ("zyrapp-out-" + std::to_string(::getpid()));
  const std::filesystem::path err_path = out_path.string() + ".err";
  // Made before the fork, so that the copy is made once and removed at exit.
  std::string binary = unprivileged ? ZyrappForAnyUser() : std::string(ZYRAPP_BINARY);
  // The child allocates nothing: a test's other threads may hold a lock.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  argv.push_back(binary.data());
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(120);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (unprivileged && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(121);
    }
    if (timeout_s != 0) ::alarm(timeout_s);  // the alarm outlives exec
    ::execv(binary.c_str(), argv.data());
    ::_exit(122);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunResult r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return r;
}

}  // namespace zyr::testing
