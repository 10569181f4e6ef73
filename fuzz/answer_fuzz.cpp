// Any typed line through the answer-line rules, and any keys through the
// line input: answers are always cut from the line as typed, the line never
// grows past 255 characters and the console stays on the screen.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_host.h"
#include "questionnaire/questionnaire.h"

namespace {

// Keys from the fuzzer's bytes: a 0 byte takes the next byte as a scan
// code; the keys run out with Enter, then the run ends.
class KeyFeed : public zyr::Host {
 public:
  explicit KeyFeed(std::string_view keys) : keys_(keys) {}
  void WaitForKey(zyr::Machine& m) override {
    if (pos_ >= keys_.size()) {
      if (++enters_ > 8) throw zyr::RunEnded(zyr::kExitScriptRanOut, "");
      m.PushKey("\r");
      return;
    }
    const char c = keys_[pos_++];
    if (c == '\x03') return;  // Ctrl+C ends a run; not what is tested here
    if (c == '\0' && pos_ < keys_.size()) {
      m.PushKey(std::string{'\0', keys_[pos_++]});
    } else {
      m.PushKey(std::string(1, c));
    }
  }
  void EndFrame(zyr::Machine&) override {}
  void Bell(zyr::Machine&) override {}
  void Shutdown(zyr::Machine&) override {}

 private:
  std::string_view keys_;
  size_t pos_ = 0;
  int enters_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zyr;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The rules on the bytes as one typed line.
  if (const auto answer = AnswerFromLine(bytes)) {
    fuzzing::Check(answer->size() <= bytes.size());
    fuzzing::Check(bytes.find(*answer) != std::string_view::npos);
    const size_t first = bytes.find_first_not_of(' ');
    if (first != std::string_view::npos && bytes[first] != '"') {
      fuzzing::Check(answer->find(',') == std::string::npos);
      fuzzing::Check(answer->empty() || (answer->front() != ' ' && answer->back() != ' '));
    }
  } else {
    fuzzing::Check(bytes.find(',') != std::string_view::npos ||
                   bytes.find('"') != std::string_view::npos);
  }

  // The same bytes as keys into the line input behind a prompt mark.
  KeyFeed feed(bytes);
  Machine machine(feed);
  machine.screen().MoveCursor(23, 1);
  try {
    for (int i = 0; i < 3; ++i) {
      const std::string answer = ReadAnswer(machine, "1>");
      fuzzing::Check(answer.size() <= Machine::kMaxLine);
      fuzzing::CheckConsole(machine.screen());
      fuzzing::Check(machine.screen().cursor_column() == 1);
    }
  } catch (const RunEnded&) {
  }
  fuzzing::CheckConsole(machine.screen());
  return 0;
}
