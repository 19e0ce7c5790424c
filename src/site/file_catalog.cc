#include "site/file_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "fsys/raw_file.h"
#include "site/site_page.h"
#include "site/task_pool.h"
#include "view/html_text.h"

namespace trelk {

namespace {

constexpr std::size_t kLetters = 27;  // "0-9" (and every other first character), A to Z
constexpr std::size_t kWordFiles = 36;

std::size_t LetterOf(std::string_view name) {
  const auto c = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  if (c >= 'a' && c <= 'z') return static_cast<std::size_t>(c - 'a' + 1);
  if (c >= 'A' && c <= 'Z') return static_cast<std::size_t>(c - 'A' + 1);
  return 0;
}

std::string LetterLabel(std::size_t k) {
  return k == 0 ? "0-9" : std::string(1, static_cast<char>('A' + k - 1));
}

std::string NamePageName(std::size_t k, int part) {
  std::string name =
      "names-" + (k == 0 ? std::string("0") : std::string(1, static_cast<char>('a' + k - 1)));
  if (part > 1) name += "-" + std::to_string(part);
  return name + ".html";
}

char WordFileChar(std::size_t k) {
  return k < 10 ? static_cast<char>('0' + k) : static_cast<char>('a' + k - 10);
}

std::size_t WordFileOf(char c) {
  return c <= '9' ? static_cast<std::size_t>(c - '0') : static_cast<std::size_t>(c - 'a' + 10);
}

// A text without tabs and line ends, for a work file's field.
void AppendField(std::string& out, std::string_view text) {
  for (char c : text) out += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
}

void AppendBase36(std::string& out, std::uint64_t n) {
  char digits[16];
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
    n /= 36;
  } while (n > 0);
  out.append(at, end);
}

// Each line of a work file (every line ends with a line feed), read in
// blocks.
void ForEachLine(Disk& disk, const std::string& path,
                 const std::function<void(std::string_view)>& take) {
  HostFileReader in(disk, path);
  std::string block(256 * 1024, '\0');
  std::string rest;
  for (;;) {
    const std::size_t got = in.Read(block.data(), block.size());
    if (got == 0) break;
    std::string_view data(block.data(), got);
    for (std::size_t end; (end = data.find('\n')) != std::string_view::npos;) {
      if (rest.empty()) {
        take(data.substr(0, end));
      } else {
        rest.append(data.substr(0, end));
        take(rest);
        rest.clear();
      }
      data.remove_prefix(end + 1);
    }
    rest.append(data);
  }
}

void WriteFile(Disk& disk, const std::string& path, std::string_view bytes) {
  HostFileWriter out(disk, path);
  out.Write(bytes);
  out.Close();
}

// Each byte as a word takes it: letters in lower case, digits, else a blank.
constexpr std::array<char, 256> MakeWordChars() {
  std::array<char, 256> chars{};
  for (int c = 0; c < 256; ++c) {
    chars[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                                             ? static_cast<char>(c)
                                         : c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32)
                                                                : ' ';
  }
  return chars;
}
constexpr std::array<char, 256> kWordChars = MakeWordChars();

}  // namespace

void FindSearchWords(std::string_view name, std::string_view description, std::string& lower,
                     std::vector<std::string_view>& words) {
  lower.resize(name.size() + description.size() + 2);
  words.clear();
  std::size_t n = 0;
  for (std::string_view text : {name, description}) {
    for (char c : text) lower[n++] = kWordChars[static_cast<unsigned char>(c)];
    lower[n++] = ' ';
  }
  const char* const data = lower.data();
  for (std::size_t at = 0; at < n;) {
    if (data[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (data[end] != ' ') ++end;
    const std::string_view word(data + at, end - at);
    at = end;
    if (word.size() < 2) continue;
    bool seen = false;
    for (std::string_view other : words) {
      if (other.size() == word.size() && std::memcmp(other.data(), word.data(), word.size()) == 0) {
        seen = true;
        break;
      }
    }
    if (!seen) words.push_back(word);
  }
}

std::vector<std::string> SearchWords(std::string_view name, std::string_view description) {
  std::string lower;
  std::vector<std::string_view> found;
  FindSearchWords(name, description, lower, found);
  return std::vector<std::string>(found.begin(), found.end());
}

FileCatalog::FileCatalog(Disk& disk, std::string folder, std::string site_title, bool new_files,
                         int parts)
    : disk_(disk),
      folder_(std::move(folder)),
      site_title_(std::move(site_title)),
      new_files_(new_files),
      parts_(static_cast<std::size_t>(std::max(parts, 1))) {
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    Part& part = parts_[p];
    const std::string suffix = "." + std::to_string(p);
    part.names.resize(kLetters);
    part.words.resize(kWordFiles);
    for (std::size_t k = 0; k < kWordFiles; ++k) {
      part.words[k].path = folder_ + "/.words-" + std::to_string(k) + suffix;
    }
    for (std::size_t k = 0; k < kLetters; ++k) {
      part.names[k].path = folder_ + "/.names-" + std::to_string(k) + suffix;
    }
    part.records.path = folder_ + "/.records" + suffix;
  }
}

FileCatalog::~FileCatalog() {
  if (!finished_) RemoveWork();
}

std::int64_t FileCatalog::files() const {
  std::int64_t files = 0;
  for (const Part& part : parts_) files += part.files;
  return files;
}

int FileCatalog::AddDirectory(const std::string& page, const std::string& label,
                              const std::string& conference) {
  directories_.push_back({page, label, conference});
  return static_cast<int>(directories_.size()) - 1;
}

void FileCatalog::Put(Work& work, std::string_view line) {
  // Many work files are written at once: each holds little.
  if (!work.out) work.out = std::make_unique<HostFileWriter>(disk_, work.path, 16 * 1024);
  work.out->Write(line);
}

void FileCatalog::Add(int part_number, const ShownFile& file, int directory,
                      const std::string& href) {
  Part& part = parts_[static_cast<std::size_t>(part_number)];
  const std::int64_t id = part.files++;  // within the part
  std::string& line = part.line;
  // names: NAME \t href
  line.clear();
  AppendField(line, file.name);
  line += '\t';
  line += href;
  line += '\n';
  Put(part.names[LetterOf(file.name)], line);

  FindSearchWords(file.name, file.description, part.lower, part.found);
  char number[24];
  const auto digits = std::to_chars(number, number + sizeof number, id).ptr;
  for (std::string_view word : part.found) {
    line.assign(word);
    line += '\t';
    line.append(number, digits);
    line += '\n';
    Put(part.words[WordFileOf(word[0])], line);
  }

  // [name, directory, part] (the part of the directory's page only after
  // the first)
  line = "[";
  AppendScriptString(line, file.name);
  line += "," + std::to_string(directory);
  const std::string& first = directories_[static_cast<std::size_t>(directory)].page;
  if (href != first) {
    // d1-3-2.html: part 2
    const std::size_t dash = href.rfind('-');
    line += "," + href.substr(dash + 1, href.size() - dash - 1 - 5);
  }
  line += "]\n";
  Put(part.records, line);
}

void FileCatalog::RemoveWork() {
  for (Part& part : parts_) {
    for (auto* works : {&part.names, &part.words}) {
      for (Work& work : *works) {
        if (!work.out) continue;
        work.out.reset();
        disk_.Remove(work.path);
      }
    }
    if (part.records.out) {
      part.records.out.reset();
      disk_.Remove(part.records.path);
    }
  }
}

void FileCatalog::WriteChunks() {
  std::unique_ptr<HostFileWriter> chunk;
  std::size_t id = 0;
  for (Part& part : parts_) {
    if (!part.records.out) continue;
    const std::string text = ReadWholeFile(disk_, part.records.path);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      if (id % kSearchChunk == 0) {
        if (chunk) {
          chunk->Write("\n]);\n");
          chunk->Close();
        }
        const std::string k = std::to_string(id / kSearchChunk);
        chunk = std::make_unique<HostFileWriter>(disk_, folder_ + "/search-f" + k + ".js");
        chunk->Write("trelkFiles(" + k + ",[\n");
      } else {
        chunk->Write(",\n");
      }
      chunk->Write(std::string_view(text).substr(at, end - at));
      ++id;
      at = end + 1;
    }
  }
  if (chunk) {
    chunk->Write("\n]);\n");
    chunk->Close();
  }
}

int FileCatalog::Finish(int threads) {
  for (Part& part : parts_) {
    for (auto* works : {&part.names, &part.words}) {
      for (Work& work : *works) {
        if (work.out) work.out->Close();
      }
    }
    if (part.records.out) part.records.out->Close();
  }
  // The directories, for the search: [page, label, conference], then the
  // chunks' size and the number of files.
  std::string dirs = "trelkDirs([\n";
  for (std::size_t i = 0; i < directories_.size(); ++i) {
    if (i > 0) dirs += ",\n";
    const Directory& d = directories_[i];
    dirs += "[";
    AppendScriptString(dirs, d.page.substr(0, d.page.size() - 5));
    dirs += ",";
    AppendScriptString(dirs, d.label);
    dirs += ",";
    AppendScriptString(dirs, d.conference);
    dirs += "]";
  }
  dirs += "\n],";
  dirs += std::to_string(kSearchChunk) + "," + std::to_string(files()) + ");\n";
  WriteFile(disk_, folder_ + "/search-dirs.js", dirs);

  // The ids of each part begin after those of the parts before.
  std::vector<std::int64_t> first_ids;
  std::int64_t next = 0;
  for (const Part& part : parts_) {
    first_ids.push_back(next);
    next += part.files;
  }
  // The tasks: the chunks, each letter's pages, each file of words.
  std::vector<std::vector<NamePage>> letters(kLetters);
  const std::size_t tasks = 1 + kLetters + kWordFiles;
  RunTasks(tasks, threads, [&](std::size_t task) {
    if (task == 0) {
      WriteChunks();
    } else if (task <= kLetters) {
      letters[task - 1] = WriteNamePages(task - 1);
    } else {
      WriteWordFile(task - 1 - kLetters, first_ids);
    }
  });

  // names.html: each letter's pages, with the names they run from and to.
  std::string html = SitePageHead(site_title_ + " · files from A to Z") +
                     SiteLinks(site_title_, new_files_) +
                     "<div class=\"names\">\n<h1>Files from A to Z</h1>\n<p class=\"letters\">";
  int pages = 0;
  for (std::size_t k = 0; k < kLetters; ++k) {
    if (letters[k].empty()) continue;
    html += "<a href=\"" + letters[k][0].name + "\">" + LetterLabel(k) + "</a> ";
  }
  html += "</p>\n<ul>\n";
  std::int64_t total = 0;
  for (std::size_t k = 0; k < kLetters; ++k) {
    for (const NamePage& page : letters[k]) {
      ++pages;
      total += static_cast<std::int64_t>(page.entries);
      html += "<li><a href=\"" + page.name + "\">" + LetterLabel(k);
      if (letters[k].size() > 1) {
        html += ": ";
        AppendHtmlEscaped(html, page.first);
        html += " to ";
        AppendHtmlEscaped(html, page.last);
      }
      html += "</a> (" + GroupedNumber(static_cast<std::int64_t>(page.entries)) +
              (page.entries == 1 ? " file)" : " files)") + "\n";
    }
  }
  html += "</ul>\n<p>" + GroupedNumber(total) + (total == 1 ? " file" : " files") +
          " in all.</p>\n</div>\n" + std::string(kSitePageEnd);
  WriteFile(disk_, folder_ + "/" + std::string(kNamesPage), html);
  RemoveWork();
  finished_ = true;
  return pages + 1;
}

std::vector<FileCatalog::NamePage> FileCatalog::WriteNamePages(std::size_t k) {
  std::vector<NamePage> pages;
  // The letter's names from every part, in order.
  std::string text;
  for (const Part& part : parts_) {
    if (part.names[k].out) text += ReadWholeFile(disk_, part.names[k].path);
  }
  if (text.empty()) return pages;
  // A name where it is in the text, its first eight characters in capitals
  // as one number: names sort ignoring case, on the number first.
  struct Entry {
    std::uint64_t key = 0;
    std::uint32_t at = 0;
    std::uint16_t name = 0, href = 0;
  };
  const auto upper = [](char c) {
    return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
  };
  std::vector<Entry> entries;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = std::string_view(text).substr(at, end - at);
    const std::size_t tab = line.find('\t');
    Entry entry;
    entry.at = static_cast<std::uint32_t>(at);
    entry.name = static_cast<std::uint16_t>(tab);
    entry.href = static_cast<std::uint16_t>(line.size() - tab - 1);
    for (std::size_t i = 0; i < 8; ++i) {
      entry.key = entry.key << 8 | (i < tab ? upper(line[i]) : 0u);
    }
    entries.push_back(entry);
    at = end + 1;
  }
  const auto name_of = [&text](const Entry& e) {
    return std::string_view(text).substr(e.at, e.name);
  };
  const auto href_of = [&text](const Entry& e) {
    return std::string_view(text).substr(e.at + e.name + 1u, e.href);
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.key != b.key) return a.key < b.key;
    const std::string_view x = name_of(a), y = name_of(b);
    for (std::size_t i = 8; i < x.size() && i < y.size(); ++i) {
      if (upper(x[i]) != upper(y[i])) return upper(x[i]) < upper(y[i]);
    }
    return x.size() < y.size();
  });
  std::unique_ptr<HostFileWriter> out;
  std::string html;
  const auto close = [&](const std::string& next) {
    html = "</ul>\n</div>\n";
    if (!next.empty()) {
      html += "<nav class=\"more\"><a href=\"" + next + "\" rel=\"next\">continued</a></nav>\n";
    }
    html += SiteLinks(site_title_, new_files_) + std::string(kSitePageEnd);
    out->Write(html);
    out->Close();
  };
  for (const Entry& sorted : entries) {
    const std::string_view name = name_of(sorted);
    if (!out || out->size() >= kNamesPartLimit) {
      NamePage page;
      const int number = static_cast<int>(pages.size()) + 1;
      page.name = NamePageName(k, number);
      if (out) close(page.name);
      out = std::make_unique<HostFileWriter>(disk_, folder_ + "/" + page.name);
      std::string heading = "Files " + LetterLabel(k);
      if (number > 1) heading += ", part " + std::to_string(number);
      html = SitePageHead(site_title_ + " · " + heading) + SiteLinks(site_title_, new_files_) +
             "<div class=\"names\">\n<h1>" + heading + "</h1>\n<ul class=\"names\">\n";
      out->Write(html);
      page.first = std::string(name);
      pages.push_back(std::move(page));
    }
    NamePage& page = pages.back();
    page.last = std::string(name);
    ++page.entries;
    html = "<li><a href=\"";
    html += href_of(sorted);
    html += "\">";
    AppendHtmlEscaped(html, name);
    html += "</a>\n";
    out->Write(html);
  }
  close("");
  return pages;
}

void FileCatalog::WriteWordFile(std::size_t k, const std::vector<std::int64_t>& first_ids) {
  // Each word's files from every part, in order (ids ascending), each as its
  // distance from the one before in base 36; the words in order. Memory
  // holds this character's words only.
  struct Posting {
    std::string steps;
    std::uint64_t last = 0;
  };
  std::unordered_map<std::string, Posting, WordHash, std::equal_to<>> postings;
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    if (!parts_[p].words[k].out) continue;
    const auto first = static_cast<std::uint64_t>(first_ids[p]);
    ForEachLine(disk_, parts_[p].words[k].path, [&](std::string_view line) {
      const std::size_t tab = line.find('\t');
      std::uint64_t id = 0;
      for (char c : line.substr(tab + 1)) id = id * 10 + static_cast<std::uint64_t>(c - '0');
      id += first;
      const std::string_view word = line.substr(0, tab);
      auto found = postings.find(word);
      if (found == postings.end()) found = postings.emplace(std::string(word), Posting{}).first;
      Posting& posting = found->second;
      if (!posting.steps.empty()) posting.steps += '.';
      AppendBase36(posting.steps, id - posting.last);
      posting.last = id;
    });
  }
  std::vector<const std::pair<const std::string, Posting>*> order;
  order.reserve(postings.size());
  for (const auto& entry : postings) order.push_back(&entry);
  std::sort(order.begin(), order.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  std::string js = "trelkWords(\"" + std::string(1, WordFileChar(k)) + "\",{";
  for (std::size_t i = 0; i < order.size(); ++i) {
    js += i == 0 ? "\n\"" : ",\n\"";
    js += order[i]->first;
    js += "\":\"";
    js += order[i]->second.steps;
    js += '"';
  }
  js += "\n});\n";
  WriteFile(disk_, folder_ + "/search-w" + std::string(1, WordFileChar(k)) + ".js", js);
}

}  // namespace trelk
