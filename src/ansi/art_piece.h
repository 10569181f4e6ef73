// A piece of ANSI art drawn whole: every row it reaches, those that scroll
// off the 80x25 screen as it is drawn included, as the piece's own cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ansi/sauce.h"
#include "machine/text_screen.h"

namespace zyr {

class Machine;
struct AnsiRenderer;

// How a line feed is read: as the DOS console reads it (down one row, the
// same column) or as the end of a line (CR LF), as on Unix and in every
// art editor since.
enum class LineEnds { kAuto, kUnix, kDos };

struct ArtSettings {
  LineEnds line_ends = LineEnds::kAuto;
  bool ice = false;  // bright backgrounds whatever SAUCE says
};

// A file's art as the viewer reads it.
struct ArtFile {
  std::optional<Sauce> sauce;
  std::string art;  // the bytes drawn
  bool lf_as_crlf = false;
  bool ice = false;
};
// From the bytes that are drawn and the file's SAUCE record.
ArtFile MakeArtFile(std::string art, std::optional<Sauce> sauce, const ArtSettings& settings);
// From a whole file's bytes.
ArtFile ReadArtFile(std::string_view file, const ArtSettings& settings);

struct ArtPiece {
  static constexpr int kColumns = TextScreen::kColumns;
  // The most rows kept; a longer piece loses its rows past these (many
  // times the tallest real piece, and the bound on a broken file's cost).
  static constexpr size_t kMaxRows = 4000;

  std::vector<Cell> cells;  // rows() rows of kColumns cells, top to bottom
  // For pictures, when the piece has colours beyond the 16: two for each
  // cell, its foreground and background as 0xRRGGBB, or -1 where the
  // cell's attribute says it all. Empty when every cell's does.
  std::vector<int32_t> exact;
  bool cut = false;  // rows past kMaxRows were dropped
  int rows() const { return static_cast<int>(cells.size() / kColumns); }
  const Cell* Row(int row) const { return cells.data() + static_cast<size_t>(row) * kColumns; }
};

// Draws art on a machine's text screen through the renderer, in the
// viewer's reading, keeping every row that scrolls away. The screen is
// cleared to black first; while the drawer lives, the screen keeps the
// rows that scroll off for it.
class ArtDrawer {
 public:
  // With `exact_colours`, the piece also keeps the exact colours of 256-
  // colour and 24-bit escapes, which cost a little on every cell drawn.
  ArtDrawer(Machine& machine, const ArtFile& file, bool exact_colours = false);
  ~ArtDrawer();
  ArtDrawer(const ArtDrawer&) = delete;
  ArtDrawer& operator=(const ArtDrawer&) = delete;

  void Put(std::string_view bytes);
  // The whole piece so far: the rows kept and those of the screen down to
  // the last one that shows anything.
  ArtPiece Piece() const;

 private:
  class ExactColours;

  Machine& machine_;
  std::unique_ptr<AnsiRenderer> renderer_;
  std::unique_ptr<ExactColours> exact_;
  std::vector<Cell> scrolled_;
};

// The whole piece of `file` drawn on a machine of its own, with its exact
// colours.
ArtPiece DrawArtPiece(const ArtFile& file);

}  // namespace zyr
