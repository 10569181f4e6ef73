// The telnet protocol between the door and a caller's terminal: the
// options offered and asked for at the start, the caller's bytes freed of
// commands (with the line ends of the protocol folded into one Enter), the
// window size and terminal type the caller reports, and our bytes escaped.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace zyr {

class TelnetCodec {
 public:
  // The longest terminal type kept.
  static constexpr size_t kMaxTerminalType = 40;

  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // The opening: we will echo, suppress go-ahead and send binary; the
  // caller is asked for binary, its window size and its terminal type.
  void Start();
  // Bytes from the line; the caller's own bytes are appended to `data`.
  void Receive(std::string_view wire, std::string& data);
  // Our bytes for the caller, escaped for the line.
  void Send(std::string_view data);
  // What is to go on the line (negotiation and sent data), taken out.
  std::string TakeWire();

  // The window size the caller reported last (0 while none came), and
  // whether a report came since this was last asked.
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool TakeResized();
  // The caller's terminal type, empty until it said.
  const std::string& terminal_type() const { return terminal_type_; }
  // The caller agreed to tell its terminal type and has yet to.
  bool awaiting_terminal_type() const { return asked_type_ && terminal_type_.empty() && !failed_; }
  // The caller broke the protocol beyond repair.
  bool failed() const { return failed_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(telnet_event_t& event);
  void Data(std::string_view bytes);

  telnet_t* telnet_ = nullptr;
  std::string wire_;
  std::string* data_ = nullptr;  // where Receive puts the caller's bytes
  bool after_cr_ = false;
  int rows_ = 0;
  int columns_ = 0;
  bool resized_ = false;
  bool asked_type_ = false;
  std::string terminal_type_;
  bool failed_ = false;
  bool skipping_sub_ = false;  // the rest of an oversized subnegotiation
};

}  // namespace zyr
