/*
 * Shows the changes a dry run has planned, as lines of text with a count for each kind, or as a
 * "changes" list added to an existing JSON record. Both take the same PlannedChange list in the
 * order given and turn board paths into UTF-8.
 */
#include "report/dry_run_report.h"

#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "base/text_rules.h"

namespace trelk {

namespace {

std::string Bytes(std::int64_t size) {
  return std::string(Trim(PictureField(size, "###############,")));
}

}  // namespace

std::string DryRunText(const std::vector<PlannedChange>& changes) {
  std::string text;
  int create = 0, rewrite = 0, replace = 0, dates = 0, remove = 0;
  for (const PlannedChange& c : changes) {
    std::string verb = c.verb;
    // Filled out to 7 characters, the length of "rewrite" and "replace", so that the paths line
    // up; a longer verb is not cut. The tests below use c.verb, which has no filling.
    verb.resize(std::max<std::size_t>(verb.size(), 7), ' ');
    text += verb + "  " + Cp437ToUtf8Text(c.dos_path);
    // A verb that is none of these five still gets its line but is in no count.
    if (c.verb == "create") {
      ++create;
    } else if (c.verb == "rewrite") {
      ++rewrite;
      text +=
          c.heading_dropped > 0 ? "  include line in place of its heading" : "  include line added";
      if (!c.backup.empty()) text += ", backup " + Cp437ToUtf8Text(c.backup);
    } else if (c.verb == "replace") {
      ++replace;
      text += "  " + Bytes(c.old_size) + " -> " + Bytes(c.new_size) + " bytes";
      if (!c.backup.empty()) text += ", backup " + Cp437ToUtf8Text(c.backup);
    } else if (c.verb == "dates") {
      ++dates;
      text += "  only its date and time lines change";
    } else if (c.verb == "delete") {
      ++remove;
      if (!c.backups_kept) text += "  (backups not kept)";
    }
    text += "\n";
  }
  text += "dry run: " + std::to_string(create) + " to create, " + std::to_string(rewrite) +
          " to rewrite, " + std::to_string(replace) + " to replace, " + std::to_string(dates) +
          " with new dates, " + std::to_string(remove) + " to delete; nothing was written\n";
  return text;
}

std::string WithChanges(std::string_view record_json, const std::vector<PlannedChange>& changes) {
  // ordered_json keeps the record's keys in the order they were written. The last argument turns
  // exceptions off, so text that does not parse comes back as a discarded value.
  nlohmann::ordered_json record =
      nlohmann::ordered_json::parse(record_json.begin(), record_json.end(), nullptr, false);
  // A record that cannot take a new key is handed back as it came, without the changes.
  if (record.is_discarded() || !record.is_object()) return std::string(record_json);
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const PlannedChange& c : changes) {
    nlohmann::ordered_json entry;
    entry["change"] = c.verb;
    entry["path"] = Cp437ToUtf8Text(c.dos_path);
    entry["host_path"] = c.host_path;
    entry["old_size"] = c.old_size;
    entry["new_size"] = c.new_size;
    if (!c.backup.empty()) entry["backup"] = Cp437ToUtf8Text(c.backup);
    list.push_back(std::move(entry));
  }
  // A new key goes last; a "changes" key already there has its value replaced. Without changes the
  // list is [].
  record["changes"] = std::move(list);
  // host_path is written unconverted, so bytes that are not UTF-8 are replaced here instead of
  // making dump throw.
  return record.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace trelk
