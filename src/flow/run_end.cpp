#include "flow/run_end.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "machine/failure.h"
#include "machine/regular_file.h"

namespace zyr {
namespace {

std::string Reason(const FailDetail& detail) {
  if (detail.error_number == 0) return detail.reason;
  return OpenFailureReason(RegularOpen{-1, detail.error_number, 0});
}

std::string Advice(const FailDetail& d) {
  const bool creating = d.action == "create" || d.action == "replace";
  switch (d.error_number) {
    case 0:
    case ELOOP:
    case EISDIR:
    case ENXIO:
      return "remove or rename it, or run zyrapp in another folder";
    case EACCES:
    case EPERM:
      if (creating) return "run zyrapp in a folder you can write to";
      if (d.action == "read") return "make it readable, or run zyrapp in another folder";
      return "make it writable or remove it, or run zyrapp in another folder";
    case EROFS:
      return "run zyrapp in a folder on a disk you can write to";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "make room on the disk and run zyrapp again";
    case ENOENT:
      return "something removed it while zyrapp ran; run zyrapp again";
    case EIO:
      return "check the disk, then run zyrapp again";
    case EMFILE:
    case ENFILE:
      return "close some programs, then run zyrapp again";
    default:
      return "run zyrapp again, or in another folder";
  }
}

// `text` as one word for a shell, so that the command in the line can be
// copied as it stands whatever the folder is called.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789/._-+,:@%") == std::string::npos;
  if (plain) return text;
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

}  // namespace

std::string CurrentFolder() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string(".") : Printable(here.string());
}

std::string Printable(const std::string& text) {
  // A folder's name may hold any byte but '/' and NUL; an escape or a
  // carriage return in it must not move the cursor or recolour the terminal
  // that shows the line.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string AdviceLine(const FatalError& error, const std::string& folder) {
  const FailDetail& d = error.detail();
  if (!d.file.empty()) {
    return "zyrapp: cannot " + d.action + " " + d.file + " in " + folder + " (" + Reason(d) +
           "): " + Advice(d);
  }
  switch (error.site()) {
    case FailSite::kKeyboard:
      return "zyrapp: the terminal went away (" + std::string(error.what()) +
             "): run zyrapp again in a terminal that stays open";
    case FailSite::kDate:
    case FailSite::kTimer:
      return "zyrapp: cannot read the clock: check the system's date and time zone, then run "
             "zyrapp again";
    case FailSite::kScreenCell:
    case FailSite::kCursorMove:
      return "zyrapp: the screen was written outside its 80x25 cells: a fault of zyrapp, "
             "please report it";
    default:
      return "zyrapp: " + std::string(error.what()) + ": run zyrapp again";
  }
}

std::string ApplicationFileLine(const std::string& folder, const std::string& file) {
  const std::string path = (std::filesystem::path(folder) / file).string();
  return "zyrapp: your application is in " + path +
         ", CP437 text with CR LF line ends (iconv -f CP437 " + ShellWord(path) +
         " shows it in a UTF-8 terminal)";
}

}  // namespace zyr
