// Bytes from a terminal to DOS key strings.
//
// Terminals send a key as one byte, as UTF-8, or as an escape sequence in
// one of several dialects (xterm's CSI and SS3 with modifier parameters,
// the VT220 "~" codes, the Linux console's F1-F5, rxvt's shifted and Ctrl
// forms, kitty's CSI u and xterm's modifyOtherKeys). The decoder turns them
// into the PC's keys and sets the terminal's answers to our own queries
// aside, so that they never reach the program.
//
// Time is passed in: a lone Esc is only known to be one when nothing has
// followed it for kEscapeWaitMs. A sequence or a character that has begun
// is given kReplyWaitMs to complete; one that never does is dropped, and
// one longer than any terminal sends is skipped to its end: no byte of an
// escape sequence is ever taken for a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

struct TermInput {
  enum class Kind { kKey, kReply };
  Kind kind = Kind::kKey;
  // kKey: the DOS key string. kReply: the whole answer as it came
  // ("\x1b[?62;4c", "\x1b_Gi=31;OK\x1b\\", ...).
  std::string text;
  bool operator==(const TermInput&) const = default;
};

class KeyDecoder {
 public:
  static constexpr int64_t kEscapeWaitMs = 25;
  // An unfinished sequence past its introducer, a started UTF-8 character,
  // and, while answers to queries are awaited, any string sequence (DCS,
  // APC, OSC) are given this long to complete.
  static constexpr int64_t kReplyWaitMs = 500;
  // The longest sequence kept whole; a longer one is skipped to its end.
  static constexpr size_t kMaxSequence = 4096;

  // Bytes that arrived at `now_ms`.
  void Feed(std::string_view bytes, int64_t now_ms);
  // Nothing more arrived until `now_ms`: an unfinished sequence that has
  // waited long enough is taken for the keys it starts with.
  void Timeout(int64_t now_ms);
  // When Timeout should next be called, or -1 when nothing waits.
  int64_t deadline_ms() const;

  // Everything decoded so far, taken out.
  std::vector<TermInput> Take();

  void set_expecting_replies(bool expecting) { expecting_replies_ = expecting; }
  // Bytes 80h-FFh are code page 437 characters (a BBS terminal), not UTF-8.
  void set_cp437_input(bool cp437) { cp437_input_ = cp437; }
  // Whether Esc before a key means Alt with it (xterm's Meta prefix). A BBS
  // terminal has none: there Esc followed by a byte that begins no
  // sequence it sends (CSI, SS3) is Esc and then that key, however close
  // together they came.
  void set_meta_prefix(bool meta) { meta_prefix_ = meta; }
  bool in_paste() const { return in_paste_; }

 private:
  void Drain(bool flush);
  // Whether the unfinished sequence at the start of pending_ may have been
  // completed by the bytes from scanned_ on.
  bool MayComplete() const;
  // Drops the bytes of a sequence that outgrew kMaxSequence, up to its
  // end; returns what follows the end.
  std::string_view Skip(std::string_view bytes);
  // Decodes one item at the start of pending_; returns the bytes used, or 0
  // when the bytes so far are an unfinished sequence.
  size_t DecodeOne(std::string_view s, bool flush);
  size_t DecodeEscape(std::string_view s, bool flush);
  size_t DecodeCsi(std::string_view s, size_t start, int extra_mods, bool flush);
  size_t DecodeSs3(std::string_view s, size_t start, int extra_mods, bool flush);
  size_t DecodeString(std::string_view s, bool flush);
  size_t DecodePaste(std::string_view s);
  size_t DecodeChar(std::string_view s, size_t start, int mods, bool flush);
  void Key(std::string key);
  void Named(std::string_view name, int mods);
  void CodePoint(char32_t code, int mods);

  std::string pending_;
  int64_t pending_since_ms_ = -1;
  // How much of pending_ is known not to complete its sequence, so that a
  // sequence arriving a byte at a time is scanned once, not once a byte.
  size_t scanned_ = 0;
  // A sequence being skipped: its kind, and whether its last byte so far
  // was an Esc (the first half of a string terminator).
  enum class Skipping { kNone, kParameters, kString };
  Skipping skipping_ = Skipping::kNone;
  bool skip_after_esc_ = false;
  int64_t skip_since_ms_ = -1;
  bool in_paste_ = false;
  bool paste_after_cr_ = false;
  bool expecting_replies_ = false;
  bool cp437_input_ = false;
  bool meta_prefix_ = true;
  std::vector<TermInput> out_;
};

}  // namespace zyr
