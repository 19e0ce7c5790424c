// The word-at-a-time scans find the same byte as a scan byte by byte, for
// every byte value at every place within and across words.
#include "view/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace trelk {
namespace {

// The filler 'a' is in none of the tested classes, so each answer hangs on the one byte replaced.
// Results are compared only with zero, as which bits are set is not part of what is checked.
TEST(ByteScan, WordTestsFindEveryByteOfTheirClassWherever) {
  for (int value = 0; value < 256; ++value) {
    const auto c = static_cast<unsigned char>(value);
    for (int at = 0; at < 8; ++at) {
      std::uint64_t word = byte_scan::kOnes * 'a';
      // Placing the byte by its address covers all eight places whatever the machine's byte order.
      std::memcpy(reinterpret_cast<char*>(&word) + at, &c, 1);
      EXPECT_EQ(byte_scan::HasByte(word, '@') != 0, c == '@') << value << " at " << at;
      EXPECT_EQ(byte_scan::HasByte(word, 0x7F) != 0, c == 0x7F) << value << " at " << at;
      EXPECT_EQ(byte_scan::HasByteBelow(word, 0x20) != 0, c < 0x20) << value << " at " << at;
      EXPECT_EQ((word & byte_scan::kHighBits) != 0, c >= 0x80) << value << " at " << at;
    }
  }
  // Bytes next to each other that borrow from one another.
  for (const char* text :
       {"\x00\x01\x00\x01\x00\x01\x00\x01", "\x01\x00\x01\x00\x01\x00\x01\x00",
        "\xFF\x00\xFF\x00\xFF\x00\xFF\x00", "\x1F\x20\x1F\x20\x1F\x20\x1F\x20"}) {
    // The texts contain NULs, so no length can be taken from them; each literal supplies the eight
    // bytes of a word.
    const std::uint64_t word = byte_scan::LoadWord(text);
    EXPECT_NE(byte_scan::HasByteBelow(word, 0x20), 0u);
  }
  // 0x20 is the limit itself and must not count as below it.
  EXPECT_EQ(byte_scan::HasByteBelow(byte_scan::LoadWord("\x20\x7E\x20\x7E\x20\x7E\x20\x7E"), 0x20),
            0u);
  // Values just below 0x42, but not 0x42 itself, must give no match.
  EXPECT_EQ(byte_scan::HasByte(byte_scan::LoadWord("\x41\x40\x41\x3F\x41\x41\x41\x41"), 0x42), 0u);
}

TEST(ByteScan, SkipCleanStopsAtTheFirstByteNotCleanOrAtTheEnd) {
  // Both predicates must describe the same class, since the result may come from either. '\n' is
  // 0x0A, not below 0x09, so it needs its own test.
  const auto word_clean = [](std::uint64_t word) {
    return !(byte_scan::HasByte(word, '&') | byte_scan::HasByte(word, '\n') |
             byte_scan::HasByteBelow(word, 0x09));
  };
  const auto byte_clean = [](unsigned char c) { return c != '&' && c != '\n' && c >= 0x09; };
  // Sizes up to 24 cover empty text, whole words and leftover bytes; when stop equals size nothing
  // special is placed and the end is expected.
  for (std::size_t size = 0; size <= 24; ++size) {
    for (std::size_t stop = 0; stop <= size; ++stop) {
      for (const char special : {'&', '\n', '\0', '\x08'}) {
        std::string text(size, 'x');
        if (stop < size) text[stop] = special;
        if (stop + 1 < size) text[stop + 1] = '&';  // a later one does not count
        const char* found = SkipClean(text.data(), text.data() + size, word_clean, byte_clean);
        EXPECT_EQ(static_cast<std::size_t>(found - text.data()), stop)
            << "size " << size << " stop " << stop << " byte " << int{special};
      }
    }
  }
}

}  // namespace
}  // namespace trelk
