#include "report/run_record.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <vector>

#include "base/cp437.h"
#include "base/version.h"

namespace trelk {

namespace {

using Json = nlohmann::json;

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
    if (i + more >= text.size()) return false;
    for (std::size_t k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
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
std::string HostText(const std::string& text) {
  if (IsUtf8(text)) return text;
  return Cp437ToUtf8Text(text);
}

// JSON text laid out as nlohmann's dump(2) lays out a document: each member
// and element on a line of its own, indented by two a level, "key": value,
// empty objects and arrays as {} and []. The strings' escaping is the
// library's.
class JsonWriter {
 public:
  explicit JsonWriter(RunRecordText& out) : out_(out) {}
  // Inside an element of the document's array (at depth 2): items tells
  // whether the array holds an element before.
  JsonWriter(RunRecordText& out, bool items) : out_(out), open_{true, items} {}

  // Elements of the open array were written by another writer.
  void ItemsWritten() { open_.back() = true; }
  // The value of the member whose key was given: a listing's host path that
  // out looks up later.
  void LaterHostOf(const std::string& listing) {
    BeforeValue();
    out_.LaterHostOf(listing);
  }

  void BeginObject() { Open("{"); }
  void EndObject() { Close("}"); }
  void BeginArray() { Open("["); }
  void EndArray() { Close("]"); }
  // The next member's key, one of the schema's (letters, digits and
  // underscores, which need no escaping); its value follows.
  void Key(std::string_view key) {
    NextItem();
    out_.Write("\"");
    out_.Write(key);
    out_.Write("\": ");
    after_key_ = true;
  }
  // Any other key.
  void EscapedKey(const std::string& key) {
    NextItem();
    out_.Write(Json(key).dump());
    out_.Write(": ");
    after_key_ = true;
  }

  void Null() { Scalar("null"); }
  void Bool(bool value) { Scalar(value ? "true" : "false"); }
  void Int(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Scalar(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void Double(double value) { Scalar(Json(value).dump()); }
  // text: UTF-8.
  void String(std::string text) {
    if (IsPlain(text)) {
      PlainString(text);
    } else {
      Scalar(Json(std::move(text)).dump());
    }
  }
  void BoardString(const std::string& text) {
    if (IsPlain(text)) {
      PlainString(text);
    } else {
      String(Cp437ToUtf8Text(text));
    }
  }
  void HostString(const std::string& text) {
    if (IsPlain(text)) {
      PlainString(text);
    } else {
      String(HostText(text));
    }
  }

  template <typename T>
  void Member(std::string_view key, const T& value) {
    Key(key);
    Value(value);
  }
  template <typename T>
  void Value(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      Bool(value);
    } else {
      Int(value);
    }
  }

 private:
  // Before a member's key or an array's element: the comma after the one
  // before, the line end and the indent.
  void NextItem() {
    if (open_.empty()) return;
    out_.Write(open_.back() ? ",\n" : "\n");
    open_.back() = true;
    Indent(open_.size());
  }
  void BeforeValue() {
    if (after_key_) {
      after_key_ = false;
    } else {
      NextItem();
    }
  }
  void Indent(std::size_t levels) {
    static constexpr std::string_view kBlanks = "                                ";
    std::size_t blanks = 2 * levels;
    for (; blanks > kBlanks.size(); blanks -= kBlanks.size()) out_.Write(kBlanks);
    out_.Write(kBlanks.substr(0, blanks));
  }
  // Text that reads the same in code page 437 and UTF-8 and that the
  // library would give back as it is, between quotes: printable ASCII
  // without quotes or backslashes. Most names and host paths are.
  static bool IsPlain(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) {
      const auto c = static_cast<unsigned char>(ch);
      return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
  }
  void PlainString(std::string_view text) {
    BeforeValue();
    out_.Write("\"");
    out_.Write(text);
    out_.Write("\"");
  }
  void Scalar(std::string_view text) {
    BeforeValue();
    out_.Write(text);
  }
  void Open(std::string_view bracket) {
    BeforeValue();
    out_.Write(bracket);
    open_.push_back(false);
  }
  void Close(std::string_view bracket) {
    const bool had_items = open_.back();
    open_.pop_back();
    if (had_items) {
      out_.Write("\n");
      Indent(open_.size());
    }
    out_.Write(bracket);
  }

  RunRecordText& out_;
  std::vector<bool> open_;  // per open object or array: whether it holds an item yet
  bool after_key_ = false;
};

void WriteFigures(JsonWriter& json, const RunRecordFigures& figures) {
  json.BeginObject();
  json.Member("files", figures.files);
  json.Member("bytes", figures.bytes);
  json.EndObject();
}

void WriteTotal(JsonWriter& json, const RunRecordTotal& total) {
  json.BeginObject();
  json.Member("files", total.files);
  json.Member("bytes", total.bytes);
  json.Member("kilobytes", total.kilobytes);
  json.EndObject();
}

void WriteTotals(JsonWriter& json, const RunRecordTotals& totals) {
  json.BeginObject();
  json.Key("online");
  WriteTotal(json, totals.online);
  json.Key("deleted");
  WriteTotal(json, totals.deleted);
  json.Key("offline");
  WriteTotal(json, totals.offline);
  json.EndObject();
}

// later: a listing the run did not open has its host path looked up later.
void WriteDirectory(JsonWriter& json, const RunRecordDirectory& d, bool later) {
  json.BeginObject();
  json.Member("number", std::int64_t{d.number});
  json.Key("description");
  json.BoardString(d.description);
  json.Key("listing");
  json.BoardString(d.listing);
  json.Key("listing_host");
  if (later && !d.listing_opened) {
    json.LaterHostOf(d.listing);
  } else if (d.listing_host) {
    json.HostString(*d.listing_host);
  } else {
    json.Null();
  }
  json.Key("header");
  json.BoardString(d.header);
  json.Key("state");
  json.String(d.state);
  json.Member("rewritten", d.rewritten);
  json.Key("backup");
  if (d.backup) {
    json.BoardString(*d.backup);
  } else {
    json.Null();
  }
  json.Key("online");
  WriteFigures(json, d.online);
  json.Key("deleted");
  WriteFigures(json, d.deleted);
  json.Key("offline");
  WriteFigures(json, d.offline);
  json.Member("lines_copied", d.lines_copied);
  json.Key("first_page");
  if (d.first_page) {
    json.Int(*d.first_page);
  } else {
    json.Null();
  }
  for (const auto& [key, value] : d.more) {
    json.EscapedKey(key);
    json.Int(value);
  }
  json.EndObject();
}

void WriteConference(JsonWriter& json, const RunRecordConference& c, bool later = false) {
  json.BeginObject();
  json.Member("number", std::int64_t{c.number});
  json.Key("name");
  json.BoardString(c.name);
  json.Key("flag");
  json.BoardString(std::string(1, c.flag));
  json.Key("directories");
  json.BeginArray();
  for (const RunRecordDirectory& d : c.directories) WriteDirectory(json, d, later);
  json.EndArray();
  json.Key("totals");
  WriteTotals(json, c.totals);
  json.EndObject();
}

void WriteFailure(JsonWriter& json, const RunRecordFailure& f) {
  json.BeginObject();
  json.Member("code", std::int64_t{f.code});
  json.Key("message");
  json.HostString(f.message);
  json.Key("dos_path");
  json.BoardString(f.dos_path);
  json.Key("host_path");
  json.HostString(f.host_path);
  json.EndObject();
}

void WriteUser(JsonWriter& json, const RunRecordUser& user) {
  json.BeginObject();
  json.Key("name");
  json.HostString(user.name);
  json.Member("uid", std::int64_t{user.uid});
  json.Member("switched", user.switched);
  json.EndObject();
}

void WriteOutput(JsonWriter& json, const RunRecordOutput& o) {
  json.BeginObject();
  json.Key("dos_path");
  json.BoardString(o.dos_path);
  json.Key("host_path");
  json.HostString(o.host_path);
  json.Member("size", o.size);
  json.EndObject();
}

// Gathers the text.
class WholeText final : public RunRecordText {
 public:
  void Write(std::string_view piece) override { text.append(piece); }
  std::string text;
};

void AddTotal(RunRecordTotal& total, const TallyEntry& entry) {
  total.files += static_cast<std::int64_t>(std::llround(entry.file_count));
  total.bytes += entry.byte_sum;
  std::int64_t kilobytes = entry.byte_sum / 1024;
  if (entry.byte_sum % 1024 < 0) --kilobytes;
  total.kilobytes += kilobytes;
}

void AddTotal(RunRecordTotal& total, const RunRecordTotal& other) {
  total.files += other.files;
  total.bytes += other.bytes;
  total.kilobytes += other.kilobytes;
}

}  // namespace

void RunRecordTotals::Add(const Tallies& tallies) {
  AddTotal(online, tallies.online);
  AddTotal(deleted, tallies.deleted);
  AddTotal(offline, tallies.off_line);
}

void RunRecordTotals::Add(const RunRecordTotals& other) {
  AddTotal(online, other.online);
  AddTotal(deleted, other.deleted);
  AddTotal(offline, other.offline);
}

std::string IsoText(const ClockReading& moment) {
  const int offset = moment.utc_offset_seconds;
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", moment.year,
                moment.month, moment.day, moment.hour, moment.minute, moment.second,
                offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

void WriteRunRecordJson(const RunRecord& summary, RunRecordText& out) {
  JsonWriter json(out);
  json.BeginObject();
  json.Member("schema", std::int64_t{kRunRecordSchema});
  json.Key("version");
  json.String(std::string(kVersionNumber));
  json.Key("started");
  json.String(IsoText(summary.started));
  json.Key("finished");
  json.String(IsoText(summary.finished));
  // Milliseconds are what the clock gives.
  json.Key("seconds");
  json.Double(std::round(summary.seconds * 1000.0) / 1000.0);
  json.Member("exit_status", std::int64_t{summary.exit_status});
  json.Key("failure");
  if (summary.failure) {
    WriteFailure(json, *summary.failure);
  } else {
    json.Null();
  }
  json.Key("configuration");
  json.BoardString(summary.configuration);
  json.Key("options");
  if (summary.options.empty()) {
    json.Null();
  } else {
    json.BeginObject();
    for (const auto& [name, on] : summary.options) {
      json.EscapedKey(name);
      json.Bool(on);
    }
    json.EndObject();
  }
  if (summary.user) {
    json.Key("user");
    WriteUser(json, *summary.user);
  }
  json.Key("conferences");
  json.BeginArray();
  if (summary.store != nullptr && summary.store->WriteConferences(out)) json.ItemsWritten();
  for (const RunRecordConference& c : summary.conferences) WriteConference(json, c);
  json.EndArray();
  json.Key("totals");
  WriteTotals(json, summary.totals);
  for (const RunRecordSection& section : summary.more) {
    json.EscapedKey(section.key);
    json.BeginObject();
    for (const auto& [key, value] : section.figures) {
      json.EscapedKey(key);
      json.Int(value);
    }
    json.EndObject();
  }
  json.Key("outputs");
  json.BeginArray();
  if (summary.store != nullptr && summary.store->WriteOutputs(out)) json.ItemsWritten();
  for (const RunRecordOutput& o : summary.outputs) WriteOutput(json, o);
  json.EndArray();
  json.EndObject();
  out.Write("\n");
}

std::string RunRecordJson(const RunRecord& summary) {
  WholeText text;
  WriteRunRecordJson(summary, text);
  return std::move(text.text);
}

void WriteRunRecordConference(const RunRecordConference& conference, bool first,
                              RunRecordText& out) {
  JsonWriter json(out, !first);
  WriteConference(json, conference, true);
}

void WriteRunRecordOutput(const RunRecordOutput& output, bool first, RunRecordText& out) {
  JsonWriter json(out, !first);
  WriteOutput(json, output);
}

std::string RunRecordHostValue(const std::optional<std::string>& host_path) {
  WholeText text;
  JsonWriter json(text);
  if (host_path) {
    json.HostString(*host_path);
  } else {
    json.Null();
  }
  return std::move(text.text);
}

}  // namespace trelk
