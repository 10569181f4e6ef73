#include "render/png.h"

#include <png.h>

#include <new>
#include <stdexcept>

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

// libpng reports its errors by longjmp, so this frame holds nothing with a
// destructor; the output lives in the caller's frame.
bool Encode(const RgbImage& image, Sink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width_px),
               static_cast<png_uint_32>(image.height_px), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  static_assert(sizeof(Rgb) == 3, "rows are handed to libpng as they lie in memory");
  for (int y = 0; y < image.height_px; ++y) {
    png_write_row(png, reinterpret_cast<png_const_bytep>(&image.at(0, y)));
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
  Sink sink;
  if (!Encode(image, sink)) throw std::runtime_error("libpng could not encode the picture");
  if (sink.out_of_memory) throw std::bad_alloc();
  return std::move(sink.bytes);
}

}  // namespace zyr
