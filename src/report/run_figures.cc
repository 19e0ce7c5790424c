/*
 * Joins the run's counters into one line of text, each with its singular or plural word.
 */
#include "report/run_figures.h"

#include <cstdio>

namespace trelk {

namespace {

// Only 1 takes the singular; 0 and negative numbers take the plural: "0 files".
std::string Count(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string RunFiguresLine(const RunFigures& figures) {
  char seconds[32];
  // Two decimals, so 0.118 reads "0.12".
  std::snprintf(seconds, sizeof seconds, "%.2f", figures.seconds);
  return Count(figures.conferences, "conference", "conferences") + ", " +
         Count(figures.directories, "directory", "directories") + ", " +
         Count(figures.files, "file", "files") + ", " + Count(figures.bytes, "byte", "bytes") +
         ", " + Count(figures.rewritten, "listing", "listings") + " rewritten, " + seconds +
         " seconds";
}

}  // namespace trelk
