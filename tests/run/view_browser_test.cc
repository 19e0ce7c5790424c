// trelk-view's HTML page in a real browser: a small coloured header is
// rendered by headless Chromium into a screenshot, and the picture's pixels
// are checked (the blue frame cells, the yellow title text inside them, the
// black page around them). Skipped when Chromium is not installed (Debian
// package chromium).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace trelk {
namespace {

using test_support::TempDir;

// --- A small PNG reader: 8-bit RGB or RGBA, not interlaced ---

// DEFLATE (RFC 1951) decoding of the zlib stream of the image data.
class Inflater {
 public:
  // Keeps a view, not a copy, so the compressed bytes must outlive the object. ReadPng keeps to
  // this by running it in the same expression that creates it, while its own string is alive.
  explicit Inflater(std::string_view in) : in_(in) {}

  // Decodes block after block until one carries the last-block bit. All of them append to the same
  // out_, because a later block may copy from output that an earlier one produced. Neither
  // position nor output is reset, so an object serves one run. What follows the last block, here
  // the zlib checksum, stays unread.
  std::string Run() {
    int last = 0;
    do {
      last = Bits(1);
      const int type = Bits(2);
      if (type == 0) {
        Stored();
      } else if (type == 1) {
        FixedBlock();
      } else if (type == 2) {
        DynamicBlock();
      } else {
        throw std::runtime_error("bad deflate block type");
      }
    } while (!last);
    return out_;
  }

 private:
  // A canonical code: count[len] is the number of symbols with codes of len bits, and symbol lists
  // the symbols by code length, then by value. The codes themselves are not stored; Decode works
  // them out from the counts.
  struct Huffman {
    std::array<short, 16> count{};
    std::array<short, 320> symbol{};
  };

  // Takes the next bits, the lowest bit of each byte first. Bytes are loaded only while bits are
  // short, so fewer than 8 stay behind: with 3 left and 5 needed, one byte goes in above them and
  // 11 - 5 = 6 remain. A need of 0 reads nothing and gives 0, which Codes relies on for symbols
  // without extra bits.
  int Bits(int need) {
    long value = bit_buffer_;
    while (bit_count_ < need) {
      if (pos_ >= in_.size()) throw std::runtime_error("deflate data ends early");
      value |= static_cast<long>(static_cast<unsigned char>(in_[pos_++])) << bit_count_;
      bit_count_ += 8;
    }
    bit_buffer_ = value >> need;
    bit_count_ -= need;
    return static_cast<int>(value & ((1L << need) - 1));
  }

  void Stored() {
    // Stored data begins on a byte boundary. Dropping the buffered bits loses no whole byte, as
    // Bits leaves fewer than 8.
    bit_buffer_ = 0;
    bit_count_ = 0;
    if (pos_ + 4 > in_.size()) throw std::runtime_error("stored block ends early");
    const unsigned length = static_cast<unsigned char>(in_[pos_]) |
                            (static_cast<unsigned>(static_cast<unsigned char>(in_[pos_ + 1])) << 8);
    pos_ += 4;
    if (pos_ + length > in_.size()) throw std::runtime_error("stored block ends early");
    out_.append(in_.substr(pos_, length));
    pos_ += length;
  }

  // Sorts the symbols by code length. Lengths {2, 1, 2} give count[1] = 1 and count[2] = 2,
  // offsets 0 and 1, and the symbol list 1, 0, 2, which stands for the codes 0, 10 and 11.
  static void Build(Huffman& h, const short* lengths, int n) {
    h.count.fill(0);
    // Symbols of length 0 have no code. They land in count[0], which neither the offsets nor
    // Decode look at.
    for (int s = 0; s < n; ++s) ++h.count[static_cast<std::size_t>(lengths[s])];
    // offsets[len]: index of the first symbol of code length len.
    std::array<short, 16> offsets{};
    for (std::size_t len = 1; len < 15; ++len) {
      offsets[len + 1] = static_cast<short>(offsets[len] + h.count[len]);
    }
    for (int s = 0; s < n; ++s) {
      if (lengths[s] != 0) {
        // The offset moves on after each use, and s rises, so symbols of equal length stay in
        // order of value. The canonical code depends on that.
        h.symbol[static_cast<std::size_t>(offsets[static_cast<std::size_t>(lengths[s])]++)] =
            static_cast<short>(s);
      }
    }
  }

  // Reads one bit at a time until the code falls among those of its length. first is the first
  // code of that length, index the place of its symbol in the list. With the lengths {2, 1, 2} and
  // the bits 1, 1: at length 1 the code 1 is past the single code 0, so index becomes 1 and first
  // becomes 2; at length 2 the code is 3, and symbol[1 + (3 - 2)] is 2.
  int Decode(const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (std::size_t len = 1; len < 16; ++len) {
      code |= Bits(1);
      const int count = h.count[len];
      if (code - count < first) return h.symbol[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    throw std::runtime_error("bad huffman code");
  }

  void Codes(const Huffman& lengths, const Huffman& distances) {
    static constexpr short kLengthBase[] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                            15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                            67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr short kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static constexpr short kDistBase[] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static constexpr short kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
      int symbol = Decode(lengths);
      if (symbol < 256) {
        out_ += static_cast<char>(symbol);
      } else if (symbol == 256) {
        return;
      } else {
        // Length symbols start at 257. Symbol 265 becomes index 8: base 11 and one extra bit, so a
        // length of 11 or 12.
        symbol -= 257;
        // The fixed code also has symbols 286 and 287, which would index past the 29 table
        // entries.
        if (symbol >= 29) throw std::runtime_error("bad length symbol");
        const auto si = static_cast<std::size_t>(symbol);
        const int length = kLengthBase[si] + Bits(kLengthExtra[si]);
        // The order of reads is that of the stream: length code, its extra bits, distance code,
        // its extra bits.
        const auto di = static_cast<std::size_t>(Decode(distances));
        if (di >= 30) throw std::runtime_error("bad distance symbol");
        const auto distance = static_cast<std::size_t>(kDistBase[di] + Bits(kDistExtra[di]));
        if (distance > out_.size()) throw std::runtime_error("distance too far back");
        // Copies byte by byte, since source and target may overlap: out_ grows with each step, so
        // the source moves on too. Distance 1 and length 5 repeat the last byte five times.
        for (int i = 0; i < length; ++i) out_ += out_[out_.size() - distance];
      }
    }
  }

  void FixedBlock() {
    short lengths[288];
    int s = 0;
    // The format prescribes these lengths, so the block carries no tables. Build derives the codes
    // from the lengths alone.
    for (; s < 144; ++s) lengths[s] = 8;
    for (; s < 256; ++s) lengths[s] = 9;
    for (; s < 280; ++s) lengths[s] = 7;
    for (; s < 288; ++s) lengths[s] = 8;
    Huffman lencode, distcode;
    Build(lencode, lengths, 288);
    // 30 codes of five bits leave the values 30 and 31 without a symbol; Decode finds no match for
    // them and throws.
    for (s = 0; s < 30; ++s) lengths[s] = 5;
    Build(distcode, lengths, 30);
    Codes(lencode, distcode);
  }

  void DynamicBlock() {
    static constexpr short kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int nlen = Bits(5) + 257;
    const int ndist = Bits(5) + 1;
    const int ncode = Bits(4) + 4;
    // 320 is the most the counts above can ask for: 288 literal and length codes plus 32 distance
    // codes. The zeros matter too, as code lengths that are not sent must count as unused.
    short lengths[320] = {};
    // The lengths come in the order of kOrder, so that the tail can be left out. With ncode at its
    // minimum of 4, just 16, 17, 18 and 0 get one.
    for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<short>(Bits(3));
    Huffman lencode, distcode;
    Build(lencode, lengths, 19);
    int index = 0;
    // Both tables are read as one run of lengths, because a repeat may cross from the first into
    // the second. Symbols 0 to 15 are lengths themselves, 16 repeats the previous length 3 to 6
    // times, 17 gives 3 to 10 zeros and 18 gives 11 to 138.
    while (index < nlen + ndist) {
      int symbol = Decode(lencode);
      if (symbol < 16) {
        lengths[index++] = static_cast<short>(symbol);
        continue;
      }
      short repeat_value = 0;
      int repeat = 0;
      if (symbol == 16) {
        if (index == 0) throw std::runtime_error("repeat with no length");
        repeat_value = lengths[index - 1];
        repeat = 3 + Bits(2);
      } else if (symbol == 17) {
        repeat = 3 + Bits(3);
      } else {
        repeat = 11 + Bits(7);
      }
      // Checked before the writes, which keeps index inside the array and makes the loop end
      // exactly at nlen + ndist.
      if (index + repeat > nlen + ndist) throw std::runtime_error("too many lengths");
      while (repeat-- > 0) lengths[index++] = repeat_value;
    }
    // lencode changes its role here: until now it decoded the code lengths, from here on the
    // literals and lengths. This must wait until the loop above is done with it.
    Build(lencode, lengths, nlen);
    Build(distcode, lengths + nlen, ndist);
    Codes(lencode, distcode);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  long bit_buffer_ = 0;
  int bit_count_ = 0;
  std::string out_;
};

// pixels is filled by ReadPng with width times height entries. At checks no range, so callers keep
// x and y inside the picture.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Most significant byte first, as PNG stores its numbers: 00 00 01 E0 is 480. Four bytes must be
// there from at on.
std::uint32_t Be32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// Collects the chunks, inflates the joined image data, then undoes the row filters. Throws on a
// format it does not handle, which makes the calling test fail.
Image ReadPng(std::string_view png) {
  if (png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    throw std::runtime_error("not a PNG file");
  }
  Image image;
  int channels = 0;
  std::string compressed;
  for (std::size_t pos = 8; pos + 8 <= png.size();) {
    const std::uint32_t length = Be32(png, pos);
    const std::string_view type = png.substr(pos + 4, 4);
    const std::string_view data = png.substr(pos + 8, length);
    if (type == "IHDR") {
      image.width = static_cast<int>(Be32(data, 0));
      image.height = static_cast<int>(Be32(data, 4));
      const int depth = static_cast<unsigned char>(data[8]);
      const int colour_type = static_cast<unsigned char>(data[9]);
      if (depth != 8 || (colour_type != 2 && colour_type != 6) || data[12] != 0) {
        throw std::runtime_error("only 8-bit RGB or RGBA PNG files without interlace");
      }
      channels = colour_type == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // One zlib stream may be spread over several IDAT chunks and split at any byte, so it is
      // joined before decoding.
      compressed.append(data);
    } else if (type == "IEND") {
      break;
    }
    // 12 is the length, the type and the checksum, four bytes each; the checksum is not looked at.
    pos += 12 + length;
  }
  // The zlib stream: two header bytes, deflate data, a checksum.
  const std::string raw = Inflater(std::string_view(compressed).substr(2)).Run();
  // Bytes of one row without its leading filter byte. 480 RGBA pixels make 1920, so 240 rows need
  // 240 * 1921 = 461040 bytes of raw data.
  const auto stride = static_cast<std::size_t>(image.width * channels);
  if (raw.size() < (stride + 1) * static_cast<std::size_t>(image.height)) {
    throw std::runtime_error("PNG image data too short");
  }
  // The row above the first one counts as zeros, hence the initial value.
  std::vector<unsigned char> previous(stride, 0), row(stride);
  const auto bpp = static_cast<std::size_t>(channels);
  for (int y = 0; y < image.height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * (stride + 1);
    const int filter = static_cast<unsigned char>(raw[at]);
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = static_cast<unsigned char>(raw[at + 1 + i]);
      // a is the same channel of the pixel to the left, b the byte above, c the one above to the
      // left. Left of the first pixel they count as 0.
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = previous[i];
      const int c = i >= bpp ? previous[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4: {
          // Takes whichever neighbour is nearest to a + b - c, and on a tie prefers a, then b. For
          // a = 100, b = 50, c = 60 the sum is 90, the distances are 10, 40 and 30, and a is
          // taken.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default:
          throw std::runtime_error("bad PNG filter");
      }
      // Filter sums wrap at 256: 250 + 10 gives 4.
      row[i] = static_cast<unsigned char>((x + predicted) & 0xFF);
    }
    for (int x = 0; x < image.width; ++x) {
      const std::size_t p = static_cast<std::size_t>(x) * bpp;
      // An alpha byte, if there is one, is dropped.
      image.pixels.push_back((std::uint32_t{row[p]} << 16) | (std::uint32_t{row[p + 1]} << 8) |
                             row[p + 2]);
    }
    // The finished row, unfiltered, is what the next one is predicted from. The old buffer can be
    // reused because each byte of it is overwritten.
    previous.swap(row);
  }
  return image;
}

// --- The test ---

constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000, kYellow = 0xFFFF55,
                        kLightCyan = 0x55FFFF;

// Smallest rectangle around the added points, with right and bottom inclusive, so a width is right
// - left + 1. The start values lie beyond any picture, so the first point sets all four sides;
// they mean nothing while count is 0.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
  void Add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    ++count;
  }
};

// Matches the exact colour, so pixels blended at the edge of a glyph do not count.
Box Where(const Image& image, std::uint32_t colour) {
  Box box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.At(x, y) == colour) box.Add(x, y);
    }
  }
  return box;
}

std::string Chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

TEST(ViewBrowser, HeaderPageShowsItsColouredCellsInChromium) {
  const std::string chromium = Chromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";

  // A framed box, light cyan on blue, with a yellow title; then a line of
  // white on red. Code page 437: 201 187 200 188 corners, 205 and 186 lines.
  TempDir dir;
  // 20 line characters and two corners make the 22 cells that the pixel checks divide by. The
  // title row matches: 4 blanks, 11 letters, 5 blanks and the two sides.
  const std::string rule(20, '\xCD');
  dir.Write("HEAD.TKL", "@X1B\xC9" + rule + "\xBB\r\n" +
                            "@X1B\xBA@X1E    BOARD TITLE     @X1B\xBA\r\n" + "@X1B\xC8" + rule +
                            "\xBC\r\n" + "@X4Fred line\r\n");
  const auto view = test_support::RunProgram(test_support::BuiltProgram("trelk-view"),
                                             {"--html", "HEAD.TKL"}, dir.path());
  ASSERT_EQ(view.exit_status, 0) << view.err;
  dir.Write("page.html", view.out);

  // timeout ends a browser that hangs, and its non-zero status then fails the check below. The
  // profile goes into the scratch directory, so the run does not touch a user's own.
  const auto shot = test_support::RunProgram(
      "/usr/bin/timeout",
      {"120", chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
       "--no-first-run", "--user-data-dir=" + dir.Path("profile"), "--window-size=480,240",
       "--screenshot=" + dir.Path("shot.png"), "file://" + dir.Path("page.html")},
      dir.path());
  ASSERT_EQ(shot.exit_status, 0) << shot.err;
  const Image image = ReadPng(dir.Read("shot.png"));
  ASSERT_EQ(image.width, 480);
  ASSERT_EQ(image.height, 240);

  // The page around the board is black; the box's cells are blue from the
  // page's padding on, three lines high and 22 cells wide.
  EXPECT_EQ(image.At(2, 2), kBlack);
  EXPECT_EQ(image.At(470, 230), kBlack);
  const Box blue = Where(image, kBlue);
  ASSERT_GT(blue.count, 0);
  EXPECT_NEAR(blue.left, 8, 1);
  EXPECT_NEAR(blue.top, 8, 1);
  // Cell sizes are measured, not assumed, as they depend on the font. A blue area of 176 by 48
  // pixels would give cells of 8 by 16.
  const int cell_width = (blue.right - blue.left + 1) / 22;
  const int line_height = (blue.bottom - blue.top + 1) / 3;
  EXPECT_GE(cell_width, 6);
  EXPECT_GE(line_height, 12);
  // A frame cell of the top line (a double horizontal line): blue behind a
  // light cyan stroke.
  int cell_blue = 0, cell_cyan = 0;
  // Looks at the sixth cell, well clear of the corner. With cells of 8 by 16 more than 42 of its
  // 128 pixels must be blue, and at least 8 cyan, as many as one stroke across the cell.
  for (int y = blue.top; y < blue.top + line_height; ++y) {
    for (int x = blue.left + 5 * cell_width; x < blue.left + 6 * cell_width; ++x) {
      cell_blue += image.At(x, y) == kBlue;
      cell_cyan += image.At(x, y) == kLightCyan;
    }
  }
  EXPECT_GT(cell_blue, cell_width * line_height / 3);
  EXPECT_GE(cell_cyan, cell_width);

  // The title's yellow glyphs stand in the middle line, inside the frame.
  const Box yellow = Where(image, kYellow);
  ASSERT_GT(yellow.count, 20);
  EXPECT_GT(yellow.top, blue.top + line_height);
  EXPECT_LT(yellow.bottom, blue.top + 2 * line_height);
  // The side and four blanks put five cells before the title, and six follow it. Asking for four
  // leaves room for the shapes of the glyphs.
  EXPECT_GT(yellow.left, blue.left + 4 * cell_width);
  EXPECT_LT(yellow.right, blue.right - 4 * cell_width);

  // The red line follows the box directly, from the left edge.
  const Box red = Where(image, kRed);
  ASSERT_GT(red.count, 0);
  EXPECT_NEAR(red.left, blue.left, 1);
  // bottom is the last blue row, so the red starts one further down; a gap between the lines would
  // show here.
  EXPECT_NEAR(red.top, blue.bottom + 1, 1);
  EXPECT_GT(Where(image, 0xFFFFFF).count, 10);  // its white text
}

}  // namespace
}  // namespace trelk
