// A host for unit tests: keys queued by the test, bells and frames counted.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "machine/host.h"
#include "machine/machine.h"

namespace zyr::testing {

class TestHost : public Host {
 public:
  void WaitForKey(Machine& m) override {
    if (keys.empty()) throw std::runtime_error("the test ran out of keys");
    std::string key = keys.front();
    keys.pop_front();
    m.PushKey(key);
  }
  void EndFrame(Machine& m) override {
    ++frames;
    if (on_frame) on_frame(m);
  }
  void Bell(Machine&) override { ++bells; }
  void Shutdown(Machine&) override { ++shutdowns; }

  // Queues typed text, one key per byte.
  void Type(const std::string& text) {
    for (const char c : text) keys.emplace_back(1, c);
  }

  std::deque<std::string> keys;
  std::function<void(Machine&)> on_frame;
  int bells = 0;
  long frames = 0;
  int shutdowns = 0;
};

// A machine on a test host, ready to use.
struct TestMachine {
  TestHost host;
  Machine machine{host, DosOptions{std::string("07-04-1996"), 1u}};
};

}  // namespace zyr::testing
