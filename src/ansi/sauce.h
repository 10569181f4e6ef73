// The SAUCE record that art editors append to a picture: a 128-byte record
// at the very end of the file, after an end-of-file byte (1Ah) and an
// optional block of comment lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zyr {

struct Sauce {
  static constexpr size_t kRecordBytes = 128;
  static constexpr size_t kCommentBytes = 64;

  // Text fields as stored, in code page 437, trailing blanks and zero
  // bytes taken off.
  std::string title;
  std::string author;
  std::string group;
  std::string date;  // CCYYMMDD as the editor wrote it
  uint32_t file_size = 0;
  uint8_t data_type = 0;
  uint8_t file_type = 0;
  uint16_t info[4] = {0, 0, 0, 0};  // TInfo1-4
  uint8_t flags = 0;
  std::string font;  // TInfoS: the font's name, e.g. "IBM VGA"
  std::vector<std::string> comments;
  // Where the record, or its comment block when there is one, starts.
  size_t start = 0;

  // Character art (ASCII, ANSI, ANSImation, PCBoard, Avatar, TundraDraw)
  // or binary text: the kinds whose width, flags and font mean a screen.
  bool IsTextArt() const;
  // The width in characters the picture was drawn for; 0 when not given.
  int Width() const;
  // The height in lines the editor recorded; 0 when not given.
  int Lines() const;
  // The flag asking for bright backgrounds instead of blinking.
  bool Ice() const { return IsTextArt() && (flags & 1) != 0; }
  // The letter spacing asked for: 8 or 9 pixels, 0 when not given.
  int LetterSpacing() const;
  // The date as YYYY-MM-DD when it is one, else as stored.
  std::string DateText() const;
  // What kind of file the record says this is, in words.
  std::string KindText() const;
};

// The SAUCE record at the end of `file`, if it has one.
std::optional<Sauce> ReadSauce(std::string_view file);

// The bytes of `file` that are drawn: up to its first end-of-file byte
// (1Ah), and never into a SAUCE record or its comments.
std::string_view ArtBytes(std::string_view file, const std::optional<Sauce>& sauce);

// The lines `--info` prints for a file: its SAUCE fields as UTF-8, control
// characters shown as the PC's glyphs so that nothing in them acts on the
// terminal.
std::string SauceInfoText(const std::optional<Sauce>& sauce);

}  // namespace zyr
