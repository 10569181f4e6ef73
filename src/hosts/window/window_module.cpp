// The entry point of the window's module (see window_start.h). Only this
// function is exported: everything else, the copies of the layers below
// included, stays inside the module.
#include <cstring>
#include <type_traits>

#include "hosts/window/window_start.h"

extern "C" __attribute__((visibility("default"))) zyr::Host* zyr_open_window(
    const char* version, const zyr::WindowOptions& options, std::string& error) {
  if (version == nullptr || std::strcmp(version, ZYR_VERSION) != 0) {
    error = std::string("cannot open a window: the window module is of zyrapp ") + ZYR_VERSION +
            ", not of this zyrapp " + (version ? version : "") + "; reinstall zyrapp";
    return nullptr;
  }
  return zyr::OpenWindowHost(options, error).release();
}

// The pointer type main looks the entry point up as.
static_assert(std::is_same_v<decltype(&zyr_open_window), zyr::OpenWindowFunction>);
