/*
 * Decodes the SAUCE record at a file's end and answers questions about it. ReadSauce takes the
 * fields from fixed offsets and notes where the record or its comments start; ArtBytes cuts the
 * picture there. The members of Sauce interpret the raw numbers, with the text art test gating
 * width, lines and letter spacing, and SauceInfoText turns the answers into printable lines.
 */
#include "ansi/sauce.h"

#include <algorithm>

#include "machine/cp437.h"

namespace zyr {
namespace {

// Trims from the end alone, so blanks and zero bytes inside or in front of the text stay; a field
// of nothing but padding comes out empty.
std::string Field(std::string_view record, size_t at, size_t size) {
  std::string_view text = record.substr(at, size);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return std::string(text);
}

// Starts at the highest byte, since the lowest is stored first: bytes 50h 00h give 0 << 8 | 50h =
// 80. A size above 4 would push high bytes out of the value.
uint32_t Little(std::string_view record, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t k = size; k-- > 0;) value = value << 8 | static_cast<uint8_t>(record[at + k]);
  return value;
}

constexpr uint8_t kCharacter = 1;
constexpr uint8_t kBinaryText = 5;

}  // namespace

bool Sauce::IsTextArt() const {
  if (data_type == kBinaryText) return true;
  if (data_type != kCharacter) return false;
  switch (file_type) {
    case 0:  // ASCII
    case 1:  // ANSi
    case 2:  // ANSiMation
    case 4:  // PCBoard
    case 5:  // Avatar
    case 8:  // TundraDraw
      return true;
    default:
      return false;
  }
}

int Sauce::Width() const {
  // Binary text keeps half its width in file_type: 80 there means 160 columns.
  if (data_type == kBinaryText) return file_type * 2;
  return IsTextArt() ? info[0] : 0;
}

int Sauce::Lines() const { return data_type == kCharacter && IsTextArt() ? info[1] : 0; }

int Sauce::LetterSpacing() const {
  if (!IsTextArt()) return 0;
  // Bits 1 and 2 hold the choice: flags 05h shift down to 2, so 9 pixels; 0 and 3 give no spacing.
  switch ((flags >> 1) & 3) {
    case 1:
      return 8;
    case 2:
      return 9;
    default:
      return 0;
  }
}

std::string Sauce::DateText() const {
  const bool digits = date.size() == 8 && std::all_of(date.begin(), date.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) return date;
  return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

std::string Sauce::KindText() const {
  static constexpr std::string_view kDataTypes[] = {"none",   "character", "bitmap",
                                                    "vector", "audio",     "binary text",
                                                    "XBin",   "archive",   "executable"};
  static constexpr std::string_view kCharacterTypes[] = {"ASCII",      "ANSi",    "ANSiMation",
                                                         "RIP script", "PCBoard", "Avatar",
                                                         "HTML",       "source",  "TundraDraw"};
  // A character file_type past the table, say 9, falls through to the data type's own name,
  // "character".
  if (data_type == kCharacter && file_type < std::size(kCharacterTypes)) {
    return std::string(kCharacterTypes[file_type]);
  }
  if (data_type < std::size(kDataTypes)) return std::string(kDataTypes[data_type]);
  return "unknown (" + std::to_string(data_type) + ")";
}

std::optional<Sauce> ReadSauce(std::string_view file) {
  if (file.size() < Sauce::kRecordBytes) return std::nullopt;
  const size_t at = file.size() - Sauce::kRecordBytes;
  const std::string_view record = file.substr(at);
  if (record.substr(0, 7) != "SAUCE00") return std::nullopt;
  Sauce s;
  s.title = Field(record, 7, 35);
  s.author = Field(record, 42, 20);
  s.group = Field(record, 62, 20);
  s.date = Field(record, 82, 8);
  s.file_size = Little(record, 90, 4);
  s.data_type = static_cast<uint8_t>(record[94]);
  s.file_type = static_cast<uint8_t>(record[95]);
  for (size_t k = 0; k < 4; ++k) s.info[k] = static_cast<uint16_t>(Little(record, 96 + 2 * k, 2));
  // The cast keeps counts above 127 from turning negative where char is signed.
  const size_t comments = static_cast<uint8_t>(record[104]);
  s.flags = static_cast<uint8_t>(record[105]);
  s.font = Field(record, 106, 22);
  s.start = at;
  // The comment block stands right before the record; a count that does
  // not lead to one is ignored.
  const size_t block = 5 + comments * Sauce::kCommentBytes;
  // With 3 comments the block is 5 + 3 * 64 = 197 bytes. Comparing at with block first keeps the
  // subtraction from wrapping around in a short file.
  if (comments > 0 && at >= block && file.substr(at - block, 5) == "COMNT") {
    for (size_t k = 0; k < comments; ++k) {
      s.comments.push_back(
          Field(file, at - block + 5 + k * Sauce::kCommentBytes, Sauce::kCommentBytes));
    }
    s.start = at - block;
  }
  return s;
}

std::string_view ArtBytes(std::string_view file, const std::optional<Sauce>& sauce) {
  if (sauce) file = file.substr(0, sauce->start);
  // Without a 1Ah byte find returns npos, larger than the size, so min keeps the whole view.
  return file.substr(0, std::min(file.size(), file.find('\x1a')));
}

std::string SauceInfoText(const std::optional<Sauce>& sauce) {
  if (!sauce) return "no SAUCE record\n";
  const Sauce& s = *sauce;
  std::string out;
  const auto line = [&](std::string_view name, std::string_view value) {
    out += name;
    out += Cp437ToUtf8(value);
    out += '\n';
  };
  line("Title:    ", s.title);
  line("Author:   ", s.author);
  line("Group:    ", s.group);
  line("Date:     ", s.DateText());
  line("Kind:     ", s.KindText());
  if (s.Width() > 0) line("Width:    ", std::to_string(s.Width()) + " columns");
  if (s.Lines() > 0) line("Lines:    ", std::to_string(s.Lines()));
  if (s.IsTextArt()) {
    line("Colours:  ", s.Ice() ? "iCE (bright backgrounds)" : "blinking");
  }
  if (s.LetterSpacing() > 0) line("Letters:  ", std::to_string(s.LetterSpacing()) + " pixels wide");
  if (!s.font.empty()) line("Font:     ", s.font);
  for (const std::string& comment : s.comments) line("Comment:  ", comment);
  return out;
}

}  // namespace zyr
