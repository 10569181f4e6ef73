#include "hosts/text/key_decoder.h"

#include <algorithm>
#include <array>

#include "machine/cp437.h"
#include "machine/key_names.h"
#include "machine/keyboard.h"

namespace zyr {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";

// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
int Modifiers(int parameter) {
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  int mods = 0;
  if (bits & 1) mods |= kModShift;
  if (bits & (2 | 8)) mods |= kModAlt;
  if (bits & 4) mods |= kModCtrl;
  return mods;
}

// Length of the UTF-8 sequence a lead byte starts, or 0 for a stray byte
// (C0 and C1 could only start overlong forms, F5-FF nothing at all).
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// How many bytes at the start of `s` (a lead byte of a `length`-byte
// character first) belong to a well-formed character: `length` when it is
// all there, fewer when `s` ends early or a byte breaks it. The second
// byte's range rules out overlong forms (E0 80-9F, F0 80-8F), surrogates
// (ED A0-BF) and code points past U+10FFFF (F4 90-BF).
size_t Utf8WellFormed(std::string_view s, size_t length) {
  const auto lead = static_cast<uint8_t>(s[0]);
  for (size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return i;
    uint8_t low = 0x80, high = 0xBF;
    if (i == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < low || b > high) return i;
  }
  return length;
}

// The code point of a well-formed character.
char32_t DecodeUtf8(std::string_view s) {
  const auto lead = static_cast<uint8_t>(s[0]);
  char32_t code = s.size() == 2 ? lead & 0x1F : s.size() == 3 ? lead & 0x0F : lead & 0x07;
  for (size_t i = 1; i < s.size(); ++i) code = (code << 6) | (static_cast<uint8_t>(s[i]) & 0x3F);
  return code;
}

// The kinds of sequence that can run long: those with parameters (CSI,
// SS3), which end at their final byte, and the strings (DCS, OSC, APC, PM,
// SOS), which end at their terminator.
enum class Kind { kNone, kParameters, kString };

// What the unfinished bytes `s` (an Esc first) begin, and where the body
// after the introducer starts.
Kind KindOf(std::string_view s, size_t& body) {
  if (s.size() < 2) return Kind::kNone;
  if (s[1] == '[' || s[1] == 'O') {
    body = 2;
    return Kind::kParameters;
  }
  if (std::string_view("P_]^X").find(s[1]) != std::string_view::npos) {
    body = 2;
    return Kind::kString;
  }
  if (s[1] == kEsc && s.size() >= 3 && (s[2] == '[' || s[2] == 'O')) {
    body = 3;
    return Kind::kParameters;
  }
  return Kind::kNone;
}

bool IsParameterOrIntermediate(char c) { return c >= 0x20 && c <= 0x3F; }

// The VT220 and rxvt "~" codes.
std::string_view TildeKey(int code) {
  switch (code) {
    case 1:
    case 7:
      return "home";
    case 2:
      return "ins";
    case 3:
      return "del";
    case 4:
    case 8:
      return "end";
    case 5:
      return "pgup";
    case 6:
      return "pgdn";
    case 11:
      return "f1";
    case 12:
      return "f2";
    case 13:
      return "f3";
    case 14:
      return "f4";
    case 15:
      return "f5";
    case 17:
      return "f6";
    case 18:
      return "f7";
    case 19:
      return "f8";
    case 20:
      return "f9";
    case 21:
      return "f10";
    case 23:
      return "f11";
    case 24:
      return "f12";
    default:
      return {};
  }
}

// rxvt and the VT220 send Shift+F3 to Shift+F10 as F13 to F20.
std::string_view ShiftedTildeKey(int code) {
  switch (code) {
    case 25:
      return "f3";
    case 26:
      return "f4";
    case 28:
      return "f5";
    case 29:
      return "f6";
    case 31:
      return "f7";
    case 32:
      return "f8";
    case 33:
      return "f9";
    case 34:
      return "f10";
    default:
      return {};
  }
}

std::string_view LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A':
      return "up";
    case 'B':
      return "down";
    case 'C':
      return "right";
    case 'D':
      return "left";
    case 'H':
      return "home";
    case 'F':
      return "end";
    case 'P':
      return "f1";
    case 'Q':
      return "f2";
    case 'R':
      return "f3";
    case 'S':
      return "f4";
    default:
      return {};
  }
}

std::string_view LowerArrow(char final_byte) {
  switch (final_byte) {
    case 'a':
      return "up";
    case 'b':
      return "down";
    case 'c':
      return "right";
    case 'd':
      return "left";
    default:
      return {};
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (skipping_ != Skipping::kNone) {
    skip_since_ms_ = now_ms;
    bytes = Skip(bytes);
    if (skipping_ != Skipping::kNone) return;
  }
  pending_.append(bytes);
  Drain(false);
  if (pending_.size() > kMaxSequence) {
    // Only an unfinished sequence stays this long; what is left of it is
    // read and dropped as it comes.
    size_t body = 0;
    const Kind kind = KindOf(pending_, body);
    skipping_ = kind == Kind::kString ? Skipping::kString : Skipping::kParameters;
    skip_after_esc_ = kind == Kind::kString && pending_.back() == kEsc;
    skip_since_ms_ = now_ms;
    pending_.clear();
    scanned_ = 0;
  }
  pending_since_ms_ = pending_.empty() ? -1 : now_ms;
}

std::string_view KeyDecoder::Skip(std::string_view bytes) {
  size_t i = 0;
  if (skipping_ == Skipping::kParameters) {
    while (i < bytes.size() && IsParameterOrIntermediate(bytes[i])) ++i;
    if (i == bytes.size()) return {};
    // The final byte ends it; anything else breaks it and is read anew.
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) ++i;
  } else {
    for (;; ++i) {
      if (i == bytes.size()) {
        skip_after_esc_ = !bytes.empty() && bytes.back() == kEsc;
        return {};
      }
      const bool after_esc = i == 0 ? skip_after_esc_ : bytes[i - 1] == kEsc;
      if (bytes[i] == '\x07' || (after_esc && bytes[i] == '\\')) {
        ++i;
        break;
      }
    }
  }
  skipping_ = Skipping::kNone;
  skip_after_esc_ = false;
  return bytes.substr(i);
}

void KeyDecoder::Timeout(int64_t now_ms) {
  const int64_t deadline = deadline_ms();
  if (deadline < 0 || now_ms < deadline) return;
  if (skipping_ != Skipping::kNone) {
    // The line went quiet inside an overlong sequence: it is taken as
    // ended, so that keys typed afterwards count again.
    skipping_ = Skipping::kNone;
    skip_after_esc_ = false;
    return;
  }
  Drain(true);
  pending_since_ms_ = pending_.empty() ? -1 : now_ms;
}

int64_t KeyDecoder::deadline_ms() const {
  if (skipping_ != Skipping::kNone) return skip_since_ms_ + kReplyWaitMs;
  if (pending_.empty() || in_paste_) return -1;
  // Only Esc alone, or Esc with one more byte, may be keys typed apart
  // (Esc, or Alt with a key); anything longer has begun a sequence or a
  // character, and waiting longer for its rest delays no key.
  bool long_wait = pending_[0] != kEsc || pending_.size() >= 3;
  if (pending_[0] == kEsc && pending_.size() == 2) {
    const bool string_sequence =
        std::string_view("P_]^X").find(pending_[1]) != std::string_view::npos;
    long_wait =
        static_cast<uint8_t>(pending_[1]) >= 0xC2 || (expecting_replies_ && string_sequence);
  }
  return pending_since_ms_ + (long_wait ? kReplyWaitMs : kEscapeWaitMs);
}

std::vector<TermInput> KeyDecoder::Take() {
  std::vector<TermInput> taken;
  taken.swap(out_);
  return taken;
}

bool KeyDecoder::MayComplete() const {
  const std::string_view s = pending_;
  size_t body = 0;
  if (scanned_ == 0 || s[0] != kEsc) return true;
  const Kind kind = KindOf(s, body);
  if (kind == Kind::kNone) return true;
  // From the last byte scanned on: a "$" or an Esc there is completed by
  // the byte after it.
  const size_t from = std::max(scanned_, body + 1) - 1;
  for (size_t i = from; i < s.size(); ++i) {
    if (kind == Kind::kParameters) {
      if (!IsParameterOrIntermediate(s[i]) || (s[i] == '$' && i + 1 < s.size())) return true;
    } else if (s[i] == '\x07' || (s[i] == kEsc && i + 1 < s.size() && s[i + 1] == '\\')) {
      return true;
    }
  }
  return false;
}

void KeyDecoder::Drain(bool flush) {
  size_t at = 0;
  while (at < pending_.size()) {
    // An unfinished sequence that the new bytes cannot have completed is
    // not decoded again.
    if (at == 0 && !flush && !in_paste_ && !MayComplete()) break;
    const std::string_view s = std::string_view(pending_).substr(at);
    const size_t used = in_paste_ ? DecodePaste(s) : DecodeOne(s, flush);
    if (used == 0) break;
    at += used;
    scanned_ = 0;
  }
  pending_.erase(0, at);
  scanned_ = pending_.size();
}

void KeyDecoder::Key(std::string key) {
  out_.push_back(TermInput{TermInput::Kind::kKey, std::move(key)});
}

void KeyDecoder::Named(std::string_view name, int mods) {
  if (auto key = DosKeyFor(name, mods)) {
    Key(std::move(*key));
  } else if (auto plain = DosKeyFor(name, 0)) {
    // A combination the PC has no code for gives the key itself.
    Key(std::move(*plain));
  }
}

void KeyDecoder::CodePoint(char32_t code, int mods) {
  if (code < 0x80) {
    auto c = static_cast<char>(code);
    if (mods & (kModAlt | kModCtrl)) {
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
      if (auto key = DosKeyFor(std::string_view(&lower, 1), mods)) {
        Key(std::move(*key));
        return;
      }
    }
    if ((mods & kModShift) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    Key(std::string(1, c));
    return;
  }
  // A character that code page 437 lacks cannot be typed on the PC.
  if (const auto byte = UnicodeToCp437(code)) Key(std::string(1, static_cast<char>(*byte)));
}

size_t KeyDecoder::DecodeOne(std::string_view s, bool flush) {
  if (s[0] == kEsc) return DecodeEscape(s, flush);
  return DecodeChar(s, 0, 0, flush);
}

size_t KeyDecoder::DecodeChar(std::string_view s, size_t start, int mods, bool flush) {
  const auto b = static_cast<uint8_t>(s[start]);
  if (b == 0x7F || b == 0x08) {
    Named("backspace", mods);
  } else if (b == '\r') {
    Named("enter", mods);
  } else if (b == '\n') {
    Named("enter", mods | kModCtrl);  // Ctrl+J, the PC's Ctrl+Enter
  } else if (b == '\t') {
    Named("tab", mods);
  } else if (b == 0) {
    Key(ExtendedKey(3));  // Ctrl+Space and Ctrl+@ as the PC's Ctrl+2
  } else if (b < 0x20) {
    if (mods & kModAlt) {
      CodePoint(b + 0x60, kModAlt);
    } else {
      Key(std::string(1, static_cast<char>(b)));
    }
  } else if (b == ' ') {
    Named("space", mods);
  } else if (b < 0x80) {
    CodePoint(b, mods);
  } else if (cp437_input_) {
    Key(std::string(1, static_cast<char>(b)));  // already the PC's character
  } else {
    const size_t len = Utf8Length(b);
    if (len == 0) return start + 1;  // a stray byte
    const size_t good = Utf8WellFormed(s.substr(start), len);
    if (good < len) {
      // Its rest is still to come, or it is malformed and dropped up to the
      // byte that broke it.
      if (start + good == s.size() && !flush) return 0;
      return start + good;
    }
    CodePoint(DecodeUtf8(s.substr(start, len)), mods & ~kModAlt);
    return start + len;
  }
  return start + 1;
}

size_t KeyDecoder::DecodeEscape(std::string_view s, bool flush) {
  // What an unfinished sequence becomes once the wait is over: Esc and a
  // key is Alt with that key; anything longer starts with a lone Esc.
  auto give_up = [&]() -> size_t {
    if (!flush) return 0;
    if (s.size() == 2 && s[1] != kEsc) return DecodeChar(s, 1, kModAlt, true);
    if (s.size() <= 2) {
      Key("\x1b");
      return 1;
    }
    // A sequence begun and never ended (it runs to the end of what came):
    // none of its bytes is a key.
    return s.size();
  };
  if (s.size() == 1) return give_up();
  if (!meta_prefix_ && s[1] != '[' && s[1] != 'O') {
    Key("\x1b");
    return 1;
  }
  switch (s[1]) {
    case '[':
      if (const size_t used = DecodeCsi(s, 2, 0, flush)) return used;
      return give_up();
    case 'O':
      if (const size_t used = DecodeSs3(s, 2, 0, flush)) return used;
      return give_up();
    case 'P':
    case '_':
    case ']':
    case '^':
    case 'X':
      if (const size_t used = DecodeString(s, flush)) return used;
      return give_up();
    case kEsc:
      // rxvt sends Alt with a cursor key as Esc and the key's sequence.
      if (s.size() == 2) return give_up();
      if (s[2] == '[') {
        if (const size_t used = DecodeCsi(s, 3, kModAlt, flush)) return used;
        return give_up();
      }
      if (s[2] == 'O') {
        if (const size_t used = DecodeSs3(s, 3, kModAlt, flush)) return used;
        return give_up();
      }
      Key("\x1b");
      return 1;
    default:
      return DecodeChar(s, 1, kModAlt, flush);
  }
}

size_t KeyDecoder::DecodeString(std::string_view s, bool) {
  // Runs to the string terminator (Esc \) or, for OSC, a BEL.
  for (size_t i = 2; i < s.size(); ++i) {
    if (s[i] == '\x07' || (s[i] == kEsc && i + 1 < s.size() && s[i + 1] == '\\')) {
      const size_t used = s[i] == '\x07' ? i + 1 : i + 2;
      if (used > kMaxSequence) return used;  // no answer of ours: dropped
      out_.push_back(TermInput{TermInput::Kind::kReply, std::string(s.substr(0, used))});
      return used;
    }
  }
  return 0;
}

size_t KeyDecoder::DecodeSs3(std::string_view s, size_t start, int extra_mods, bool) {
  // Parameters and intermediates as in CSI; the last number is the
  // modifier ("Esc O 5 P", "Esc O 1 ; 5 P").
  size_t i = start;
  int parameter = 0;
  for (; i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F; ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      parameter = std::min(parameter * 10 + (s[i] - '0'), 1000);
    } else {
      parameter = 0;
    }
  }
  bool malformed = false;
  for (; i < s.size() && IsParameterOrIntermediate(s[i]); ++i) {
    malformed |= s[i] >= 0x30;  // a parameter after an intermediate
  }
  if (i >= s.size()) return 0;
  if (s[i] < 0x40 || s[i] > 0x7E) return i;  // broken: drop what came so far
  if (malformed) return i + 1;
  // Longer than any key's sequence: dropped, however it was cut into reads.
  if (i + 1 > kMaxSequence) return i + 1;
  const int mods = extra_mods | Modifiers(parameter);
  const char f = s[i];
  if (const std::string_view name = LetterKey(f); !name.empty()) {
    Named(name, mods);
  } else if (const std::string_view arrow = LowerArrow(f); !arrow.empty()) {
    Named(arrow, mods | kModCtrl);  // rxvt's Ctrl with a cursor key
  } else if (f == 'M') {
    Named("enter", mods);
  } else if (f >= 'j' && f <= 'y') {
    // The keypad in its application mode.
    static constexpr std::string_view kPad = "*+,-./0123456789";
    CodePoint(static_cast<unsigned char>(kPad[f - 'j']), mods);
  } else if (f == 'X') {
    CodePoint('=', mods);
  }
  return i + 1;
}

size_t KeyDecoder::DecodeCsi(std::string_view s, size_t start, int extra_mods, bool flush) {
  size_t i = start;
  if (i >= s.size()) return 0;
  if (s[i] == '[') {
    // The Linux console's F1-F5: Esc [ [ A to Esc [ [ E.
    if (i + 1 >= s.size()) return 0;
    const char f = s[i + 1];
    if (f >= 'A' && f <= 'E') {
      const std::array<std::string_view, 5> kKeys = {"f1", "f2", "f3", "f4", "f5"};
      Named(kKeys[f - 'A'], extra_mods);
    }
    return i + 2;
  }
  char marker = 0;
  if (std::string_view("<=>?").find(s[i]) != std::string_view::npos) marker = s[i++];
  std::array<int, 4> params{};
  size_t count = 0;
  bool digits = false;
  bool sub_parameter = false;
  for (; i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (!sub_parameter && count < params.size()) {
        params[count] = std::min(params[count] * 10 + (c - '0'), 1'000'000);
      }
      digits = true;
    } else if (c == ';') {
      if (count < params.size()) ++count;
      sub_parameter = false;
    } else if (c == ':') {
      sub_parameter = true;  // kitty's alternate keys and event types
    }
  }
  if (digits || count > 0) ++count;
  char final_byte = 0;
  for (; i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F; ++i) {
    // rxvt ends Shift with a "~" key in "$" instead of "~".
    if (s[i] == '$' && marker == 0) {
      // "$y" ends a mode report; only the byte after the "$" tells, so
      // wait for it unless nothing more is coming.
      if (i + 1 >= s.size() && !flush) return 0;
      if (i + 1 >= s.size() || s[i + 1] != 'y') {
        final_byte = '$';
        break;
      }
    }
  }
  if (final_byte == 0) {
    if (i < s.size() && IsParameterOrIntermediate(s[i])) {
      // A parameter after an intermediate: malformed, and skipped to its
      // end like any other sequence.
      while (i < s.size() && IsParameterOrIntermediate(s[i])) ++i;
      if (i >= s.size()) return 0;
      return s[i] >= 0x40 && s[i] <= 0x7E ? i + 1 : i;
    }
    if (i >= s.size()) return 0;
    final_byte = s[i];
    if (final_byte < 0x40 || final_byte > 0x7E) return i;  // broken: drop what came so far
  }
  const size_t used = i + 1;
  if (used > kMaxSequence) return used;
  const int p0 = count > 0 ? params[0] : 0;
  const int mods = extra_mods | (count > 1 ? Modifiers(params[1]) : 0);

  if (marker == '<') {
    // An SGR mouse report: a notch of the wheel (button 64 up, 65 down,
    // with Shift, Meta or Ctrl added as 4, 8 and 16) scrolls three rows;
    // every other button, a release and a motion are no key.
    const int button = p0 & ~(4 | 8 | 16);
    if (final_byte == 'M' && (button == 64 || button == 65)) {
      for (int row = 0; row < 3; ++row) Named(button == 64 ? "up" : "down", 0);
    }
    return used;
  }
  if (marker != 0) {
    // Answers to queries (device attributes, mode reports).
    out_.push_back(TermInput{TermInput::Kind::kReply, std::string(s.substr(0, used))});
    return used;
  }
  if (final_byte == 'R' && !(count == 2 && p0 == 1)) {
    // A cursor position report, not Shift/Ctrl/Alt with F3.
    out_.push_back(TermInput{TermInput::Kind::kReply, std::string(s.substr(0, used))});
    return used;
  }
  if (const std::string_view name = LetterKey(final_byte); !name.empty()) {
    Named(name, mods);
  } else if (const std::string_view arrow = LowerArrow(final_byte); !arrow.empty()) {
    Named(arrow, extra_mods | kModShift);  // rxvt's Shift with a cursor key
  } else if (final_byte == 'Z') {
    Named("tab", mods | kModShift);
  } else if (final_byte == 'u') {
    // kitty: the key's Unicode code point and the modifiers.
    switch (p0) {
      case 13:
        Named("enter", mods);
        break;
      case 9:
        Named("tab", mods);
        break;
      case 27:
        Named("esc", mods);
        break;
      case 8:
      case 127:
        Named("backspace", mods);
        break;
      case 32:
        Named("space", mods);
        break;
      default:
        if (p0 >= 0x20 && p0 < 0xE000) CodePoint(static_cast<char32_t>(p0), mods);
        break;
    }
  } else if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
    int key_mods = mods;
    if (final_byte == '$') key_mods |= kModShift;
    if (final_byte == '^') key_mods |= kModCtrl;
    if (final_byte == '@') key_mods |= kModCtrl | kModShift;
    if (final_byte == '~' && p0 == 200) {
      in_paste_ = true;
      paste_after_cr_ = false;
    } else if (final_byte == '~' && p0 == 27 && count >= 3) {
      // xterm's modifyOtherKeys: 27 ; modifiers ; code point.
      const int code = params[2];
      if (code == 13 || code == 9 || code == 27 || code == 127 || code == 8 || code == 32) {
        Named(code == 13   ? "enter"
              : code == 9  ? "tab"
              : code == 27 ? "esc"
              : code == 32 ? "space"
                           : "backspace",
              mods);
      } else if (code >= 0x20) {
        CodePoint(static_cast<char32_t>(code), mods);
      }
    } else if (const std::string_view tilde = TildeKey(p0); !tilde.empty()) {
      Named(tilde, key_mods);
    } else if (const std::string_view shifted = ShiftedTildeKey(p0); !shifted.empty()) {
      Named(shifted, key_mods | kModShift);
    }
  } else if (final_byte == 't' || final_byte == 'c' || final_byte == 'n' || final_byte == 'y') {
    out_.push_back(TermInput{TermInput::Kind::kReply, std::string(s.substr(0, used))});
  }
  // Anything else (focus reports, the keypad's centre key) is no key.
  return used;
}

size_t KeyDecoder::DecodePaste(std::string_view s) {
  const size_t end = s.find(kPasteEnd);
  size_t limit = end == std::string_view::npos ? s.size() : end;
  if (end == std::string_view::npos) {
    // Keep back what may be the start of the end marker.
    for (size_t k = std::min(kPasteEnd.size() - 1, s.size()); k > 0; --k) {
      if (s.substr(s.size() - k) == kPasteEnd.substr(0, k)) {
        limit = s.size() - k;
        break;
      }
    }
  }
  size_t i = 0;
  while (i < limit) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == '\r' || b == '\n') {
      // Every line break of the pasted text is one Enter.
      if (!(b == '\n' && paste_after_cr_)) Key("\r");
      paste_after_cr_ = b == '\r';
      ++i;
      continue;
    }
    paste_after_cr_ = false;
    if (b == '\t') {
      Key("\t");
      ++i;
    } else if (b < 0x20 || b == 0x7F) {
      ++i;  // control characters of pasted text are not keys
    } else if (b < 0x80 || cp437_input_) {
      Key(std::string(1, static_cast<char>(b)));
      ++i;
    } else {
      const size_t len = Utf8Length(b);
      if (len == 0) {
        ++i;
        continue;
      }
      const size_t good = Utf8WellFormed(s.substr(i, limit - i), len);
      if (good < len) {
        // At the end of what came, the rest may still come; elsewhere it
        // is malformed and dropped up to the byte that broke it.
        if (i + good == limit && end == std::string_view::npos) break;
        i += good;
        continue;
      }
      CodePoint(DecodeUtf8(s.substr(i, len)), 0);
      i += len;
    }
  }
  if (end != std::string_view::npos && i >= end) {
    in_paste_ = false;
    return end + kPasteEnd.size();
  }
  return i;
}

}  // namespace zyr
