#include "render/png.h"

#include <png.h>

#include <array>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace zyr {
namespace {

struct Sink {
  std::string bytes;
  bool out_of_memory = false;
};

// No exception may cross libpng's C frames, so a failed append is only noted.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    sink->out_of_memory = true;
  }
}

void Flush(png_structp) {}

// An image of at most 256 colours as indices into its colours, in the order
// of their first appearance (so the same image always gives the same
// palette); nothing when it has more.
struct Indexed {
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
};

bool IndexColours(const RgbImage& image, Indexed& out) {
  std::unordered_map<uint32_t, uint8_t> index;
  out.pixels.resize(image.pixels.size());
  uint32_t last_key = 0xFFFF'FFFF;  // no colour: the first pixel always looks
  uint8_t last_index = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb& c = image.pixels[i];
    const uint32_t key = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
    if (key != last_key) {
      const auto found = index.find(key);
      if (found != index.end()) {
        last_index = found->second;
      } else {
        if (out.palette.size() == 256) return false;
        last_index = static_cast<uint8_t>(out.palette.size());
        index.emplace(key, last_index);
        out.palette.push_back(png_color{c.r, c.g, c.b});
      }
      last_key = key;
    }
    out.pixels[i] = last_index;
  }
  return true;
}

// The fewest bits a pixel that still tell `colours` colours apart.
int BitDepth(size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

// libpng reports its errors by longjmp, so this frame holds nothing with a
// destructor; the output lives in the caller's frame. `indexed` is the
// image as a palette picture, or null to write it as RGB.
bool Encode(int width_px, int height_px, const RgbImage* image, const Indexed* indexed,
            Sink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, Append, Flush);
  const auto width = static_cast<png_uint_32>(width_px);
  const auto height = static_cast<png_uint_32>(height_px);
  if (indexed != nullptr) {
    png_set_IHDR(png, info, width, height, BitDepth(indexed->palette.size()),
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, indexed->palette.data(), static_cast<int>(indexed->palette.size()));
  } else {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, info);
  if (indexed != nullptr) {
    // One index a byte in memory; libpng packs them to the bit depth.
    png_set_packing(png);
    for (int y = 0; y < height_px; ++y) {
      png_write_row(png, &indexed->pixels[static_cast<size_t>(y) * width]);
    }
  } else {
    static_assert(sizeof(Rgb) == 3, "rows are handed to libpng as they lie in memory");
    for (int y = 0; y < height_px; ++y) {
      png_write_row(png, reinterpret_cast<png_const_bytep>(&image->at(0, y)));
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodePng(const RgbImage& image) {
  if (image.width_px <= 0 || image.height_px <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width_px) * image.height_px) {
    throw std::invalid_argument("a PNG needs a whole image of at least one pixel");
  }
  Indexed indexed;
  const bool few_colours = IndexColours(image, indexed);
  if (!few_colours) indexed = {};
  Sink sink;
  if (!Encode(image.width_px, image.height_px, &image, few_colours ? &indexed : nullptr, sink))
    throw std::runtime_error("libpng could not encode the picture");
  if (sink.out_of_memory) throw std::bad_alloc();
  return std::move(sink.bytes);
}

std::string EncodeIndexedPng(int width, int height, std::span<const uint8_t> pixels,
                             std::span<const Rgb> colours) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height ||
      colours.empty() || colours.size() > 256) {
    throw std::invalid_argument("a PNG needs a whole image of at least one pixel");
  }
  // The palette in the order the colours first appear, one entry for each
  // colour however many indices name it, as EncodePng makes it.
  Indexed indexed;
  indexed.pixels.resize(pixels.size());
  std::array<int, 256> entry;
  entry.fill(-1);
  std::unordered_map<uint32_t, uint8_t> by_colour;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t p = pixels[i];
    if (entry[p] < 0) {
      if (p >= colours.size()) throw std::invalid_argument("a pixel names no colour");
      const Rgb& c = colours[p];
      const uint32_t key = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
      const auto [found, added] =
          by_colour.emplace(key, static_cast<uint8_t>(indexed.palette.size()));
      if (added) indexed.palette.push_back(png_color{c.r, c.g, c.b});
      entry[p] = found->second;
    }
    indexed.pixels[i] = static_cast<uint8_t>(entry[p]);
  }
  Sink sink;
  if (!Encode(width, height, nullptr, &indexed, sink)) {
    throw std::runtime_error("libpng could not encode the picture");
  }
  if (sink.out_of_memory) throw std::bad_alloc();
  return std::move(sink.bytes);
}

}  // namespace zyr
