/*
 * Turns a file's bytes into art with its reading settled, then draws it through the renderer on a
 * text screen and joins the rows that scrolled off to those still showing. The screen collects the
 * scrolled cells, while the renderer reports the same draws and scrolls to ExactColours. The two
 * records must stay in step, since a piece pairs cells and colours by position alone.
 */
#include "ansi/art_piece.h"

#include <algorithm>
#include <utility>

#include "ansi/renderer.h"
#include "machine/host.h"
#include "machine/machine.h"

namespace zyr {
namespace {

// The foreground is ignored: a space with attribute 0x07 is blank, one with 0x10 shows as a blue
// block.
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

constexpr size_t kScreenCells = TextScreen::kRows * TextScreen::kColumns;

}  // namespace

// The exact colours of the screen's cells as the renderer tells them, and
// of the rows that scrolled away, kept alongside the screen's own.
class ArtDrawer::ExactColours final : public AnsiColourSink {
 public:
  ExactColours() : screen_(2 * kScreenCells, kOwnColour) {}

  void Drawn(int index, int32_t foreground, int32_t background) override {
    screen_[2 * static_cast<size_t>(index)] = foreground;
    screen_[2 * static_cast<size_t>(index) + 1] = background;
    // Stays set even if the coloured cells are later erased.
    any_ = any_ || foreground != kOwnColour || background != kOwnColour;
  }
  void Scrolled() override {
    constexpr size_t kRow = 2 * TextScreen::kColumns;
    // The same row limit as the drawer gives the screen for its cells, here counted in values:
    // 4000 rows of 160.
    if (scrolled_.size() < ArtPiece::kMaxRows * kRow) {
      scrolled_.insert(scrolled_.end(), screen_.begin(), screen_.begin() + kRow);
    }
    std::move(screen_.begin() + kRow, screen_.end(), screen_.begin());
    std::fill(screen_.end() - kRow, screen_.end(), kOwnColour);
  }
  void Cleared() override { std::fill(screen_.begin(), screen_.end(), kOwnColour); }

  bool any() const { return any_; }
  // Those of the piece's cells: the rows kept, then `cells` cells of the
  // screen.
  std::vector<int32_t> Of(size_t cells) const {
    std::vector<int32_t> exact = scrolled_;
    exact.insert(exact.end(), screen_.begin(), screen_.begin() + static_cast<long>(2 * cells));
    return exact;
  }

 private:
  std::vector<int32_t> screen_;  // two for each cell, in screen order
  std::vector<int32_t> scrolled_;
  bool any_ = false;
};

ArtFile ReadArtFile(std::string_view file, const ArtSettings& settings) {
  std::optional<Sauce> sauce = ReadSauce(file);
  // ArtBytes needs the record, so this comes before sauce is moved away.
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
  // The setting can only add bright backgrounds; false leaves the choice to SAUCE. The record is
  // read from f, as the parameter has been moved from.
  f.ice = settings.ice || (f.sauce && f.sauce->Ice());
  return f;
}

ArtDrawer::ArtDrawer(Machine& machine, const ArtFile& file, bool exact_colours)
    : machine_(machine), renderer_(std::make_unique<AnsiRenderer>()) {
  machine_.SetTextMode();
  TextScreen& screen = machine_.screen();
  // Clear fills with the console's current colours, so they are set first.
  screen.SetColors(7, 0);
  screen.Clear();
  screen.SetBlinking(!file.ice);
  // The renderer takes its size from these when it sets itself up at the start of a Put, so they
  // must be in place before the first bytes.
  renderer_->screen_columns = TextScreen::kColumns;
  renderer_->screen_rows = TextScreen::kRows;
  renderer_->reading = AnsiReading::kArt;
  renderer_->line_feed_returns = file.lf_as_crlf;
  if (exact_colours) {
    exact_ = std::make_unique<ExactColours>();
    renderer_->colour_sink = exact_.get();
  }
  screen.KeepScrolledRows(&scrolled_, ArtPiece::kMaxRows);
}

// The machine outlives the drawer, and its screen would otherwise keep a pointer to the destroyed
// scrolled_.
ArtDrawer::~ArtDrawer() { machine_.screen().KeepScrolledRows(nullptr, 0); }

void ArtDrawer::Put(std::string_view bytes) { AnsiPutChar(machine_, *renderer_, bytes); }

ArtPiece ArtDrawer::Piece() const {
  ArtPiece piece;
  const auto& screen = machine_.screen().cells();
  // Stops at 1, so a blank piece still has one row.
  int last = TextScreen::kRows;
  while (last > 1 && std::all_of(screen.begin() + (last - 1) * TextScreen::kColumns,
                                 screen.begin() + last * TextScreen::kColumns, ShowsNothing)) {
    --last;
  }
  const size_t limit = ArtPiece::kMaxRows * ArtPiece::kColumns;
  piece.cells = scrolled_;
  // With 3990 rows scrolled off, 800 of the 320000 cells are left: of 25 screen rows 10 are taken,
  // and the piece counts as cut. The inner min keeps the unsigned subtraction from wrapping.
  const size_t room = limit - std::min(limit, piece.cells.size());
  const size_t take = std::min(room, static_cast<size_t>(last) * TextScreen::kColumns);
  piece.cells.insert(piece.cells.end(), screen.begin(), screen.begin() + static_cast<long>(take));
  piece.cut = scrolled_.size() >= limit || take < static_cast<size_t>(last) * TextScreen::kColumns;
  if (exact_ && exact_->any()) piece.exact = exact_->Of(take);
  return piece;
}

ArtPiece DrawArtPiece(const ArtFile& file) {
  // Destroyed in reverse order, so the drawer can still detach from the machine's screen.
  DrawingHost host;
  Machine machine(host);
  ArtDrawer drawer(machine, file, /*exact_colours=*/true);
  drawer.Put(file.art);
  return drawer.Piece();
}

}  // namespace zyr
