// The browser page's entry: one run after another in the same page, each on
// a machine of its own, in a folder of the page's memory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "flow/program.h"
#include "hosts/web/page.h"
#include "hosts/web/web_host.h"
#include "machine/machine.h"

namespace {

// The page's address may fix the date (?date=MM-DD-YYYY) and the random
// seed (?seed=N), so that a run can be repeated exactly.
zyr::DosOptions OptionsFrom(int argc, char** argv) {
  zyr::DosOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--date") {
      options.fixed_date = value;
    } else if (name == "--seed") {
      char* end = nullptr;
      const unsigned long seed = std::strtoul(value.c_str(), &end, 10);
      if (end != value.c_str() && *end == '\0') options.seed = static_cast<uint32_t>(seed);
    }
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  // The page's file system starts with every file open to all (0777); the
  // application is made as on any disk, readable and not executable.
  ::umask(022);
  ::mkdir("/zyr", 0755);
  if (::chdir("/zyr") != 0) std::perror("zyrapp: /zyr");
  const zyr::DosOptions options = OptionsFrom(argc, argv);
  for (;;) {
    // Each run starts in an empty folder, as it would on a fresh disk.
    ::unlink(zyr::kApplicationFileName);
    ::unlink(zyr::kLogoFileName);
    zyr_page_run_started();
    zyr::WebHost host;
    int status = 0;
    {
      zyr::Machine machine(host, options);
      status = zyr::RunGuarded(machine, [&] { return zyr::RunProgram(machine); });
    }
    zyr_page_run_ended(status);
    zyr_page_wait_restart();
  }
}
