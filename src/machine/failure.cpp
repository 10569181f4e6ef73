#include "machine/failure.h"

#include <cerrno>
#include <cstdio>

namespace zyr {

void Fail(FailSite site, const std::string& message) { throw FatalError(site, message); }

void Fail(FailSite site, const std::string& message, FailDetail detail) {
  throw FatalError(site, message, std::move(detail));
}

std::string DosErrorMessage(int errno_value) {
  switch (errno_value) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return "Permission denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case ENOENT:
    case ENOTDIR:
      return "File not found";
    case EIO:
      return "Device I/O error";
    case EMFILE:
    case ENFILE:
      return "Too many files";
    default:
      // A symbolic link where a file should be (ELOOP), a directory of that
      // name, a name too long: the classic catch-all for a path it refused.
      return "Path/File access error";
  }
}

std::string ErrorReport(const FatalError& error) {
  const auto address = static_cast<uint32_t>(error.site());
  char where[16];
  std::snprintf(where, sizeof where, "%04X:%04X", address >> 16, address & 0xFFFF);
  return std::string(error.what()) + " in module ZIRODU   at address " + where;
}

}  // namespace zyr
