#include "hosts/door/telnet_codec.h"

#include <libtelnet.h>

#include <cstring>

namespace zyr {
namespace {

const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec() : telnet_(telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this)) {
  if (telnet_ == nullptr) failed_ = true;
}

TelnetCodec::~TelnetCodec() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void TelnetCodec::Start() {
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
}

void TelnetCodec::Receive(std::string_view wire, std::string& data) {
  if (telnet_ == nullptr || failed_) return;
  data_ = &data;
  telnet_recv(telnet_, wire.data(), wire.size());
  data_ = nullptr;
}

void TelnetCodec::Send(std::string_view data) {
  if (telnet_ == nullptr) return;
  telnet_send(telnet_, data.data(), data.size());  // doubles every FFh
}

std::string TelnetCodec::TakeWire() {
  std::string out;
  out.swap(wire_);
  return out;
}

bool TelnetCodec::TakeResized() {
  const bool r = resized_;
  resized_ = false;
  return r;
}

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetCodec*>(self)->Handle(*event);
}

void TelnetCodec::Handle(telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      Data(std::string_view(event.data.buffer, event.data.size));
      break;
    case TELNET_EV_SEND:
      wire_.append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_WILL:
      if (event.neg.telopt == TELNET_TELOPT_TTYPE && !asked_type_) {
        asked_type_ = true;
        telnet_ttype_send(telnet_);
      }
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_IS && event.ttype.name != nullptr) {
        // No terminal's name is longer; the rest is not kept.
        terminal_type_ = std::string(event.ttype.name).substr(0, kMaxTerminalType);
      }
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == 4) {
        const auto* b = reinterpret_cast<const unsigned char*>(event.sub.buffer);
        const int columns = b[0] << 8 | b[1];
        const int rows = b[2] << 8 | b[3];
        // 0 means "unknown" to some clients: keep what we had.
        if (columns > 0 && rows > 0) {
          columns_ = columns;
          rows_ = rows;
          resized_ = true;
        }
      }
      break;
    case TELNET_EV_WARNING:
      // A subnegotiation past the library's buffer: it goes on handing
      // the rest over as data, which must never be typed. It is dropped
      // whole, up to its end. The warning is known by its message: the
      // library as Debian ships it leaves the error code of a warning unset.
      if (event.error.msg != nullptr &&
          std::strstr(event.error.msg, "buffer size limit") != nullptr) {
        skipping_sub_ = true;
      }
      break;
    case TELNET_EV_IAC:
      if (event.iac.cmd == TELNET_SE) skipping_sub_ = false;
      break;
    case TELNET_EV_ERROR:
      failed_ = true;
      break;
    default:
      break;
  }
}

void TelnetCodec::Data(std::string_view bytes) {
  // Nothing after the protocol broke counts: the caller is taken as gone.
  if (data_ == nullptr || failed_ || skipping_sub_) return;
  for (const char c : bytes) {
    // The protocol's line end is CR LF, and CR NUL stands for a lone CR;
    // clients send either for Enter, and some a lone LF.
    if (after_cr_ && (c == '\n' || c == '\0')) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = c == '\r';
    data_->push_back(c == '\n' ? '\r' : c);
  }
}

}  // namespace zyr
