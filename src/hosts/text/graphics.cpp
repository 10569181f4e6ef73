#include "hosts/text/graphics.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "hosts/text/run_deflate.h"
#include "machine/cp437.h"
#include "machine/vga.h"

namespace zyr {
namespace {

constexpr int kW = Vga::kWidth;
constexpr int kH = Vga::kHeight;
// Starfield frames are mostly runs of black between single pixels: run
// length matching finds those runs at a fraction of the cost of a full
// search, and packs them smaller than it (2.0 KB against 2.5 KB a frame).
constexpr int kZlibLevel = 6;
constexpr int kZlibStrategy = Z_RLE;

void AppendBase64(std::string& out, const uint8_t* data, size_t size) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 2 < size; i += 3) {
    const uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < size) {
    const uint32_t v = (data[i] << 16) | (i + 1 < size ? data[i + 1] << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < size ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// One deflate stream for the life of the program, reset for each frame:
// setting up and freeing its quarter megabyte of state every frame cost more
// than packing a frame of stars (the memory went back to the system and was
// faulted in again each time). A reset stream packs exactly as a new one.
// The stream is raw deflate and the zlib wrapping is ours, so that the
// checksum can be worked out alongside the copy of the pixels, where runs of
// colour 0 cost next to nothing. The encoders run on the host's one thread.
class Deflater {
 public:
  Deflater() = default;
  ~Deflater() {
    if (z_ready_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // `raw` as a zlib stream into `packed`, which keeps its memory from frame
  // to frame; `adler` is the Adler-32 of `raw` when the caller has it.
  void Pack(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed,
            std::optional<uint32_t> adler = std::nullopt) {
    StartZlib(packed);
    if (raw.size() <= RunDeflater::kMaxInput) {
      // The same bits as zlib's run-length strategy gives, at a fraction of
      // its time on a frame of stars.
      run_.Pack(raw.data(), raw.size(), packed);
    } else {
      Deflate(raw, packed);
    }
    EndZlib(raw, packed, adler);
  }

  // The header as zlib writes it for this window and strategy: deflate, a
  // 32 KB window, no dictionary, level flags 0 (the strategy is one that
  // zlib files under "fastest"), and the check bits.
  static void StartZlib(std::vector<uint8_t>& packed) {
    unsigned header = (Z_DEFLATED + ((kWindowBits - 8) << 4)) << 8;
    header += 31 - header % 31;
    packed.assign({static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)});
  }

  static void EndZlib(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed,
                      std::optional<uint32_t> adler) {
    const uint32_t check =
        adler ? *adler
              : static_cast<uint32_t>(::adler32(1, raw.data(), static_cast<uInt>(raw.size())));
    for (int shift = 24; shift >= 0; shift -= 8) {
      packed.push_back(static_cast<uint8_t>(check >> shift));
    }
  }

  // `raw` through zlib itself, appended to `packed`.
  void Deflate(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed) {
    // Set up on first use: the intro's frames never need it.
    if (!z_ready_) {
      deflateInit2(&z_, kZlibLevel, Z_DEFLATED, -kWindowBits, 8, kZlibStrategy);
      z_ready_ = true;
    }
    deflateReset(&z_);
    z_.next_in = const_cast<Bytef*>(raw.data());
    z_.avail_in = static_cast<uInt>(raw.size());
    // Out in pieces: a frame of stars packs to a few kilobytes, and room
    // for the worst case would be memory touched for nothing.
    std::array<uint8_t, 4096> piece;
    int status = Z_OK;
    while (status == Z_OK) {
      z_.next_out = piece.data();
      z_.avail_out = static_cast<uInt>(piece.size());
      status = deflate(&z_, Z_FINISH);
      packed.insert(packed.end(), piece.data(), piece.data() + (piece.size() - z_.avail_out));
    }
  }

 private:
  static constexpr int kWindowBits = 15;
  static_assert(kZlibStrategy >= Z_HUFFMAN_ONLY);  // level flags 0, as above
  z_stream z_{};
  bool z_ready_ = false;
  RunDeflater run_;
};

void PutBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PngChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  PutBigEndian(png, static_cast<uint32_t>(data.size()));
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
  PutBigEndian(png, static_cast<uint32_t>(crc));
}

// Sends a payload in chunks of 4096 base64 characters, as kitty wants;
// `data` is where its base64 is built.
void KittyTransmit(const std::string& keys, const std::vector<uint8_t>& payload, std::string& data,
                   std::string& out) {
  data.clear();
  AppendBase64(data, payload.data(), payload.size());
  constexpr size_t kChunk = 4096;
  for (size_t at = 0; at < data.size() || at == 0; at += kChunk) {
    const bool last = at + kChunk >= data.size();
    out += "\x1b_G";
    if (at == 0) {
      out += keys;
      out += ',';
    }
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, kChunk);
    out += "\x1b\\";
    if (data.empty()) break;
  }
}

std::string KittyKeys(const char* format, int columns, int rows) {
  return std::string("a=T,q=2,C=1,") + format + ",i=" + std::to_string(kKittyImageId) +
         ",p=1,c=" + std::to_string(columns) + ",r=" + std::to_string(rows);
}

}  // namespace

// What a kitty frame is built in, kept from frame to frame.
struct KittyEncoder::Buffers {
  Deflater deflater;
  std::vector<uint8_t> raw, packed, png, chunk;
  std::string base64;
};

KittyEncoder::KittyEncoder() : buffers_(std::make_unique<Buffers>()) {}
KittyEncoder::~KittyEncoder() = default;

void KittyEncoder::Encode(const Vga& vga, int columns, int rows, std::string& out) {
  Buffers& k = *buffers_;
  // Only the palette entries up to the highest one used go into PLTE; it
  // is found in the same pass that copies the rows.
  // The Adler-32 of the rows is summed on the way: each byte adds itself to
  // a, and a to b, so eight bytes of 0 only add eight times a to b.
  const auto& pixels = vga.pixels();
  uint8_t top = 0;
  constexpr uint64_t kAdlerBase = 65521;
  uint64_t a = 1, b = 0;
  std::vector<uint8_t>& raw = k.raw;
  raw.resize(static_cast<size_t>((kW + 1) * kH));
  for (int y = 0; y < kH; ++y) {
    uint8_t* const line = raw.data() + y * (kW + 1);
    const uint8_t* const from = pixels.data() + y * kW;
    line[0] = 0;  // filter: none
    b += a;
    std::memcpy(line + 1, from, kW);
    for (int x0 = 0; x0 < kW; x0 += 8) {
      uint64_t eight;
      std::memcpy(&eight, from + x0, sizeof eight);
      if (eight == 0) {
        b += 8 * a;
        continue;
      }
      for (int x = x0; x < x0 + 8; ++x) {
        top = std::max(top, from[x]);
        a += from[x];
        b += a;
      }
    }
    // At most 321 bytes a row: a stays below 2^18 and b below 2^27 before
    // they are taken back under the base.
    a %= kAdlerBase;
    b %= kAdlerBase;
  }
  std::vector<uint8_t>& png = k.png;
  png.assign({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  std::vector<uint8_t>& chunk = k.chunk;
  chunk.clear();
  PutBigEndian(chunk, kW);
  PutBigEndian(chunk, kH);
  chunk.insert(chunk.end(), {8, 3, 0, 0, 0});  // 8-bit indexed colour
  PngChunk(png, "IHDR", chunk);
  chunk.clear();
  for (int i = 0; i <= top; ++i) {
    const Rgb c = vga.DisplayColour(static_cast<uint8_t>(i));
    chunk.insert(chunk.end(), {c.r, c.g, c.b});
  }
  PngChunk(png, "PLTE", chunk);
  k.deflater.Pack(raw, k.packed, static_cast<uint32_t>((b << 16) | a));
  PngChunk(png, "IDAT", k.packed);
  chunk.clear();
  PngChunk(png, "IEND", chunk);
  KittyTransmit(KittyKeys("f=100", columns, rows), png, k.base64, out);
}

void KittyEncoder::EncodeRgb(const Vga& vga, int columns, int rows, std::string& out) {
  Buffers& k = *buffers_;
  std::array<Rgb, 256> colours;
  for (int i = 0; i < 256; ++i) colours[i] = vga.DisplayColour(static_cast<uint8_t>(i));
  std::vector<uint8_t>& raw = k.raw;
  raw.clear();
  raw.reserve(static_cast<size_t>(kW * kH * 3));
  for (const uint8_t p : vga.pixels())
    raw.insert(raw.end(), {colours[p].r, colours[p].g, colours[p].b});
  k.deflater.Pack(raw, k.packed);
  KittyTransmit(KittyKeys("f=24,s=320,v=200,o=z", columns, rows), k.packed, k.base64, out);
}

std::string KittyDeleteImage() {
  return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(kKittyImageId) + "\x1b\\";
}

void SixelEncoder::FindLitPixels(const Vga& vga, std::array<int, 256>& runs) {
  if (!palette_valid_ || palette_ != vga.palette()) {
    palette_valid_ = true;
    palette_ = vga.palette();
    for (int i = 0; i < 256; ++i) dark_[i] = vga.DisplayColour(static_cast<uint8_t>(i)) == Rgb{};
  }
  // A starfield is nearly all colour 0: where that is black, eight pixels
  // are passed over at once.
  const bool zero_is_dark = dark_[0];
  const auto& pixels = vga.pixels();
  lit_x_.clear();
  lit_colour_.clear();
  for (int y = 0; y < kH; ++y) {
    lit_start_[static_cast<size_t>(y)] = static_cast<int>(lit_x_.size());
    const uint8_t* row = pixels.data() + y * kW;
    for (int x0 = 0; x0 < kW; x0 += 8) {
      uint64_t eight;
      std::memcpy(&eight, row + x0, sizeof eight);
      if (zero_is_dark && eight == 0) continue;
      if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
      // Then only the pixels that are not 0, left to right: the top bit of
      // each byte that is not 0, the first pixel's lowest.
      constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
      uint64_t nonzero = (((eight & kLow7) + kLow7) | eight) & ~kLow7;
      if (!zero_is_dark) nonzero = ~kLow7;  // colour 0 may be lit: every pixel
      for (; nonzero != 0; nonzero &= nonzero - 1) {
        const int x = x0 + std::countr_zero(nonzero) / 8;
        const uint8_t c = row[x];
        if (dark_[c]) continue;
        lit_x_.push_back(static_cast<uint16_t>(x));
        lit_colour_.push_back(c);
        if (x == 0 || row[x - 1] != c) ++runs[c];
      }
    }
  }
  lit_start_[kH] = static_cast<int>(lit_x_.size());
}

void SixelEncoder::Encode(const Vga& vga, int width_px, int height_px, std::string& out) {
  static_assert(kW % 8 == 0);
  width_px = std::max(width_px, 1);
  height_px = std::max(height_px, 1);
  source_x_.resize(static_cast<size_t>(width_px));
  source_y_.resize(static_cast<size_t>(height_px));
  x_end_.assign(kW + 1, 0);
  for (int x = 0; x < width_px; ++x) {
    const int sx = x * kW / width_px;
    source_x_[static_cast<size_t>(x)] = sx;
    x_end_[static_cast<size_t>(sx) + 1] = x + 1;
  }
  // Source columns shown in no output column end where the one before ends.
  for (int sx = 1; sx <= kW; ++sx) {
    x_end_[static_cast<size_t>(sx)] =
        std::max(x_end_[static_cast<size_t>(sx)], x_end_[static_cast<size_t>(sx) - 1]);
  }
  for (int y = 0; y < height_px; ++y) source_y_[static_cast<size_t>(y)] = y * kH / height_px;

  // Colours shown as black need no register: the background fill is black.
  // The others are numbered by how often a sweep is likely to switch to
  // them (their horizontal runs in the frame, one for each star), so that
  // the busiest nine switch with two bytes.
  std::array<int, 256> runs{};
  FindLitPixels(vga, runs);
  // Only the colours in the frame are ordered (ties by index, as before).
  std::array<uint8_t, 256> order;
  int used = 0;
  for (int i = 0; i < 256; ++i) {
    if (runs[i] != 0) order[static_cast<size_t>(used++)] = static_cast<uint8_t>(i);
  }
  // By insertion, which keeps ties in order as a stable sort does, without
  // the buffer one allocates: a frame has a few dozen colours.
  for (int k = 1; k < used; ++k) {
    const uint8_t colour = order[static_cast<size_t>(k)];
    int j = k;
    for (; j > 0 && runs[order[static_cast<size_t>(j - 1)]] < runs[colour]; --j) {
      order[static_cast<size_t>(j)] = order[static_cast<size_t>(j - 1)];
    }
    order[static_cast<size_t>(j)] = colour;
  }
  int next_register = 1;
  for (int k = 0; k < used; ++k) register_[order[static_cast<size_t>(k)]] = next_register++;

  // The defaults of the introducer (the aspect ratio given below, pixels
  // not drawn in the background colour) need no parameters.
  out += "\x1bPq\"1;1;" + std::to_string(width_px) + ";" + std::to_string(height_px);
  out += "#0;2;0;0;0";
  // A register is defined where it is first used: the definition selects it
  // as well, so the first switch to each colour costs nothing more.
  std::array<bool, 256> defined{};
  // Each band of six rows is drawn in sweeps from left to right, changing
  // colour on the way; a column with pixels of several colours needs one
  // sweep more for each. Far cheaper than a pass per colour for a field of
  // single pixels in many greys. A band's columns are built from its rows'
  // lit pixels alone, each column taking its colours in the order of the
  // rows, top first.
  // Columns are marked with the band that filled them, counted on from
  // frame to frame, so that none needs clearing; the band's columns with
  // pixels are found in order from a bit for each.
  if (columns_.size() != static_cast<size_t>(width_px)) {
    columns_.assign(static_cast<size_t>(width_px), Column{});
    used_bits_.assign(static_cast<size_t>(width_px) / 64 + 1, 0);
  }
  for (int y0 = 0; y0 < height_px; y0 += 6) {
    const int64_t band_index = ++bands_;
    used_.clear();
    const int band = std::min(6, height_px - y0);
    for (int k = 0; k < band; ++k) {
      const auto sy = static_cast<size_t>(source_y_[static_cast<size_t>(y0 + k)]);
      for (int p = lit_start_[sy]; p < lit_start_[sy + 1]; ++p) {
        const uint8_t c = lit_colour_[static_cast<size_t>(p)];
        const size_t sx = lit_x_[static_cast<size_t>(p)];
        for (int x = x_end_[sx]; x < x_end_[sx + 1]; ++x) {
          Column& col = columns_[static_cast<size_t>(x)];
          if (col.band != band_index) {
            col.band = band_index;
            col.count = 0;
            used_bits_[static_cast<size_t>(x) / 64] |= uint64_t{1} << (x % 64);
          }
          int i = 0;
          while (i < col.count && col.colour[i] != c) ++i;
          if (i == col.count) {
            col.colour[i] = c;
            col.bits[i] = 0;
            ++col.count;
          }
          col.bits[i] |= static_cast<uint8_t>(1 << k);
        }
      }
    }
    for (size_t w = 0; w < used_bits_.size(); ++w) {
      for (uint64_t bits = used_bits_[w]; bits != 0; bits &= bits - 1) {
        used_.push_back(static_cast<int>(w * 64) + std::countr_zero(bits));
      }
      used_bits_[w] = 0;
    }
    int current = -1;
    bool first = true;
    size_t left = 0;
    for (const int x : used_) left += columns_[static_cast<size_t>(x)].count;
    while (left > 0) {
      if (!first) out += '$';
      first = false;
      int at = 0;  // where the sweep stands
      for (size_t u = 0; u < used_.size(); ++u) {
        const int x = used_[u];
        if (x < at) continue;
        Column& col = columns_[static_cast<size_t>(x)];
        if (col.count == 0) continue;
        // The current colour if the column has it, so as not to switch.
        int pick = 0;
        for (int i = 0; i < col.count; ++i) {
          if (col.colour[i] == current) pick = i;
        }
        const uint8_t colour = col.colour[pick], bits = col.bits[pick];
        col.Take(pick);
        --left;
        int run = 1;
        // The same colour and pattern in the next columns makes a run.
        for (size_t v = u + 1; v < used_.size() && used_[v] == x + run; ++v) {
          Column& next = columns_[static_cast<size_t>(used_[v])];
          int match = -1;
          for (int i = 0; i < next.count; ++i) {
            if (next.colour[i] == colour && next.bits[i] == bits) match = i;
          }
          if (match < 0) break;
          next.Take(match);
          --left;
          ++run;
        }
        if (colour != current) {
          out += '#';
          out += std::to_string(register_[colour]);
          if (!defined[colour]) {
            defined[colour] = true;
            DefineColour(out, vga.DisplayColour(colour));
          }
          current = colour;
        }
        Repeat(out, x - at, '?');
        Repeat(out, run, static_cast<char>('?' + bits));
        at = x + run;
      }
    }
    if (y0 + 6 < height_px) out += '-';
  }
  out += "\x1b\\";
}

void SixelEncoder::DefineColour(std::string& out, Rgb c) {
  auto pct = [](uint8_t v) { return std::to_string((v * 100 + 127) / 255); };
  // Always as red, green and blue: the shorter hue-lightness form of a grey
  // is read differently, or not at all, by some terminals.
  out += ";2;";
  out += pct(c.r);
  out += ';';
  out += pct(c.g);
  out += ';';
  out += pct(c.b);
}

void SixelEncoder::Repeat(std::string& out, int count, char ch) {
  if (count > 3) {
    out += '!';
    out += std::to_string(count);
    out += ch;
  } else {
    out.append(static_cast<size_t>(count), ch);
  }
}

void BrailleEncoder::Update(const Vga& vga, ColorMode mode) {
  if (valid_ && mode_ == mode && palette_ == vga.palette()) return;
  valid_ = true;
  mode_ = mode;
  palette_ = vga.palette();
  for (int i = 0; i < 256; ++i) {
    const Rgb c = vga.DisplayColour(static_cast<uint8_t>(i));
    brightness_[i] = c == Rgb{} ? -1 : c.r * 3 + c.g * 6 + c.b;
    auto raise = [](uint8_t v) { return static_cast<uint8_t>(0x55 + v * (0xFF - 0x55) / 0xFF); };
    const int step = Nearest256(Rgb{raise(c.r), raise(c.g), raise(c.b)});
    Rgb stepped;
    if (step >= 232) {
      const auto g = static_cast<uint8_t>(8 + 10 * (step - 232));
      stepped = Rgb{g, g, g};
    } else {
      static constexpr uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
      const int s = step - 16;
      stepped = Rgb{kLevels[s / 36], kLevels[(s / 6) % 6], kLevels[s % 6]};
    }
    shown_[i] = ToTermColor(mode, stepped);
  }
  black_ = ToTermColor(mode, Rgb{});
}

void BrailleEncoder::Frame(const Vga& vga, ColorMode mode, DisplayGrid& grid,
                           const GraphicsText* text) {
  Update(vga, mode);
  const std::array<int, 256>& brightness = brightness_;
  const std::array<TermColor, 256>& shown = shown_;
  const TermColor black = black_;
  // Dot bits of the braille pattern for dot column dx (0-1), row dy (0-3).
  static constexpr uint8_t kDot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  const auto& pixels = vga.pixels();
  // Most cells of a starfield hold nothing but colour 0: the pixels of each
  // row of cells are first read straight through, eight at a time, to find
  // the cells that hold anything else.
  static_assert(kScreenColumns * 4 == kW && kScreenRows * 8 == kH);
  const bool zero_is_black = brightness[0] < 0;
  for (int row = 0; row < kScreenRows; ++row) {
    std::array<uint64_t, kScreenColumns / 2> any{};  // two cells of four pixels each
    if (zero_is_black) {
      for (int py = 0; py < 8; ++py) {
        const uint8_t* line = pixels.data() + (row * 8 + py) * kW;
        for (size_t k = 0; k < any.size(); ++k) {
          uint64_t eight;
          std::memcpy(&eight, line + k * 8, sizeof eight);
          any[k] |= eight;
        }
      }
    }
    // The cells to work out, as bits: where colour 0 is black, those with
    // any other colour. Under a character of the text a cell is written as
    // text afterwards. Found without a branch for each cell, which a field
    // of stars makes a coin toss; the others are blank.
    uint64_t todo[2] = {0, 0};
    for (int column = 0; column < kScreenColumns; ++column) {
      uint64_t bit = 1;
      if (zero_is_black) {
        uint32_t four;
        std::memcpy(&four, reinterpret_cast<const uint8_t*>(&any[column / 2]) + (column % 2) * 4,
                    sizeof four);
        bit = four != 0;
      }
      if (text != nullptr) bit &= text->cell(row + 1, column / 2 + 1).ch == 0;
      todo[column / 64] |= bit << (column % 64);
    }
    DisplayCell* const cells = grid.data() + row * kScreenColumns;
    std::fill(cells, cells + kScreenColumns, DisplayCell{' ', black, black});
    for (int half = 0; half < 2; ++half) {
      for (uint64_t bits_left = todo[half]; bits_left != 0; bits_left &= bits_left - 1) {
        const int column = half * 64 + std::countr_zero(bits_left);
        DisplayCell& cell = cells[column];
        uint8_t bits = 0;
        int best = -1;
        uint8_t best_colour = 0;
        for (int py = 0; py < 8; ++py) {
          const uint8_t* line = pixels.data() + (row * 8 + py) * kW + column * 4;
          // Where colour 0 is black only the pixels that are not 0 are
          // looked at, left to right: the top bit of each byte that is not 0.
          unsigned nonzero = 0x80808080u;
          if (zero_is_black) {
            uint32_t four;
            std::memcpy(&four, line, sizeof four);
            if (four == 0) continue;
            if constexpr (std::endian::native == std::endian::big) four = __builtin_bswap32(four);
            nonzero = (((four & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | four) & 0x80808080u;
          }
          for (; nonzero != 0; nonzero &= nonzero - 1) {
            const int px = std::countr_zero(nonzero) / 8;
            const uint8_t c = line[px];
            if (brightness[c] < 0) continue;
            bits |= kDot[py / 2][px / 2];
            if (brightness[c] > best) {
              best = brightness[c];
              best_colour = c;
            }
          }
        }
        if (bits != 0) {
          cell = DisplayCell{static_cast<char32_t>(0x2800 + bits), shown[best_colour], black};
        }
      }
    }
  }
  if (text != nullptr) OverlayGraphicsText(*text, shown, black, grid);
}

void OverlayGraphicsText(const GraphicsText& text, const std::array<TermColor, 256>& colours,
                         TermColor background, DisplayGrid& grid) {
  static_assert(kScreenColumns == 2 * GraphicsText::kColumns);
  for (int row = 1; row <= GraphicsText::kRows; ++row) {
    for (int column = 1; column <= GraphicsText::kColumns; ++column) {
      const GraphicsText::TextCell& c = text.cell(row, column);
      if (c.ch == 0) continue;
      const size_t left = static_cast<size_t>((row - 1) * kScreenColumns + (column - 1) * 2);
      const bool blank = c.ch == ' ' || c.ch == 0xFF;
      grid[left] = DisplayCell{blank ? U' ' : Cp437ToUnicode(c.ch), colours[c.colour], background};
      grid[left + 1] = DisplayCell{' ', background, background};
    }
  }
}

}  // namespace zyr
