// The rules of a line beyond the terminal at its end: how the terminal is
// found, what may come in and how fast, when the run ends and what is said
// then. The text host asks its policy at fixed points; a host without one
// serves a user at a local terminal, who needs none of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/text/channel.h"
#include "hosts/text/graphics.h"
#include "hosts/text/screen_writer.h"

namespace zyr {

// What a policy may use of the host it serves.
class PolicyHost {
 public:
  virtual TextChannel& channel() = 0;
  virtual int64_t NowUs() const = 0;
  int64_t NowMs() const { return NowUs() / 1000; }
  // Reads and handles what the terminal sends within `timeout_ms`, the
  // policy's own rules included (before the start: no run to hand keys to).
  virtual void Pump(int64_t timeout_ms) = 0;
  // The terminal answers queries: frames may be paced by its answers.
  virtual void AnswersQueries() = 0;
  // A frame's query was answered.
  virtual void FrameAnswered() = 0;
  // The terminal told its size: drawn again if that differs from the shown.
  virtual void SizeReported(int rows, int columns) = 0;
  // The terminal asks for UTF-8 instead of code page 437.
  virtual void UseUtf8() = 0;
  virtual int rows() const = 0;  // of the terminal as laid out
};

// How the terminal is drawn once the policy found it.
struct LineLook {
  ColorMode colors = ColorMode::k16;
  GraphicsMode graphics = GraphicsMode::kHalfBlocks;
};

class LinePolicy {
 public:
  virtual ~LinePolicy() = default;

  // Finds the terminal instead of the host's own detection; false with a
  // one-line reason when the line is gone before the start.
  virtual bool Start(PolicyHost& host, LineLook& look, std::string& error) = 0;
  // Ends the run at its first step where the start decided so (throws
  // RunEnded); nothing otherwise.
  virtual void CheckEnded() = 0;
  // The limits, after each read (throws RunEnded with the line told).
  virtual void CheckLimits(PolicyHost& host) = 0;

  // Before each read: what the read may take, and how long it may wait
  // (`timeout_ms` or less).
  virtual int64_t BeforeRead(PolicyHost& host, int64_t timeout_ms) = 0;
  // What the read took from the line, protocol bytes included.
  virtual void Took(uint64_t bytes) = 0;
  // The bytes read, turned into what the key decoder takes; nothing when
  // no byte of them is for it.
  virtual std::optional<std::string> Keys(std::string bytes, int64_t now_ms) = 0;
  // Bytes held back long enough, for the key decoder (empty: none).
  virtual std::string Held(int64_t now_ms) = 0;
  // When Held should next be asked, -1 when nothing is held.
  virtual int64_t deadline_ms() const = 0;
  // After each read: the answers the policy set aside.
  virtual void HandOver(PolicyHost& host) = 0;
  // A key was taken.
  virtual void KeyTaken(int64_t now_ms) = 0;

  // The line is gone: the run ends (throws RunEnded).
  [[noreturn]] virtual void HungUp() = 0;
  // A write did not get through: nothing more is said on the line.
  virtual void WriteFailed() = 0;
  // What ends each intro frame, so that its answer tells it was drawn.
  virtual const char* frame_query() const = 0;
  // Whether the last screen is drawn at the end (keys typed ahead may have
  // left it undrawn), and whether a bell may still go.
  virtual bool ShowsLastScreen() const = 0;
  virtual bool line_open() const = 0;
};

}  // namespace zyr
