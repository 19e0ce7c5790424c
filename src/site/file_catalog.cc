#include "site/file_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "fsys/raw_file.h"
#include "report/html_text.h"
#include "site/site_page.h"
#include "site/task_pool.h"

namespace trelk {

namespace {

constexpr std::size_t kLetters = 27;  // "0-9" (and every other first character), A to Z
constexpr std::size_t kWordFiles = 36;

std::size_t LetterOf(std::string_view name) {
  const auto c = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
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

std::string Base36(std::uint64_t n) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string text;
  do {
    text += kDigits[n % 36];
    n /= 36;
  } while (n > 0);
  std::reverse(text.begin(), text.end());
  return text;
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

}  // namespace

std::vector<std::string> SearchWords(std::string_view name, std::string_view description) {
  std::vector<std::string> words;
  const auto take = [&words](std::string_view text) {
    std::string word;
    const auto end_word = [&] {
      if (word.size() >= 2 && std::find(words.begin(), words.end(), word) == words.end()) {
        words.push_back(word);
      }
      word.clear();
    };
    for (char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 128 && std::isalnum(u)) {
        word += static_cast<char>(std::tolower(u));
      } else {
        end_word();
      }
    }
    end_word();
  };
  take(name);
  take(description);
  return words;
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
    for (std::size_t k = 0; k < kLetters; ++k) {
      part.names[k].path = folder_ + "/.names-" + std::to_string(k) + suffix;
    }
    for (std::size_t k = 0; k < kWordFiles; ++k) {
      part.words[k].path = folder_ + "/.words-" + std::to_string(k) + suffix;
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

void FileCatalog::Add(int part_number, const ListedFile& file, int directory,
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

  const std::string number = std::to_string(id);
  for (const std::string& word : SearchWords(file.name, file.description)) {
    line = word;
    line += '\t';
    line += number;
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
  struct Entry {
    std::string key;  // the name in capitals: names sort ignoring case
    std::string_view name, href;
  };
  std::vector<Entry> entries;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = std::string_view(text).substr(at, end - at);
    const std::size_t tab = line.find('\t');
    Entry entry;
    entry.name = line.substr(0, tab);
    entry.href = line.substr(tab + 1);
    entry.key.reserve(entry.name.size());
    for (char c : entry.name) {
      entry.key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    entries.push_back(std::move(entry));
    at = end + 1;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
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
  for (const Entry& entry : entries) {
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
      page.first = std::string(entry.name);
      pages.push_back(std::move(page));
    }
    NamePage& page = pages.back();
    page.last = std::string(entry.name);
    ++page.entries;
    html = "<li><a href=\"";
    html += entry.href;
    html += "\">";
    AppendHtmlEscaped(html, entry.name);
    html += "</a>\n";
    out->Write(html);
  }
  close("");
  return pages;
}

void FileCatalog::WriteWordFile(std::size_t k, const std::vector<std::int64_t>& first_ids) {
  std::string js = "trelkWords(\"" + std::string(1, WordFileChar(k)) + "\",{";
  // Each word's ids as they came (ascending: the parts in order), each as
  // its distance from the one before in base 36; the words in order.
  struct Posting {
    std::string ids;
    std::uint64_t last = 0;
  };
  std::unordered_map<std::string, Posting> postings;
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    if (!parts_[p].words[k].out) continue;
    const auto first = static_cast<std::uint64_t>(first_ids[p]);
    ForEachLine(disk_, parts_[p].words[k].path, [&](std::string_view line) {
      const std::size_t tab = line.find('\t');
      std::uint64_t id = 0;
      for (char c : line.substr(tab + 1)) id = id * 10 + static_cast<std::uint64_t>(c - '0');
      id += first;
      Posting& posting = postings[std::string(line.substr(0, tab))];
      if (!posting.ids.empty()) posting.ids += '.';
      posting.ids += Base36(id - posting.last);
      posting.last = id;
    });
  }
  std::vector<const std::pair<const std::string, Posting>*> order;
  order.reserve(postings.size());
  for (const auto& entry : postings) order.push_back(&entry);
  std::sort(order.begin(), order.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  for (std::size_t i = 0; i < order.size(); ++i) {
    js += i == 0 ? "\n\"" : ",\n\"";
    js += order[i]->first;
    js += "\":\"";
    js += order[i]->second.ids;
    js += '"';
  }
  js += "\n});\n";
  WriteFile(disk_, folder_ + "/search-w" + std::string(1, WordFileChar(k)) + ".js", js);
}

}  // namespace trelk
