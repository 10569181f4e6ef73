#include "ansi/art_piece.h"

#include <algorithm>
#include <utility>

#include "ansi/renderer.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace zyr {
namespace {

bool ShowsNothing(const Cell& c) {
  return (c.ch == 0 || c.ch == ' ' || c.ch == 0xFF) && (c.attr & 0xF0) == 0;
}

// A machine for drawing alone: no screen, no keys, the bell silent.
class DrawingHost final : public Host {
 public:
  void WaitForKey(Machine&) override {}
  void EndFrame(Machine&) override {}
  void Bell(Machine&) override {}
  void Shutdown(Machine&) override {}
};

}  // namespace

ArtFile ReadArtFile(std::string_view file, const ArtSettings& settings) {
  std::optional<Sauce> sauce = ReadSauce(file);
  std::string art(ArtBytes(file, sauce));
  return MakeArtFile(std::move(art), std::move(sauce), settings);
}

ArtFile MakeArtFile(std::string art, std::optional<Sauce> sauce, const ArtSettings& settings) {
  ArtFile f;
  f.sauce = std::move(sauce);
  f.art = std::move(art);
  switch (settings.line_ends) {
    case LineEnds::kUnix:
      f.lf_as_crlf = true;
      break;
    case LineEnds::kDos:
      f.lf_as_crlf = false;
      break;
    case LineEnds::kAuto:
      // A file with line feeds and not one carriage return was written on
      // a system whose lines end in LF alone.
      f.lf_as_crlf =
          f.art.find('\n') != std::string_view::npos && f.art.find('\r') == std::string_view::npos;
      break;
  }
  f.ice = settings.ice || (f.sauce && f.sauce->Ice());
  return f;
}

ArtDrawer::ArtDrawer(Machine& machine, const ArtFile& file)
    : machine_(machine), renderer_(std::make_unique<AnsiRenderer>()) {
  machine_.SetTextMode();
  TextScreen& screen = machine_.screen();
  screen.SetColors(7, 0);
  screen.Clear();
  screen.SetBlinking(!file.ice);
  renderer_->screen_columns = TextScreen::kColumns;
  renderer_->screen_rows = TextScreen::kRows;
  screen.KeepScrolledRows(&scrolled_, ArtPiece::kMaxRows);
}

ArtDrawer::~ArtDrawer() { machine_.screen().KeepScrolledRows(nullptr, 0); }

void ArtDrawer::Put(std::string_view bytes) { AnsiPutChar(machine_, *renderer_, bytes); }

ArtPiece ArtDrawer::Piece() const {
  ArtPiece piece;
  const auto& screen = machine_.screen().cells();
  int last = TextScreen::kRows;
  while (last > 1 && std::all_of(screen.begin() + (last - 1) * TextScreen::kColumns,
                                 screen.begin() + last * TextScreen::kColumns, ShowsNothing)) {
    --last;
  }
  const size_t limit = ArtPiece::kMaxRows * ArtPiece::kColumns;
  piece.cells = scrolled_;
  const size_t room = limit - std::min(limit, piece.cells.size());
  const size_t take = std::min(room, static_cast<size_t>(last) * TextScreen::kColumns);
  piece.cells.insert(piece.cells.end(), screen.begin(), screen.begin() + static_cast<long>(take));
  piece.cut = scrolled_.size() >= limit || take < static_cast<size_t>(last) * TextScreen::kColumns;
  return piece;
}

ArtPiece DrawArtPiece(const ArtFile& file) {
  DrawingHost host;
  Machine machine(host);
  ArtDrawer drawer(machine, file);
  drawer.Put(file.art);
  return drawer.Piece();
}

}  // namespace zyr
