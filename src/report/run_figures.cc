#include "report/run_figures.h"

#include <algorithm>
#include <cstdio>

namespace trelk {

namespace {

// Up to 99999 as its digits; above, three significant digits and a unit
// (k, M, G, T, P, E): 123k, 7.10M, 12.3G. At most five characters.
std::string Compact(std::int64_t n) {
  if (n < 0) n = 0;
  if (n < 100000) return std::to_string(n);
  constexpr const char* kUnits = "kMGTPE";
  double value = static_cast<double>(n) / 1000.0;
  int unit = 0;
  // Rounded as it is printed: 999.6k shows as 1.00M.
  while (value >= 999.5 && unit < 5) {
    value /= 1000.0;
    ++unit;
  }
  const char* format = value < 9.995 ? "%.2f%c" : value < 99.95 ? "%.1f%c" : "%.0f%c";
  char text[16];
  std::snprintf(text, sizeof text, format, value, kUnits[unit]);
  return text;
}

std::string Count(std::int64_t n, const char* one, const char* many) {
  return Compact(n) + " " + (n == 1 ? one : many);
}

// At most five characters: 0.01, 12.34, 123.4, 1234, 12345, then 123k.
std::string Seconds(double seconds) {
  if (!(seconds >= 0)) seconds = 0;
  char text[32];
  if (seconds < 99.995) {
    std::snprintf(text, sizeof text, "%.2f", seconds);
  } else if (seconds < 999.95) {
    std::snprintf(text, sizeof text, "%.1f", seconds);
  } else if (seconds < 99999.5) {
    std::snprintf(text, sizeof text, "%.0f", seconds);
  } else {
    return Compact(static_cast<std::int64_t>(std::min(seconds, 9.2e18)));
  }
  return text;
}

}  // namespace

std::string RunFiguresLine(const RunFigures& figures) {
  return Count(figures.conferences, "conf", "confs") + ", " +
         Count(figures.directories, "dir", "dirs") + ", " + Count(figures.files, "file", "files") +
         ", " + Count(figures.bytes, "byte", "bytes") + ", " + Compact(figures.rewritten) +
         " rewritten, " + Seconds(figures.seconds) + " s";
}

}  // namespace trelk
