// What the micro-benchmarks share: a scratch directory on the real disk, a
// FileSystem rooted in it, and listing lines of every kind that the board
// holds, drawn from a fixed seed so that every run measures the same bytes.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fsys/disk.h"
#include "fsys/file_system.h"

namespace trelk::bench {

// A directory under $TMPDIR (or /tmp), removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/trelk-micro.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::perror("mkdtemp");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }

  void Write(const std::string& name, std::string_view bytes) const {
    std::FILE* f = std::fopen((path_ + "/" + name).c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

 private:
  std::string path_;
};

// The real disk with the scratch directory as the start directory (no
// drive mappings: the benchmarks name relative paths).
struct ScratchBoard {
  ScratchDir dir;
  PosixDisk disk;
  FileSystem fs{disk, DriveMap{}, dir.path()};
};

// Listing lines in the proportions of a real listing: file lines (online,
// DELETED, OFF-LINE, an 8-digit size now and then), description
// continuations, blank lines, colour lines and odd lines starting with "-",
// "*" or "%".
inline std::vector<std::string> ListingLines(std::size_t count, std::uint32_t seed = 1) {
  static constexpr const char* kNames[] = {"GAME", "UTIL", "PKZ", "DOOM",   "QMODEM", "TELIX",
                                           "FONT", "DRV",  "TSR", "PASCAL", "CHESS",  "ZIP"};
  static constexpr const char* kExts[] = {"ZIP", "ARJ", "LZH", "EXE", "TXT", "GIF"};
  static constexpr const char* kWords[] = {
      "the",    "best", "shareware", "game",  "utility", "for",   "DOS",      "with",
      "source", "code", "VGA",       "Sound", "Blaster", "modem", "terminal", "BBS"};
  std::mt19937 engine(seed);
  const auto rnd = [&engine] { return static_cast<unsigned>(engine()); };
  const auto pick = [&](auto& pool) { return pool[rnd() % (sizeof pool / sizeof pool[0])]; };
  const auto words = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      if (i != 0) text += ' ';
      text += pick(kWords);
    }
    return text;
  };
  std::vector<std::string> lines;
  lines.reserve(count);
  char buffer[160];
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned roll = rnd() % 100;
    if (roll < 62) {
      std::string name =
          std::string(pick(kNames)) + std::to_string(rnd() % 999) + "." + pick(kExts);
      name.resize(14, ' ');
      const unsigned size = 1 + rnd() % 2000000;
      const unsigned status = rnd() % 100;
      std::string field;
      if (status < 3) {
        field = "DELETED ";
      } else if (status < 5) {
        field = "OFF-LINE";
      } else {
        std::snprintf(buffer, sizeof buffer, "%02u-%02u-%02u", 1 + rnd() % 12, 1 + rnd() % 28,
                      85 + rnd() % 15);
        field = buffer;
      }
      std::snprintf(buffer, sizeof buffer, "%s%7u  %s ", name.c_str(), size, field.c_str());
      lines.push_back(buffer + words(3 + static_cast<int>(rnd() % 7)));
    } else if (roll < 90) {
      lines.push_back(std::string(31, ' ') + "| " + words(3 + static_cast<int>(rnd() % 7)));
    } else if (roll < 95) {
      lines.emplace_back();
    } else if (roll < 98) {
      lines.push_back("@X0E  --- " + words(3) + " ---");
    } else {
      lines.push_back(std::string(1, "-*%"[rnd() % 3]) + std::string(22, ' ') + "07-04-91 " +
                      words(2));
    }
  }
  return lines;
}

// The lines joined, each ended with CR LF.
inline std::string ListingBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

}  // namespace trelk::bench
