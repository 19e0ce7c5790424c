// A page set rendered in parts side by side is byte for byte the one a
// single reader renders, whatever the number of threads, and whatever the
// text does to the guesses the parts begin from (included files with pages
// and colours of their own, footers hidden behind colour codes, odd line
// ends); a failure in any part stops the build.
#include "site/page_set_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fsys/failure.h"
#include "fsys/host_file.h"
#include "site/page_set_plan.h"
#include "support/temp_dir.h"
#include "view/board_text_renderer.h"

namespace trelk {
namespace {

using test_support::TempDir;

struct Shape {
  const char* what;
  bool colours = false;         // colour codes on banners and in descriptions
  bool includes = false;        // a missing include file, a header shown once and again
  bool paged_include = false;   // an included file with footers, page breaks and a colour
  bool hidden_footers = false;  // a footer behind a colour code, a footer without a page break
  bool odd_lines = false;       // lone CR and LF, a line longer than a block, a form feed in a line
  bool huge_page = false;       // a page of megabytes (it goes on in files of its own)
  bool guesses_hold = true;     // no part is rendered again
};

const Shape kShapes[] = {
    {"plain pages", false, false, false, false, false, false, true},
    {"colours", true, false, false, false, false, false, true},
    {"includes", true, true, false, false, false, false, true},
    {"an included file with pages", true, true, true, false, false, false, false},
    {"hidden footers", true, false, false, true, false, false, false},
    {"odd line ends", true, false, false, false, true, false, true},
    {"a huge page", true, true, false, false, false, true, true},
};

constexpr std::string_view kFooter = "TRELK v:3.55  Allfiles listing.                 Page : ";

std::string Listing(const Shape& shape, unsigned seed) {
  std::mt19937 random(seed);
  std::string text = "@X1FAll files of the <Test> & Board\r\n\r\n";
  const int pages = 900;
  for (int page = 1; page <= pages; ++page) {
    text += "Area " + std::to_string(page) + "......................... " + std::to_string(page) +
            "\r\n";
  }
  for (int page = 1; page <= pages; ++page) {
    const bool form_feed = !(shape.hidden_footers && page % 7 == 3);
    if (form_feed) text += "\f\r\n";
    if (shape.colours && page % 3 == 0) text += "@X" + std::string(1, "0123"[page % 4]) + "E";
    text += "  --- banner of page " + std::to_string(page) + " ---\r\n";
    if (shape.includes && page % 5 == 0) text += "%MISSING\\NOTE" + std::to_string(page) + "\r\n";
    if (shape.includes && page % 97 == 0) text += "%HEADER\r\n";
    if (shape.paged_include && page == 300) text += "%PAGES\r\n";
    const int lines = shape.huge_page && page == 400 ? 60000 : 40 + static_cast<int>(random() % 30);
    for (int line = 0; line < lines; ++line) {
      text += "FILE" + std::to_string(random() % 10000) + ".ZIP   " +
              std::to_string(random() % 99999) + "  01-02-95 a <b>tool</b> & \x82\xB0\t|x";
      if (shape.colours && random() % 11 == 0) text += "@X0" + std::string(1, "9ABC"[line % 4]);
      if (shape.odd_lines && random() % 50 == 0) text += "\fmid-line break";
      if (shape.odd_lines && random() % 40 == 0) {
        text += random() % 2 ? "\r" : "\n";
        continue;
      }
      if (shape.odd_lines && page == 200 && line == 3) text += std::string(150'000, 'L');
      text += "\r\n";
    }
    if (shape.hidden_footers && page % 11 == 5) {
      // Shown as a footer, not read as one: the colour code follows it.
      text += std::string(kFooter) + std::to_string(page) + "@X07\r\n";
    } else {
      text += std::string(kFooter) + std::to_string(page) + " \r\n";
    }
    if (shape.hidden_footers && page % 13 == 6) {
      // Read as a footer, not shown as one: the code splits its words.
      text += "A false listing.@X07Page : 1\r\n";
    }
  }
  text += "End of the listing\r\n\x1A" + std::string(kFooter) + "1\r\n";
  return text;
}

struct Rendered {
  std::map<std::string, std::string> files;
  std::vector<std::string> notes;
  PageSetDone done;
};

std::map<std::string, std::string> Files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = test_support::ReadHostFile(entry.path().string());
  }
  return files;
}

IncludeResolver Includes(Disk& disk, const TempDir& dir) {
  return [&disk, &dir](std::string_view dos_path) {
    IncludedFile file;
    if (dos_path.starts_with("MISSING")) {
      file.error = "file not found";
      return file;
    }
    file.key = dir.Path(std::string(dos_path));
    file.read = HostFileBlocks(disk, file.key);
    return file;
  };
}

PageSetHeading Heading() { return PageSetHeading{"Board", "T.TXT", "t", 0, 1, {}}; }

// As one reader renders it.
Rendered RenderWhole(const TempDir& dir, const std::string& out) {
  PosixDisk disk;
  std::filesystem::create_directory(out);
  Rendered r;
  PageSetHeading heading = Heading();
  const PageCount count = CountPageFooters(disk, dir.Path("T.TXT"));
  heading.footers = count.footers;
  heading.pages_per_file = PagesPerFile(count);
  PageSetSink sink(disk, out, heading);
  BoardTextRenderer renderer(Includes(disk, dir), sink);
  renderer.set_note_sink([&r](const std::string& note) { r.notes.push_back(note); });
  renderer.Render("T.TXT", "T", HostFileBlocks(disk, dir.Path("T.TXT")));
  sink.Finish();
  r.files = Files(out);
  r.done.pages = sink.pages();
  r.done.files = sink.files();
  return r;
}

Rendered RenderInParts(Disk& disk, const TempDir& dir, const std::string& out, int threads) {
  std::filesystem::create_directory(out);
  Rendered r;
  PageSetSource source;
  source.name = "T.TXT";
  source.key = "T";
  source.host_path = dir.Path("T.TXT");
  source.heading = Heading();
  const std::vector<PageSetDone> done = RenderPageSetParts(
      disk, out, Includes(disk, dir), {source}, threads,
      [&r](const std::string& note) { r.notes.push_back(note); }, 64 * 1024);
  r.files = Files(out);
  r.done = done.at(0);
  return r;
}

TEST(PageSetParts, TheSetIsTheOneReaderOnesWhateverTheThreads) {
  unsigned seed = 1;
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    TempDir dir;
    dir.Write("T.TXT", Listing(shape, seed++));
    dir.Write("HEADER", "@X4FA header\r\n@X1E");
    // Its own footers and page breaks, and a colour it leaves behind.
    dir.Write("PAGES",
              std::string(kFooter) + "1\r\n\f\r\nmore\r\n" + std::string(kFooter) + "2\r\n@X2A");
    {
      PosixDisk disk;
      EXPECT_EQ(PlanPageSet(disk, dir.Path("T.TXT"), 64 * 1024).count,
                CountPageFooters(disk, dir.Path("T.TXT")));
    }
    const Rendered whole = RenderWhole(dir, dir.Path("whole"));
    ASSERT_GT(whole.files.size(), 5U);
    if (shape.includes) {
      ASSERT_GT(whole.notes.size(), 100U);
    }
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(threads);
      PosixDisk disk;
      const std::string out = dir.Path("parts" + std::to_string(threads));
      const Rendered parts = RenderInParts(disk, dir, out, threads);
      EXPECT_GT(parts.done.parts, 5);
      EXPECT_EQ(parts.done.parts_again == 0, shape.guesses_hold) << parts.done.parts_again;
      EXPECT_EQ(parts.done.pages, whole.done.pages);
      EXPECT_EQ(parts.done.files, whole.done.files);
      EXPECT_EQ(parts.notes, whole.notes);
      ASSERT_EQ(parts.files.size(), whole.files.size());
      for (const auto& [name, bytes] : whole.files) {
        const auto it = parts.files.find(name);
        ASSERT_NE(it, parts.files.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " differs";
      }
    }
  }
}

// Passes every operation on, but fails each write into files whose names
// hold a given text, from any thread.
class FailingWrites : public PosixDisk {
 public:
  explicit FailingWrites(std::string name_part) : name_part_(std::move(name_part)) {}
  using Disk::Open;
  int Open(const std::string& host_path, OpenMode mode, int* fd, FileInfo* info) override {
    if (mode != OpenMode::kRead && host_path.find(name_part_) != std::string::npos) {
      ++failed_;
      return ENOSPC;
    }
    return PosixDisk::Open(host_path, mode, fd, info);
  }
  int failed() const { return failed_; }

 private:
  std::string name_part_;
  std::atomic<int> failed_ = 0;
};

TEST(PageSetParts, AFailureInAnyPartStopsTheBuild) {
  TempDir dir;
  dir.Write("T.TXT", Listing(kShapes[2], 5));
  dir.Write("HEADER", "A header\r\n");
  // One part's file, every page file, the file of the text before the
  // first page.
  int round = 0;
  for (const std::string name_part : {".part-0-3-", "t-", "t.html"}) {
    SCOPED_TRACE(name_part);
    FailingWrites disk(name_part);
    const std::string out = dir.Path("out" + std::to_string(round++));
    EXPECT_THROW(RenderInParts(disk, dir, out, 4), Failure);
    EXPECT_GT(disk.failed(), 0);
  }
}

}  // namespace
}  // namespace trelk
