/*
 * Turns the findings of an audit into a report for people and a JSON record for programs. Both
 * walk the same directories and take their totals from CountAudit, so their figures agree. The
 * text passes over directories that match, while the record holds every one. Board names and paths
 * go through Utf8 on their way out; the folders are host paths and are written as they stand.
 */
#include "report/audit_report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "base/text_rules.h"

namespace trelk {

namespace {

using Json = nlohmann::json;

// Month, day, year. The remainders keep each part to two digits, so 1993 shows as 93 and the text
// fits the buffer.
std::string DateText(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", date.month % 100, date.day % 100,
                date.year % 100);
  return text;
}

std::string Bytes(std::int64_t size) {
  // PictureField fills its result out to the picture's width; Trim takes the blanks off so that
  // the number can stand inside a sentence.
  std::string text = std::string(Trim(PictureField(size, "###############,")));
  return text + (size == 1 ? " byte" : " bytes");
}

std::string Utf8(std::string_view text) { return Cp437ToUtf8Text(text); }

std::string DirectoryName(int number) {
  // These two numbers lie outside the count of ordinary directories, which starts at 1, and so get
  // names of their own.
  if (number == 1000) return "recent uploads";
  if (number == 1001) return "private uploads";
  return "directory " + std::to_string(number);
}

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Directories that match are counted too, so the totals tell how much was looked at and not only
// what was found.
AuditCounts CountAudit(const std::vector<AuditDirectory>& directories) {
  AuditCounts counts;
  for (const AuditDirectory& d : directories) {
    ++counts.directories;
    counts.files_listed += d.listed_files;
    counts.not_on_disk += static_cast<std::int64_t>(d.not_on_disk.size());
    counts.not_listed += static_cast<std::int64_t>(d.not_listed.size());
    counts.size_differs += static_cast<std::int64_t>(d.size_differs.size());
    counts.date_differs += static_cast<std::int64_t>(d.date_differs.size());
    counts.listed_elsewhere += static_cast<std::int64_t>(d.listed_elsewhere.size());
    // Counts the directory once, however many files it lists; the files themselves are not added
    // to not_on_disk here.
    if (d.kept_elsewhere) ++counts.kept_elsewhere;
  }
  return counts;
}

std::string AuditText(const std::vector<AuditDirectory>& directories) {
  std::string text;
  int conference_shown = 0;
  for (const AuditDirectory& d : directories) {
    // Matches() does not look at listing_missing, so a directory with that flag and no findings
    // has no line here; the JSON record carries the flag.
    if (d.Matches()) continue;
    // The heading comes when the number changes from the last one shown, so a conference's
    // directories must stand together: 1, 1, 3 gives two headings, but 1, 3, 1 would give three.
    // Because matching directories are skipped first, a conference without findings gets no
    // heading.
    if (d.conference_number != conference_shown) {
      text += "conference " + std::to_string(d.conference_number) + " (" + Utf8(d.conference_name) +
              ")\n";
      conference_shown = d.conference_number;
    }
    text += "  " + DirectoryName(d.number) + " " + Utf8(d.listing);
    if (!d.description.empty()) text += " (" + Utf8(d.description) + ")";
    text += "\n";
    // One line stands for the whole directory. The lists below are still written if they hold
    // anything.
    if (d.kept_elsewhere) {
      std::string folders;
      for (const std::string& folder : d.folders) {
        folders += (folders.empty() ? "" : ", ") + folder;
      }
      text += "    files kept elsewhere? " + folders + " holds none of its " +
              Plural(d.listed_files, "listed file", "listed files") +
              " (name the folder with --files-in)\n";
    }
    // The labels of all five kinds of finding are filled out to 21 characters, so that the file
    // names line up under each other.
    for (const std::string& name : d.not_on_disk) {
      text += "    listed, not on disk: " + Utf8(name) + "\n";
    }
    for (const std::string& name : d.not_listed) {
      text += "    on disk, not listed: " + Utf8(name) + "\n";
    }
    for (const AuditDifference& f : d.size_differs) {
      text += "    size differs:        " + Utf8(f.name) + " listed " + Bytes(f.listed_size) +
              ", on disk " + Bytes(f.disk_size) + "\n";
    }
    for (const AuditDifference& f : d.date_differs) {
      text += "    date differs:        " + Utf8(f.name) + " listed " + DateText(f.listed_date) +
              ", on disk " + DateText(f.disk_date) + "\n";
    }
    for (const AuditDuplicate& f : d.listed_elsewhere) {
      text += "    also listed:         " + Utf8(f.name) + " (" + Bytes(f.size) +
              ") in conference " + std::to_string(f.conference_number) + " " +
              DirectoryName(f.directory_number) + " " + Utf8(f.listing) + "\n";
    }
  }
  // Counted from the full list, not from the directories shown above. An empty list still gives
  // the closing line, with zeros.
  const AuditCounts c = CountAudit(directories);
  text += "audit: " + Plural(c.directories, "directory", "directories") + ", " +
          Plural(c.files_listed, "file listed", "files listed") + "; " +
          std::to_string(c.not_on_disk) + " not on disk, " + std::to_string(c.not_listed) +
          " not listed, " + std::to_string(c.size_differs) + " with another size, " +
          std::to_string(c.date_differs) + " with another date, " +
          std::to_string(c.listed_elsewhere) + " listed in another directory too";
  // Named only when there is such a directory; the other counts are written even at zero.
  if (c.kept_elsewhere > 0) {
    text += ", " + Plural(c.kept_elsewhere, "directory", "directories") + " kept elsewhere?";
  }
  text += "\n";
  return text;
}

std::string AuditRecordJson(const std::vector<AuditDirectory>& directories, int exit_status) {
  Json list = Json::array();
  for (const AuditDirectory& d : directories) {
    // This Json type keeps an object's keys sorted by name, so the order of the assignments does
    // not show in the output.
    Json entry;
    entry["conference"] = d.conference_number;
    entry["conference_name"] = Utf8(d.conference_name);
    entry["number"] = d.number;
    entry["description"] = Utf8(d.description);
    entry["listing"] = Utf8(d.listing);
    entry["folders"] = d.folders;
    entry["listed_files"] = d.listed_files;
    entry["listing_missing"] = d.listing_missing;
    entry["kept_elsewhere"] = d.kept_elsewhere;
    // Each list starts as an array, so that one without findings is written as [] and not as null.
    Json missing = Json::array(), unlisted = Json::array();
    for (const std::string& name : d.not_on_disk) missing.push_back(Utf8(name));
    for (const std::string& name : d.not_listed) unlisted.push_back(Utf8(name));
    entry["not_on_disk"] = missing;
    entry["not_listed"] = unlisted;
    Json sizes = Json::array(), dates = Json::array(), elsewhere = Json::array();
    for (const AuditDifference& f : d.size_differs) {
      // A braced list of pairs that each begin with a string becomes an object, so this adds one
      // object to the array.
      sizes.push_back(
          {{"name", Utf8(f.name)}, {"listed", f.listed_size}, {"on_disk", f.disk_size}});
    }
    for (const AuditDifference& f : d.date_differs) {
      // The record uses IsoDateText, not DateText, whose two-digit year drops the century.
      dates.push_back({{"name", Utf8(f.name)},
                       {"listed", IsoDateText(f.listed_date)},
                       {"on_disk", IsoDateText(f.disk_date)}});
    }
    for (const AuditDuplicate& f : d.listed_elsewhere) {
      elsewhere.push_back({{"name", Utf8(f.name)},
                           {"size", f.size},
                           {"conference", f.conference_number},
                           {"number", f.directory_number},
                           {"listing", Utf8(f.listing)}});
    }
    entry["size_differs"] = sizes;
    entry["date_differs"] = dates;
    entry["listed_elsewhere"] = elsewhere;
    list.push_back(std::move(entry));
  }
  const AuditCounts c = CountAudit(directories);
  Json record;
  record["exit_status"] = exit_status;
  record["audit"] = {{"directories", c.directories},
                     {"files_listed", c.files_listed},
                     {"not_on_disk", c.not_on_disk},
                     {"not_listed", c.not_listed},
                     {"size_differs", c.size_differs},
                     {"date_differs", c.date_differs},
                     {"listed_elsewhere", c.listed_elsewhere},
                     {"kept_elsewhere", c.kept_elsewhere},
                     {"entries", list}};
  // Folder names come from the host and need not be valid UTF-8. With the replace handler a bad
  // byte becomes the replacement character; the default handler would throw and the record would
  // be lost.
  return record.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace trelk
