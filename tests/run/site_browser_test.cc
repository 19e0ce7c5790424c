// The sample board's site in headless Chromium: the index page opens, a
// click on a master-listing index line lands on the page of that
// directory's banner, and the frame cells of a directory list's head have
// their colours. A test page (the site itself has no script) holds the
// site's pages in a frame, clicks and reads them, and writes what it found
// into its own DOM, which Chromium prints. Skipped when Chromium is not
// installed (Debian package chromium).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/board.h"
#include "support/sample_site.h"

namespace trelk {
namespace {

using test_support::TempDir;

std::string Chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

// Opens dir/probe.html in headless Chromium (reading the site from file://
// beside it) and gives the DOM it printed; extra flags go before the page.
test_support::ProgramResult ShowProbe(const std::string& chromium, const TempDir& dir,
                                      const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"120",
                                   chromium,
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--allow-file-access-from-files",
                                   "--user-data-dir=" + dir.Path("profile")};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(),
              {"--virtual-time-budget=20000", "--dump-dom", "file://" + dir.Path("probe.html")});
  return test_support::RunProgram("/usr/bin/timeout", args, dir.path());
}

// Loads index.html, follows its link to the master listing, clicks the
// "Utilities" index line there, and reports the page it lands on; then
// reads the computed colours of the directory list head's first frame cell.
constexpr const char* kProbe = R"(<!DOCTYPE html>
<html><body><iframe id="f" src="site/index.html" width="900" height="700"></iframe>
<pre id="out"></pre>
<script>
const frame = document.getElementById('f');
const out = document.getElementById('out');
const say = (line) => { out.textContent += line + '\n'; };
let step = 0;
frame.onload = () => {
  const doc = frame.contentDocument;
  step += 1;
  if (step === 1) {
    say('index title: ' + doc.title);
    const link = [...doc.querySelectorAll('a')].find((a) => a.textContent === 'ALLFILES.TXT');
    link.click();
  } else if (step === 2) {
    const line = [...doc.querySelectorAll('pre a')].find((a) => a.textContent.startsWith('Utilities.'));
    say('index line: ' + line.textContent);
    line.click();
  } else if (step === 3) {
    say('landed: ' + doc.location.pathname.split('/').pop() + doc.location.hash);
    const page = doc.getElementById(doc.location.hash.slice(1));
    say('page text: ' + page.textContent.split('\n').slice(0, 3).join('|'));
    frame.src = 'site/maindirs.html';
  } else if (step === 4) {
    const cell = [...doc.querySelectorAll('pre *')].find(
        (s) => s.localName.startsWith('c-') && s.textContent.startsWith('\u2554'));
    const style = frame.contentWindow.getComputedStyle(cell);
    say('frame: ' + style.color + ' on ' + style.backgroundColor + ', ' + style.display);
    say('done');
  }
};
</script></body></html>
)";

TEST(SiteBrowser, AnIndexLineLeadsToItsDirectorysPageAndFramesKeepTheirColours) {
  const std::string chromium = Chromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
  TempDir dir;
  test_support::CopySampleBoard(dir);
  ASSERT_EQ(test_support::RunBoard(dir).exit_status, 0);
  const auto site = test_support::BuildSampleSite(dir);
  ASSERT_EQ(site.exit_status, 0) << site.err;
  dir.Write("probe.html", kProbe);

  const auto shown = ShowProbe(chromium, dir);
  ASSERT_EQ(shown.exit_status, 0) << shown.err;
  const std::string& dom = shown.out;
  ASSERT_NE(dom.find("done"), std::string::npos) << dom;
  EXPECT_NE(dom.find("index title: THE TRELK SAMPLE BOARD\n"), std::string::npos) << dom;
  EXPECT_NE(dom.find("index line: Utilities......"), std::string::npos) << dom;
  EXPECT_NE(dom.find("landed: allfiles-1.html#p2\n"), std::string::npos) << dom;
  // The banner of the utilities directory tops the page it lands on.
  EXPECT_NE(dom.find("Utilities───"), std::string::npos) << dom;
  const std::size_t text = dom.find("page text: ");
  ASSERT_NE(text, std::string::npos);
  EXPECT_LT(dom.find("─Utilities─", text), dom.find('\n', text)) << dom;
  // Colour13 of the sample board: light blue on black.
  EXPECT_NE(dom.find("frame: rgb(85, 85, 255) on rgb(0, 0, 0), inline-block"), std::string::npos)
      << dom;
}

// Searches for a word of a description (of a continuation line), follows
// the first result, and measures the index, a directory page, a page of
// names and a text page in a frame as wide as a phone.
constexpr const char* kSearchProbe = R"(<!DOCTYPE html>
<html><body style="margin:0">
<iframe id="f" src="site/search.html?q=tape+legend" width="390" height="844" style="border:0"></iframe>
<pre id="out"></pre>
<script>
const frame = document.getElementById('f');
const out = document.getElementById('out');
const say = (line) => { out.textContent += line + '\n'; };
let step = 0;
const width = () => {
  const doc = frame.contentDocument;
  return doc.documentElement.scrollWidth + ' in ' + frame.contentWindow.innerWidth;
};
const wait = (test, then) => {
  const tick = () => { if (test()) then(); else setTimeout(tick, 50); };
  tick();
};
frame.onload = () => {
  const doc = frame.contentDocument;
  step += 1;
  if (step === 1) {
    wait(() => doc.querySelector('#results a'), () => {
      say('count: ' + doc.getElementById('count').textContent);
      const link = doc.querySelector('#results a');
      say('found: ' + link.textContent);
      link.click();
    });
  } else if (step === 2) {
    say('landed: ' + doc.location.pathname.split('/').pop());
    say('directory width: ' + width());
    frame.src = 'site/index.html';
  } else if (step === 3) {
    say('index width: ' + width());
    frame.src = 'site/names-d.html';
  } else if (step === 4) {
    say('names width: ' + width());
    frame.src = 'site/allfiles-1.html';
  } else if (step === 5) {
    // A text page: its lines scroll inside their block, the page does not.
    say('text width: ' + width());
    const block = doc.querySelector('pre.board');
    say('block scrolls: ' + (block.scrollWidth > block.clientWidth));
    say('done');
  }
};
</script></body></html>
)";

TEST(SiteBrowser, TheSearchFindsAFileByAWordOfItsDescriptionAndPagesFitAPhone) {
  const std::string chromium = Chromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
  TempDir dir;
  test_support::CopySampleBoard(dir);
  ASSERT_EQ(test_support::RunBoard(dir).exit_status, 0);
  const auto site = test_support::BuildSampleSite(dir);
  ASSERT_EQ(site.exit_status, 0) << site.err;
  dir.Write("probe.html", kSearchProbe);
  const auto shown = ShowProbe(chromium, dir, {"--hide-scrollbars"});
  ASSERT_EQ(shown.exit_status, 0) << shown.err;
  const std::string& dom = shown.out;
  ASSERT_NE(dom.find("done"), std::string::npos) << dom;
  EXPECT_NE(dom.find("count: 1 file."), std::string::npos) << dom;
  EXPECT_NE(dom.find("found: LORD350.ZIP\n"), std::string::npos) << dom;
  EXPECT_NE(dom.find("landed: d1-1.html\n"), std::string::npos) << dom;
  // No sideways scrolling at 390 pixels: the page is no wider than its window.
  EXPECT_NE(dom.find("block scrolls: true\n"), std::string::npos) << dom;
  for (const char* page : {"directory", "index", "names", "text"}) {
    const std::size_t at = dom.find(std::string(page) + " width: ");
    ASSERT_NE(at, std::string::npos) << dom;
    int scroll = 0, window = 0;
    ASSERT_EQ(std::sscanf(dom.c_str() + at + std::strlen(page) + 8, "%d in %d", &scroll, &window),
              2)
        << dom;
    EXPECT_EQ(window, 390) << page;
    EXPECT_LE(scroll, window) << page;
  }
}

// A board of more files than one chunk of the search's records holds: the
// file found by a word only it has is far past the first chunk, in the
// second part of its directory's page.
constexpr const char* kFarProbe = R"(<!DOCTYPE html>
<html><body>
<iframe id="f" src="site/search.html?q=needle" width="900" height="700"></iframe>
<pre id="out"></pre>
<script>
const frame = document.getElementById('f');
const out = document.getElementById('out');
let step = 0;
frame.onload = () => {
  const doc = frame.contentDocument;
  step += 1;
  const wait = (test, then) => {
    const tick = () => { if (test()) then(); else setTimeout(tick, 50); };
    tick();
  };
  if (step === 1) {
    wait(() => doc.querySelector('#results a') || doc.getElementById('count').textContent.includes('failed'), () => {
      out.textContent += 'count: ' + doc.getElementById('count').textContent + '\n';
      const link = doc.querySelector('#results a');
      if (!link) { out.textContent += 'done\n'; return; }
      out.textContent += 'found: ' + link.textContent + '\n';
      link.click();
    });
  } else if (step === 2) {
    out.textContent += 'landed: ' + doc.location.pathname.split('/').pop() + '\n';
    const row = [...doc.querySelectorAll('td')].find((td) => td.textContent === 'NEEDLE.ZIP');
    out.textContent += 'row: ' + (row ? row.parentElement.textContent : 'none') + '\n';
    out.textContent += 'done\n';
  }
};
</script></body></html>
)";

TEST(SiteBrowser, TheSearchFindsAFileFarPastItsFirstChunk) {
  const std::string chromium = Chromium();
  if (chromium.empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
  TempDir dir;
  test_support::ConfigValues config;
  config.make_all_files = 'Y';
  dir.Write("TRELK.CNF", test_support::ConfigRecordBytes(config));
  dir.Write("CONF.TKL", "X");
  dir.Write("CNAMES.TKL", test_support::ConferenceRecordBytes({"MAIN", "", "", "", "DIRS.DIR"}));
  dir.Write("DIRS.DIR", test_support::DirListFileBytes({{"FILES\\BIG", "Many files"}}));
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i) {
    lines.push_back(test_support::ListingLine("F" + std::to_string(i) + ".ZIP", "100", "01-01-91",
                                              "a file of a long listing"));
  }
  lines.push_back(
      test_support::ListingLine("NEEDLE.ZIP", "42", "02-02-92", "the one with a needle"));
  dir.Write("FILES/BIG", test_support::CrLf(lines));
  ASSERT_EQ(test_support::RunProgram(test_support::BuiltProgram("trelk"), {"--quiet"}, dir.path())
                .exit_status,
            0);
  const auto site = test_support::RunProgram(test_support::BuiltProgram("trelk-view"),
                                             {"--site", "site"}, dir.path());
  ASSERT_EQ(site.exit_status, 0) << site.err;
  ASSERT_TRUE(dir.Exists("site/search-f14.js"));  // 30001 files, 2048 a chunk
  ASSERT_TRUE(dir.Exists("site/d1-1-2.html"));
  dir.Write("probe.html", kFarProbe);
  const auto shown = ShowProbe(chromium, dir);
  ASSERT_EQ(shown.exit_status, 0) << shown.err;
  const std::string& dom = shown.out;
  ASSERT_NE(dom.find("done"), std::string::npos) << dom;
  EXPECT_NE(dom.find("count: 1 file."), std::string::npos) << dom;
  EXPECT_NE(dom.find("found: NEEDLE.ZIP\n"), std::string::npos) << dom;
  // Its row is on a later part of the directory's page, where the link leads.
  const std::size_t landed = dom.find("landed: d1-1-");
  ASSERT_NE(landed, std::string::npos) << dom;
  EXPECT_NE(dom.find("row: NEEDLE.ZIP4202-02-92the one with a needle"), std::string::npos) << dom;
}

}  // namespace
}  // namespace trelk
