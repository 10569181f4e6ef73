// The ways a run ends early: the program's own error report, and the ends
// that the front end or the user asks for.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "machine/exit_status.h"

namespace zyr {

// Every place that can fail has an address of its own, so that a report
// always names the same place for the same failure.
enum class FailSite : uint32_t {
  kScreenCell = 0x0001'0A20,  // reading or writing a cell outside the screen
  kCursorMove = 0x0001'0A48,  // moving the cursor outside the screen
  kFileOpenWrite = 0x0002'01C0,
  kFileWrite = 0x0002'0212,
  kFileClose = 0x0002'0266,
  kFileOpenRead = 0x0002'02B4,
  kFileRead = 0x0002'0302,
  kDiskReset = 0x0002'0350,
  kDate = 0x0003'0040,
  kTimer = 0x0003'0088,
  kShell = 0x0003'00D6,
  kKeyboard = 0x0004'0010,  // the keyboard went away (terminal closed)
};

// What a failing file service was doing, for the line of advice that
// follows the report; the report itself never shows it.
struct FailDetail {
  std::string action;  // "create", "open", "write", "read", "close", "replace"
  std::string file;    // the name as the program spelt it
  int error_number = 0;
  std::string reason;  // when no system error number says it ("not a regular file")
};

// A failure of a machine service. The run ends with the error report and
// exit status 255.
class FatalError : public std::runtime_error {
 public:
  FatalError(FailSite site, const std::string& message, FailDetail detail = {})
      : std::runtime_error(message), site_(site), detail_(std::move(detail)) {}
  FailSite site() const { return site_; }
  const FailDetail& detail() const { return detail_; }
  // What the failing file was to hold, when the program keeps it elsewhere
  // for the user (the application, whose answers must not be lost).
  void set_unwritten(std::string bytes) { unwritten_ = std::move(bytes); }
  const std::string& unwritten() const { return unwritten_; }

 private:
  FailSite site_;
  FailDetail detail_;
  std::string unwritten_;
};

[[noreturn]] void Fail(FailSite site, const std::string& message);
[[noreturn]] void Fail(FailSite site, const std::string& message, FailDetail detail);

// The DOS-style message for a system error number.
std::string DosErrorMessage(int errno_value);

// The report's text: the message, " in module ZIRODU   at address
// SSSS:OOOO". The program shows it with a line end before and after it.
std::string ErrorReport(const FatalError& error);

// The run ends at once without the error report: the key script ran out
// (status 3), the user pressed Ctrl+C (130), or a signal asked for the end.
// `message` is shown on one line when it is not empty.
class RunEnded : public std::exception {
 public:
  RunEnded(int status, std::string message) : status_(status), message_(std::move(message)) {}
  int status() const { return status_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int status_;
  std::string message_;
};

}  // namespace zyr
