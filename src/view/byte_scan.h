// Scanning text eight bytes at a time for the first byte of a small class
// (line ends, bytes HTML escapes, bytes that are not plain ASCII): the text
// a site shows is mostly bytes that need nothing done, and testing them a
// word at a time keeps the scan near the speed of a copy.
#pragma once

#include <cstdint>
#include <cstring>

namespace trelk {

namespace byte_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ull;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Nonzero when some byte of the word is zero (exact for "some byte"; which
// bits are set says nothing about where).
constexpr std::uint64_t ZeroByte(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// Nonzero when some byte of the word is byte.
constexpr std::uint64_t HasByte(std::uint64_t word, unsigned char byte) {
  return ZeroByte(word ^ (kOnes * byte));
}

// Nonzero when some byte of the word is below limit (limit at most 128).
constexpr std::uint64_t HasByteBelow(std::uint64_t word, unsigned char limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

inline std::uint64_t LoadWord(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

}  // namespace byte_scan

// The first byte in [from, end) that is not clean, or end. word_clean(word)
// is true only when each of the eight bytes of the word (as loaded by
// LoadWord) is clean; byte_clean(c) tells one byte.
template <typename WordClean, typename ByteClean>
const char* SkipClean(const char* from, const char* end, WordClean word_clean,
                      ByteClean byte_clean) {
  while (end - from >= 8 && word_clean(byte_scan::LoadWord(from))) from += 8;
  while (from < end && byte_clean(static_cast<unsigned char>(*from))) ++from;
  return from;
}

}  // namespace trelk
