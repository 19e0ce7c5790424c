/*
 * Turns the results of a run into one JSON document, indented by two and ended with a newline.
 * RunSummaryJson builds the outer object and calls small builders for conferences, totals and the
 * failure; a conference pulls in its directories, and these their figures. Board and host text is
 * brought to UTF-8 on the way, because dump() throws on a string that is not valid UTF-8. The Add
 * overloads gather the totals, from raw tallies or from totals already summed.
 */
#include "report/run_summary.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "base/version.h"

namespace trelk {

namespace {

using Json = nlohmann::ordered_json;

// Board text: code page 437 bytes.
Json BoardText(const std::string& text) { return Cp437ToUtf8Text(text); }

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t more = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // C0 and C1 are refused as lead bytes, since they could only spell a code below 0x80 in two
      // bytes. The two-byte form therefore needs no range check further down.
      more = 1;
      code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      code = c & 0x07u;
    } else {
      return false;
    }
    // i + more is the index of the last continuation byte, so a sequence cut off by the end of the
    // text is refused before it is read.
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and codes past the Unicode range end here: E0 80 80 gives 0, ED
    // A0 80 gives 0xD800, F4 90 80 80 gives 0x110000.
    if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
        (more == 3 && (code < 0x10000 || code > 0x10FFFF))) {
      return false;
    }
    i += more + 1;
  }
  return true;
}

// A host path is the host's bytes: as they are when they read as UTF-8; a
// name copied off the board in code page 437 bytes, as those characters.
Json HostText(const std::string& text) {
  // Code page 437 bytes that happen to form valid UTF-8 are taken as UTF-8: C3 A9 comes out as one
  // character, not two.
  if (IsUtf8(text)) return text;
  return Cp437ToUtf8Text(text);
}

template <typename T>
Json Optional(const std::optional<T>& value, Json (*make)(const T&)) {
  return value ? make(*value) : Json(nullptr);
}

Json FiguresJson(const SummaryFigures& figures) {
  return Json{{"files", figures.files}, {"bytes", figures.bytes}};
}

Json TotalJson(const SummaryTotal& total) {
  return Json{{"files", total.files}, {"bytes", total.bytes}, {"kilobytes", total.kilobytes}};
}

Json TotalsJson(const SummaryTotals& totals) {
  return Json{{"online", TotalJson(totals.online)},
              {"deleted", TotalJson(totals.deleted)},
              {"offline", TotalJson(totals.offline)}};
}

Json DirectoryJson(const SummaryDirectory& d) {
  Json json{
      {"number", d.number},
      {"description", BoardText(d.description)},
      {"listing", BoardText(d.listing)},
      {"listing_host", Optional(d.listing_host, &HostText)},
      {"header", BoardText(d.header)},
      {"state", d.state},
      {"rewritten", d.rewritten},
      {"backup", Optional(d.backup, &BoardText)},
      {"online", FiguresJson(d.online)},
      {"deleted", FiguresJson(d.deleted)},
      {"offline", FiguresJson(d.offline)},
      {"lines_copied", d.lines_copied},
      {"first_page", d.first_page ? Json(*d.first_page) : Json(nullptr)},
  };
  // A key that is already in the object keeps its place and gets the new value; others are
  // appended in the order they come.
  for (const auto& [key, value] : d.more) json[key] = value;
  return json;
}

Json ConferenceJson(const SummaryConference& c) {
  Json directories = Json::array();
  for (const SummaryDirectory& d : c.directories) directories.push_back(DirectoryJson(d));
  return Json{{"number", c.number},
              {"name", BoardText(c.name)},
              {"flag", BoardText(std::string(1, c.flag))},
              {"directories", std::move(directories)},
              {"totals", TotalsJson(c.totals)}};
}

Json FailureJson(const SummaryFailure& f) {
  return Json{{"code", f.code},
              {"message", HostText(f.message)},
              {"dos_path", BoardText(f.dos_path)},
              {"host_path", HostText(f.host_path)}};
}

void AddTotal(SummaryTotal& total, const TallyEntry& entry) {
  total.files += static_cast<std::int64_t>(std::llround(entry.file_count));
  total.bytes += entry.byte_sum;
  // Kilobytes are rounded down for each entry. Division truncates toward zero, so a negative
  // remainder takes one more off: -1536 gives -1, then -2. Two entries of 1536 bytes add 1 + 1 = 2
  // kilobytes, though their 3072 bytes would make 3.
  std::int64_t kilobytes = entry.byte_sum / 1024;
  if (entry.byte_sum % 1024 < 0) --kilobytes;
  total.kilobytes += kilobytes;
}

void AddTotal(SummaryTotal& total, const SummaryTotal& other) {
  total.files += other.files;
  total.bytes += other.bytes;
  // The rounded kilobytes are summed, not worked out again from the bytes, so a grand total equals
  // the sum of the totals added to it.
  total.kilobytes += other.kilobytes;
}

}  // namespace

void SummaryTotals::Add(const Tallies& tallies) {
  AddTotal(online, tallies.online);
  AddTotal(deleted, tallies.deleted);
  AddTotal(offline, tallies.off_line);
}

void SummaryTotals::Add(const SummaryTotals& other) {
  AddTotal(online, other.online);
  AddTotal(deleted, other.deleted);
  AddTotal(offline, other.offline);
}

std::string IsoText(const ClockReading& moment) {
  const int offset = moment.utc_offset_seconds;
  // The sign is printed apart from the digits, so the offset is made positive before it is split:
  // -12600 seconds become 210 minutes and print as -03:30. Odd seconds of the offset are dropped.
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", moment.year,
                moment.month, moment.day, moment.hour, moment.minute, moment.second,
                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

std::string RunSummaryJson(const RunSummary& summary) {
  // Without options the value is null, not an empty object.
  Json options = nullptr;
  if (!summary.options.empty()) {
    options = Json::object();
    for (const auto& [name, on] : summary.options) options[name] = on;
  }
  Json conferences = Json::array();
  for (const SummaryConference& c : summary.conferences) conferences.push_back(ConferenceJson(c));
  Json outputs = Json::array();
  for (const SummaryOutput& o : summary.outputs) {
    outputs.push_back(Json{{"dos_path", BoardText(o.dos_path)},
                           {"host_path", HostText(o.host_path)},
                           {"size", o.size}});
  }
  // Milliseconds are what the clock gives.
  const double seconds = std::round(summary.seconds * 1000.0) / 1000.0;
  const Json json{
      {"version", std::string(kVersionNumber)},
      {"started", IsoText(summary.started)},
      {"finished", IsoText(summary.finished)},
      {"seconds", seconds},
      {"exit_status", summary.exit_status},
      {"failure", Optional(summary.failure, &FailureJson)},
      {"configuration", BoardText(summary.configuration)},
      {"options", std::move(options)},
      {"conferences", std::move(conferences)},
      {"totals", TotalsJson(summary.totals)},
      {"outputs", std::move(outputs)},
  };
  return json.dump(2) + "\n";
}

}  // namespace trelk
