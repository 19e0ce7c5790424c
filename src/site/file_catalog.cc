#include "site/file_catalog.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <unordered_map>

#include "fsys/raw_file.h"
#include "report/html_text.h"
#include "site/site_page.h"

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

// The fields of a work file's line (tab-separated).
std::vector<std::string_view> Fields(std::string_view line, std::size_t count) {
  std::vector<std::string_view> fields;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
  }
  fields.push_back(line);
  return fields;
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

FileCatalog::FileCatalog(Disk& disk, std::string folder, std::string site_title, bool new_files)
    : disk_(disk),
      folder_(std::move(folder)),
      site_title_(std::move(site_title)),
      new_files_(new_files),
      names_(kLetters),
      words_(kWordFiles) {
  for (std::size_t k = 0; k < kLetters; ++k)
    names_[k].path = folder_ + "/.names-" + std::to_string(k);
  for (std::size_t k = 0; k < kWordFiles; ++k)
    words_[k].path = folder_ + "/.words-" + std::to_string(k);
}

FileCatalog::~FileCatalog() {
  if (finished_) return;
  chunk_.reset();
  for (auto* works : {&names_, &words_}) {
    for (Work& work : *works) {
      if (!work.out) continue;
      work.out.reset();
      disk_.Remove(work.path);
    }
  }
}

int FileCatalog::AddDirectory(const std::string& page, const std::string& label,
                              const std::string& conference) {
  directories_.push_back({page, label, conference});
  return static_cast<int>(directories_.size()) - 1;
}

void FileCatalog::Put(std::vector<Work>& works, std::size_t k, std::string_view prefix,
                      std::string_view line) {
  Work& work = works[k];
  if (!work.out) work.out = std::make_unique<HostFileWriter>(disk_, work.path);
  work.out->Write(prefix);
  work.out->Write(line);
}

void FileCatalog::Add(const ListedFile& file, int directory, const std::string& href) {
  const std::int64_t id = files_++;
  // names: NAME \t directory \t href
  line_.clear();
  AppendField(line_, file.name);
  line_ += '\t';
  line_ += std::to_string(directory);
  line_ += '\t';
  line_ += href;
  line_ += '\n';
  Put(names_, LetterOf(file.name), {}, line_);

  const std::string number = std::to_string(id);
  for (const std::string& word : SearchWords(file.name, file.description)) {
    line_ = word;
    line_ += '\t';
    line_ += number;
    line_ += '\n';
    Put(words_, WordFileOf(word[0]), {}, line_);
  }

  const std::size_t chunk = static_cast<std::size_t>(id) / kSearchChunk;
  if (static_cast<std::size_t>(id) % kSearchChunk == 0) {
    if (chunk_) EndChunk();
    chunk_ = std::make_unique<HostFileWriter>(
        disk_, folder_ + "/search-f" + std::to_string(chunk) + ".js");
    chunk_->Write("trelkFiles(" + std::to_string(chunk) + ",[\n");
  } else {
    chunk_->Write(",\n");
  }
  // [name, directory, part] (the part only after the first)
  line_ = "[";
  AppendScriptString(line_, file.name);
  line_ += "," + std::to_string(directory);
  const std::string& first = directories_[static_cast<std::size_t>(directory)].page;
  if (href != first) {
    // d1-3-2.html: part 2
    const std::size_t dash = href.rfind('-');
    line_ += "," + href.substr(dash + 1, href.size() - dash - 1 - 5);
  }
  line_ += "]";
  chunk_->Write(line_);
}

void FileCatalog::EndChunk() {
  chunk_->Write("\n]);\n");
  chunk_->Close();
  chunk_.reset();
}

int FileCatalog::Finish() {
  if (chunk_) EndChunk();
  for (auto* works : {&names_, &words_}) {
    for (Work& work : *works) {
      if (work.out) work.out->Close();
    }
  }
  // The directories, for the search: [page, label, conference].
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
  dirs += std::to_string(kSearchChunk) + "," + std::to_string(files_) + ");\n";
  WriteFile(disk_, folder_ + "/search-dirs.js", dirs);
  const int pages = WriteNamePages();
  WriteWordFiles();
  RemoveWork();
  finished_ = true;
  return pages;
}

void FileCatalog::RemoveWork() {
  for (auto* works : {&names_, &words_}) {
    for (Work& work : *works) {
      if (!work.out) continue;
      work.out.reset();
      disk_.Remove(work.path);
    }
  }
}

int FileCatalog::WriteNamePages() {
  struct Page {
    std::string name, first, last;
    std::size_t entries = 0;
  };
  std::vector<std::vector<Page>> letters(kLetters);
  int pages = 0;
  for (std::size_t k = 0; k < kLetters; ++k) {
    if (!names_[k].out) continue;
    const std::string text = ReadWholeFile(disk_, names_[k].path);
    struct Entry {
      std::string key;  // the name in capitals: names sort ignoring case
      std::array<std::string_view, 3> fields;
    };
    std::vector<Entry> entries;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      const std::vector<std::string_view> fields =
          Fields(std::string_view(text).substr(at, end - at), 3);
      Entry entry;
      entry.key.reserve(fields[0].size());
      for (char c : fields[0])
        entry.key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      entry.fields = {fields[0], fields[1], fields[2]};
      entries.push_back(std::move(entry));
      at = end + 1;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::unique_ptr<HostFileWriter> out;
    std::string html;
    const auto close = [&](const std::string& next) {
      html = "</ul>\n";
      if (!next.empty())
        html += "<nav class=\"more\"><a href=\"" + next + "\" rel=\"next\">continued</a></nav>\n";
      html += SiteLinks(site_title_, new_files_) + std::string(kSitePageEnd);
      out->Write(html);
      out->Close();
    };
    for (const Entry& sorted : entries) {
      const auto& entry = sorted.fields;
      if (!out || out->size() >= kNamesPartLimit) {
        Page page;
        page.name = NamePageName(k, static_cast<int>(letters[k].size()) + 1);
        if (out) close(page.name);
        out = std::make_unique<HostFileWriter>(disk_, folder_ + "/" + page.name);
        ++pages;
        std::string title = site_title_ + " · files " + LetterLabel(k);
        if (!letters[k].empty()) title += ", part " + std::to_string(letters[k].size() + 1);
        html = SitePageHead(title) + SiteLinks(site_title_, new_files_) +
               "<div class=\"names\">\n<h1>";
        html += "Files " + LetterLabel(k);
        if (!letters[k].empty()) html += ", part " + std::to_string(letters[k].size() + 1);
        html += "</h1>\n<ul class=\"names\">\n";
        out->Write(html);
        page.first = std::string(entry[0]);
        letters[k].push_back(std::move(page));
      }
      Page& page = letters[k].back();
      page.last = std::string(entry[0]);
      ++page.entries;
      html = "<li><a href=\"";
      html += entry[2];
      html += "\">";
      AppendHtmlEscaped(html, entry[0]);
      html += "</a>\n";
      out->Write(html);
    }
    if (out) {
      html = "</ul>\n</div>\n";
      out->Write(html);
      html.clear();
      close("");
    }
  }

  // names.html: each letter's pages, with the names they run from and to.
  std::string html = SitePageHead(site_title_ + " · files from A to Z") +
                     SiteLinks(site_title_, new_files_) +
                     "<div class=\"names\">\n<h1>Files from A to Z</h1>\n<p class=\"letters\">";
  for (std::size_t k = 0; k < kLetters; ++k) {
    if (letters[k].empty()) continue;
    html += "<a href=\"" + letters[k][0].name + "\">" + LetterLabel(k) + "</a> ";
  }
  html += "</p>\n<ul>\n";
  std::int64_t total = 0;
  for (std::size_t k = 0; k < kLetters; ++k) {
    for (const Page& page : letters[k]) {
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
  return pages + 1;
}

void FileCatalog::WriteWordFiles() {
  for (std::size_t k = 0; k < kWordFiles; ++k) {
    std::string js = "trelkWords(\"" + std::string(1, WordFileChar(k)) + "\",{";
    if (words_[k].out) {
      const std::string text = ReadWholeFile(disk_, words_[k].path);
      // Each word's ids as they came (ascending), each as its distance from
      // the one before in base 36; the words in order.
      struct Posting {
        std::string ids;
        std::uint32_t last = 0;
      };
      std::unordered_map<std::string_view, Posting> postings;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string_view line = std::string_view(text).substr(at, end - at);
        const std::size_t tab = line.find('\t');
        std::uint32_t id = 0;
        for (char c : line.substr(tab + 1)) id = id * 10 + static_cast<std::uint32_t>(c - '0');
        Posting& posting = postings[line.substr(0, tab)];
        if (!posting.ids.empty()) posting.ids += '.';
        posting.ids += Base36(id - posting.last);
        posting.last = id;
        at = end + 1;
      }
      std::vector<std::string_view> order;
      order.reserve(postings.size());
      for (const auto& [word, posting] : postings) order.push_back(word);
      std::sort(order.begin(), order.end());
      for (std::size_t i = 0; i < order.size(); ++i) {
        js += i == 0 ? "\n\"" : ",\n\"";
        js += order[i];
        js += "\":\"";
        js += postings[order[i]].ids;
        js += '"';
      }
    }
    js += "\n});\n";
    WriteFile(disk_, folder_ + "/search-w" + std::string(1, WordFileChar(k)) + ".js", js);
  }
}

}  // namespace trelk
