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
  // (appended whole, then mended in place: most fields hold none of them)
  const std::size_t from = out.size();
  out.append(text);
  char* const data = out.data();
  for (std::size_t i = from; i < out.size(); ++i) {
    const char c = data[i];
    data[i] = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
}

// Each line of a work file (every line ends with a line feed), read in
// blocks, until take returns false.
void ForEachLine(Disk& disk, const std::string& path,
                 const std::function<bool(std::string_view)>& take) {
  HostFileReader in(disk, path);
  std::string block(256 * 1024, '\0');
  std::string rest;
  for (;;) {
    const std::size_t got = in.Read(block.data(), block.size());
    if (got == 0) break;
    std::string_view data(block.data(), got);
    for (std::size_t end; (end = data.find('\n')) != std::string_view::npos;) {
      if (rest.empty()) {
        if (!take(data.substr(0, end))) return;
      } else {
        rest.append(data.substr(0, end));
        if (!take(rest)) return;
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

// A word's hash: eight bytes at a time, each mixed in by a multiplication,
// the whole then stirred (after splitmix64), so that both halves of the
// hash spread.
std::uint64_t WordHash(const char* text, std::size_t size) {
  constexpr std::uint64_t kMix = 0xBF58476D1CE4E5B9ULL;
  std::uint64_t hash = size * 0x9E3779B97F4A7C15ULL;
  for (;;) {
    std::uint64_t bytes = 0;
    if (size >= 8) {
      std::memcpy(&bytes, text, 8);  // (the bytes' order does not matter: it is a hash)
    } else {
      for (std::size_t i = 0; i < size; ++i) {
        bytes |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
      }
    }
    hash = (hash ^ bytes) * kMix;
    hash ^= hash >> 31;
    if (size <= 8) break;
    text += 8;
    size -= 8;
  }
  hash ^= hash >> 29;
  hash *= 0x94D049BB133111EBULL;
  return hash ^ (hash >> 32);
}

// Each byte in capitals (ASCII letters only, as names sort).
constexpr std::array<unsigned char, 256> MakeCapitals() {
  std::array<unsigned char, 256> capitals{};
  for (int c = 0; c < 256; ++c) {
    capitals[static_cast<std::size_t>(c)] =
        static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  return capitals;
}
constexpr std::array<unsigned char, 256> kCapitals = MakeCapitals();

unsigned char Capital(char c) { return kCapitals[static_cast<unsigned char>(c)]; }

}  // namespace

namespace {

// Hands each word of a file (of two characters or more, a word found twice
// each time) to take(text, hash): its letters go to lower, in one pass.
template <typename Take>
void ScanSearchWords(std::string_view name, std::string_view description, std::string& lower,
                     Take&& take) {
  lower.resize(name.size() + description.size());
  char* const out = lower.data();
  std::size_t n = 0;
  for (std::string_view text : {name, description}) {
    std::size_t begin = n;
    for (const char byte : text) {
      const char c = kWordChars[static_cast<unsigned char>(byte)];
      if (c != ' ') {
        out[n++] = c;
        continue;
      }
      if (n - begin >= 2)
        take(std::string_view(out + begin, n - begin), WordHash(out + begin, n - begin));
      begin = n;
    }
    if (n - begin >= 2)
      take(std::string_view(out + begin, n - begin), WordHash(out + begin, n - begin));
  }
}

}  // namespace

void FindSearchWords(std::string_view name, std::string_view description, std::string& lower,
                     std::vector<FoundWord>& words) {
  words.clear();
  ScanSearchWords(name, description, lower, [&](std::string_view word, std::uint64_t hash) {
    for (const FoundWord& other : words) {
      if (other.hash == hash && other.text == word) return;
    }
    words.push_back(FoundWord{word, hash});
  });
}

std::vector<std::string> SearchWords(std::string_view name, std::string_view description) {
  std::string lower;
  std::vector<FoundWord> found;
  FindSearchWords(name, description, lower, found);
  std::vector<std::string> words;
  for (const FoundWord& word : found) words.emplace_back(word.text);
  return words;
}

void AppendIdGap(std::string& out, std::uint64_t gap) {
  char digits[16];
  char* const end = digits + sizeof digits;
  char* at = end;
  *--at = kGapDigits[gap % 64];
  for (gap /= 64; gap > 0; gap /= 27) *--at = kGapDigits[64 + gap % 27];
  out.append(at, end);
}

namespace {

// The order of the lines of names (NAME \t href), by their names: ignoring
// case, a name before the longer ones it begins.
int NameOrder(std::string_view a, std::string_view b) {
  if (a == b) return 0;  // (the same name in many directories, often)
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char p = Capital(a[i]), q = Capital(b[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The order of the lines of words (word \t first \t last \t gaps), by
// their words: as bytes.
int WordOrder(std::string_view a, std::string_view b) { return a.compare(b); }

// The first eight bytes of a key (in capitals for a name) as one number,
// blanks after a short one: in the key's order (no key holds a NUL byte).
std::uint64_t NamePrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i)
    prefix = prefix << 8 | (i < name.size() ? Capital(name[i]) : 0u);
  return prefix;
}
std::uint64_t WordPrefix(std::string_view word) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = prefix << 8 | (i < word.size() ? static_cast<unsigned char>(word[i]) : 0u);
  }
  return prefix;
}

std::int64_t DecimalAt(std::string_view text, std::size_t& at) {
  std::int64_t n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    n = n * 10 + (text[at] - '0');
  return n;
}

// Whether two words are the same, eight bytes at a time: words are short,
// and most of the words compared are the same (a hash seldom meets
// another).
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t at = 0;
  for (; at + 8 <= a.size(); at += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + at, 8);
    std::memcpy(&y, b.data() + at, 8);
    if (x != y) return false;
  }
  for (; at < a.size(); ++at) {
    if (a[at] != b[at]) return false;
  }
  return true;
}

// What a new word in a part's map takes besides its text and gaps.
constexpr std::size_t kWordEntryCost = 96;

}  // namespace

FileCatalog::FileCatalog(Disk& disk, std::string folder, std::string site_title, bool new_files,
                         int parts)
    : disk_(disk),
      folder_(std::move(folder)),
      site_title_(std::move(site_title)),
      new_files_(new_files),
      parts_(static_cast<std::size_t>(std::max(parts, 1))) {}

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

std::string FileCatalog::WorkPath(std::size_t part, const char* kind) {
  std::string path = folder_ + "/." + kind + "." + std::to_string(part) + "." +
                     std::to_string(parts_[part].spilled++);
  const std::lock_guard<std::mutex> hold(work_paths_lock_);
  work_paths_.push_back(path);
  return path;
}

void FileCatalog::Add(int part_number, const ShownFile& file, int directory,
                      const std::string& href) {
  const auto p = static_cast<std::size_t>(part_number);
  Part& part = parts_[p];
  const std::int64_t id = part.files++;  // within the part
  std::string& line = part.line;

  // The name, for the pages from A to Z: NAME \t href.
  NameEntry entry;
  entry.at = static_cast<std::uint32_t>(part.names_text.size());
  const std::size_t before = part.names_text.size();
  AppendField(part.names_text, file.name);
  entry.name = static_cast<std::uint16_t>(part.names_text.size() - before);
  part.names_text += '\t';
  part.names_text += href;
  entry.href = static_cast<std::uint16_t>(href.size());
  entry.letter = static_cast<std::uint8_t>(LetterOf(file.name));
  const std::string_view name = std::string_view(part.names_text).substr(entry.at, entry.name);
  entry.key = NamePrefix(name);
  part.names.push_back(entry);
  if (part.names_text.size() + part.names.size() * sizeof(NameEntry) >= kCatalogRunBudget) {
    SpillNames(p);
  }

  // The words: each word's ids as gaps.
  // A word already given this file's id is a word found twice in it.
  ScanSearchWords(file.name, file.description, part.lower,
                  [&](std::string_view text, std::uint64_t hash) {
                    bool added = false;
                    Posting& posting = FindWord(part, FoundWord{text, hash}, id, &added);
                    if (added) {
                      part.words_bytes += text.size() + kWordEntryCost;
                      return;
                    }
                    if (posting.last == id) return;
                    const std::size_t had = posting.gaps.size();
                    AppendIdGap(posting.gaps, static_cast<std::uint64_t>(id - posting.last));
                    posting.last = id;
                    part.words_bytes += posting.gaps.size() - had;
                  });
  if (part.words_bytes >= kCatalogRunBudget) SpillWords(p);

  // The record: NAME \t directory \t the part of its page (0: the first).
  line.clear();
  AppendField(line, file.name);
  line += '\t';
  line += std::to_string(directory);
  line += '\t';
  const std::string& first = directories_[static_cast<std::size_t>(directory)].page;
  if (href != first) {
    // d1-3-2.html: part 2
    const std::size_t dash = href.rfind('-');
    line += href.substr(dash + 1, href.size() - dash - 1 - 5);
  } else {
    line += '0';
  }
  line += '\n';
  if (!part.records) {
    part.records_path = WorkPath(p, "records");
    part.records = std::make_unique<HostFileWriter>(disk_, part.records_path, 64 * 1024);
  }
  part.records->Write(line);
}

void FileCatalog::SpillNames(std::size_t p) {
  Part& part = parts_[p];
  if (part.names.empty()) return;
  const std::string& text = part.names_text;
  const auto name_of = [&text](const NameEntry& e) {
    return std::string_view(text).substr(e.at, e.name);
  };
  // Equal names keep their order: by where they are in the text, which
  // grows as they come.
  std::sort(part.names.begin(), part.names.end(), [&](const NameEntry& a, const NameEntry& b) {
    if (a.letter != b.letter) return a.letter < b.letter;
    if (a.key != b.key) return a.key < b.key;
    const std::string_view x = name_of(a), y = name_of(b);
    for (std::size_t i = 8; i < x.size() && i < y.size(); ++i) {
      const unsigned char u = Capital(x[i]), v = Capital(y[i]);
      if (u != v) return u < v;
    }
    if (x.size() != y.size()) return x.size() < y.size();
    return a.at < b.at;
  });
  SpilledRunWriter run(disk_, WorkPath(p, "names"), kLetters);
  for (const NameEntry& e : part.names) {
    run.Add(e.letter, std::string_view(text).substr(e.at, e.name + 1u + e.href));
  }
  part.name_runs.push_back(run.Finish());
  part.names.clear();
  part.names_text.clear();
}

FileCatalog::Posting& FileCatalog::FindWord(Part& part, const FoundWord& word, std::int64_t id,
                                            bool* added) {
  std::vector<std::uint64_t>& slots = part.word_slots;
  const auto slot_of = [](std::size_t index, std::uint64_t hash) {
    return static_cast<std::uint64_t>(index + 1) << 32 | (hash & 0xFFFFFFFFu);
  };
  if ((part.words.size() + 1) * 2 > slots.size()) {
    // Twice the slots, at most half of them taken.
    slots.assign(std::max<std::size_t>(1024, slots.size() * 2), 0);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < part.words.size(); ++i) {
      std::size_t at = (part.words[i].hash >> 32) & mask;
      while (slots[at] != 0) at = (at + 1) & mask;
      slots[at] = slot_of(i, part.words[i].hash);
    }
  }
  const std::size_t mask = slots.size() - 1;
  std::size_t at = (word.hash >> 32) & mask;
  for (; slots[at] != 0; at = (at + 1) & mask) {
    if ((slots[at] & 0xFFFFFFFFu) != (word.hash & 0xFFFFFFFFu)) continue;
    WordEntry& entry = part.words[(slots[at] >> 32) - 1];
    if (entry.hash == word.hash && SameWord(entry.word, word.text)) {
      *added = false;
      return entry.posting;
    }
  }
  part.words.push_back(WordEntry{std::string(word.text), word.hash, Posting{id, id, {}}});
  slots[at] = slot_of(part.words.size() - 1, word.hash);
  *added = true;
  return part.words.back().posting;
}

void FileCatalog::SpillWords(std::size_t p) {
  Part& part = parts_[p];
  if (part.words.empty()) return;
  std::vector<const WordEntry*> order;
  order.reserve(part.words.size());
  for (const WordEntry& entry : part.words) order.push_back(&entry);
  std::sort(order.begin(), order.end(),
            [](const WordEntry* a, const WordEntry* b) { return a->word < b->word; });
  SpilledRunWriter run(disk_, WorkPath(p, "words"), kWordFiles);
  std::string& line = part.line;
  for (const WordEntry* entry : order) {
    line = entry->word;
    line += '\t';
    line += std::to_string(entry->posting.first);
    line += '\t';
    line += std::to_string(entry->posting.last);
    line += '\t';
    line += entry->posting.gaps;
    run.Add(WordFileOf(entry->word[0]), line);
  }
  part.word_runs.push_back(run.Finish());
  // (the table keeps its size for the next run, which fills it as this one did)
  part.words.clear();
  std::fill(part.word_slots.begin(), part.word_slots.end(), 0);
  part.words_bytes = 0;
}

void FileCatalog::RemoveWork(int threads) {
  for (Part& part : parts_) part.records.reset();
  // (hundreds of files of a big board, whose pages the kernel frees one
  // file at a time: on the threads, a share each)
  const std::size_t shares =
      std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)),
                                                     work_paths_.size() / 16));
  RunTasks(shares, threads, [&](std::size_t k) {
    for (std::size_t i = k; i < work_paths_.size(); i += shares) disk_.Remove(work_paths_[i]);
  });
  work_paths_.clear();
}

void FileCatalog::WriteChunks(std::size_t p, const std::vector<std::int64_t>& first_ids) {
  // The chunks that begin among this part's files (the last of them going
  // on into the parts after it, as far as it reaches), so that each part's
  // chunks are made on a thread of their own.
  const auto chunk = static_cast<std::int64_t>(kSearchChunk);
  const std::int64_t all = files();
  const std::int64_t part_end = p + 1 < first_ids.size() ? first_ids[p + 1] : all;
  const std::int64_t begin = (first_ids[p] + chunk - 1) / chunk * chunk;
  const std::int64_t end = std::min(all, (part_end + chunk - 1) / chunk * chunk);
  if (begin >= part_end) return;
  // A chunk: its files' names, one string with a tab between each two (a
  // name has none), and the runs of files of one page: [files, directory,
  // part of its page (0: the first), ...].
  std::unique_ptr<HostFileWriter> out;
  std::string names, runs;
  std::int64_t run_files = 0;
  std::string run_directory, run_part;
  const auto end_run = [&] {
    if (run_files == 0) return;
    if (!runs.empty()) runs += ',';
    runs += std::to_string(run_files) + "," + run_directory + "," + run_part;
    run_files = 0;
  };
  const auto end_chunk = [&] {
    if (!out) return;
    end_run();
    names += "\",[";
    names += runs;
    names += "]);\n";
    out->Write(names);
    out->Close();
    out.reset();
  };
  for (std::size_t q = p; q < parts_.size(); ++q) {
    const Part& part = parts_[q];
    std::int64_t id = first_ids[q];
    if (part.records_path.empty() || id >= end) continue;
    ForEachLine(disk_, part.records_path, [&](std::string_view line) {
      if (id < begin) {
        ++id;
        return true;
      }
      if (id >= end) return false;
      const std::size_t tab = line.find('\t');
      const std::size_t second = line.find('\t', tab + 1);
      const std::string_view directory = line.substr(tab + 1, second - tab - 1);
      const std::string_view page_part = line.substr(second + 1);
      if (id % chunk == 0) {
        end_chunk();
        const std::string k = std::to_string(id / chunk);
        out = std::make_unique<HostFileWriter>(disk_, folder_ + "/search-f" + k + ".js");
        names = "trelkFiles(" + k + ",\"";
        runs.clear();
      } else {
        names += '\t';
      }
      AppendScriptText(names, line.substr(0, tab));
      if (run_files > 0 && (directory != run_directory || page_part != run_part)) end_run();
      if (run_files == 0) {
        run_directory = directory;
        run_part = page_part;
      }
      ++run_files;
      ++id;
      if (names.size() >= 64 * 1024) {
        out->Write(names);
        names.clear();
      }
      return true;
    });
  }
  end_chunk();
}

void FileCatalog::EndPart(int part_number) {
  const auto p = static_cast<std::size_t>(part_number);
  SpillNames(p);
  SpillWords(p);
  Part& part = parts_[p];
  // (assigning {} would keep the room: it assigns an empty list)
  std::vector<NameEntry>().swap(part.names);
  std::string().swap(part.names_text);
  std::vector<WordEntry>().swap(part.words);
  std::vector<std::uint64_t>().swap(part.word_slots);
  std::string().swap(part.line);
  std::string().swap(part.lower);
  if (part.records) part.records->Close();
  part.records.reset();
}

int FileCatalog::Finish(int threads) {
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    EndPart(static_cast<int>(p));
    Part& part = parts_[p];
    for (SpilledRun& run : part.name_runs) name_runs_.push_back(std::move(run));
    for (SpilledRun& run : part.word_runs) {
      word_runs_.push_back(std::move(run));
      word_run_part_.push_back(p);
    }
    part.name_runs.clear();
    part.word_runs.clear();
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
  // The tasks: the chunks, each letter's pages, each file of words; the
  // largest (by the bytes they read) first, so that the threads end
  // together.
  std::vector<std::vector<NamePage>> letters(kLetters);
  const std::size_t chunk_tasks = parts_.size();
  const std::size_t tasks = chunk_tasks + kLetters + kWordFiles;
  const auto bucket_bytes = [](const std::vector<SpilledRun>& runs, std::size_t bucket) {
    std::uint64_t bytes = 0;
    for (const SpilledRun& run : runs) {
      if (!run.path.empty()) bytes += run.ends[bucket] - (bucket == 0 ? 0 : run.ends[bucket - 1]);
    }
    return bytes;
  };
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  for (std::size_t p = 0; p < parts_.size(); ++p) {
    order.emplace_back(static_cast<std::uint64_t>(parts_[p].files) * 16, p);
  }
  for (std::size_t k = 0; k < kLetters; ++k) {
    order.emplace_back(bucket_bytes(name_runs_, k), chunk_tasks + k);
  }
  for (std::size_t k = 0; k < kWordFiles; ++k) {
    order.emplace_back(bucket_bytes(word_runs_, k), chunk_tasks + kLetters + k);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  RunTasks(tasks, threads, [&](std::size_t nth) {
    const std::size_t task = order[nth].second;
    if (task < chunk_tasks) {
      WriteChunks(task, first_ids);
    } else if (task < chunk_tasks + kLetters) {
      letters[task - chunk_tasks] = WriteNamePages(task - chunk_tasks);
    } else {
      WriteWordFile(task - chunk_tasks - kLetters, first_ids);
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
  RemoveWork(threads);
  finished_ = true;
  return pages + 1;
}

std::vector<FileCatalog::NamePage> FileCatalog::WriteNamePages(std::size_t k) {
  std::vector<NamePage> pages;
  std::unique_ptr<HostFileWriter> out;
  std::string html;
  // The name of the entry being written (the page's last so far).
  std::string name_now;
  const auto close = [&](const std::string& next) {
    pages.back().last = name_now;
    html += "\n</ul>\n</div>\n";
    if (!next.empty()) {
      html += "<nav class=\"more\"><a href=\"" + next + "\" rel=\"next\">continued</a></nav>\n";
    }
    html += SiteLinks(site_title_, new_files_) + std::string(kSitePageEnd);
    out->Write(html);
    html.clear();
    out->Close();
  };
  // The letter's names from every part's runs, in order. The files of one
  // name (the same name in many directories) share an entry: the name links
  // the first of them, a number each further one ("2", "3", ...). The
  // markup goes to the page in blocks of about 64 KiB.
  std::size_t copies = 0;
  MergeBucket(disk_, name_runs_, k, NameOrder, NamePrefix, [&](std::string_view line, std::size_t) {
    const std::size_t tab = line.find('\t');
    const std::string_view name = line.substr(0, tab);
    const bool same = copies > 0 && name == name_now;
    copies = same ? copies + 1 : 1;
    bool new_entry = !same;
    if (!out || out->size() + html.size() >= kNamesPartLimit) {
      NamePage page;
      const int number = static_cast<int>(pages.size()) + 1;
      page.name = NamePageName(k, number);
      if (out) close(page.name);
      out = std::make_unique<HostFileWriter>(disk_, folder_ + "/" + page.name);
      std::string heading = "Files " + LetterLabel(k);
      if (number > 1) heading += ", part " + std::to_string(number);
      html += SitePageHead(site_title_ + " · " + heading) + SiteLinks(site_title_, new_files_) +
              "<div class=\"names\">\n<h1>" + heading + "</h1>\n<ul class=\"names\">\n";
      page.first = std::string(name);
      pages.push_back(std::move(page));
      // (a name's files that go on past the page begin an entry again)
      new_entry = true;
    } else if (new_entry) {
      html += '\n';
    }
    NamePage& page = pages.back();
    ++page.entries;
    if (new_entry) {
      html += "<li><a href=";
      AppendAttributeValue(html, line.substr(tab + 1));
      html += '>';
      AppendHtmlEscaped(html, name);
      html += "</a>";
      name_now.assign(name);
    } else {
      html += " <a href=";
      AppendAttributeValue(html, line.substr(tab + 1));
      html += '>';
      char number[24];
      html.append(number, std::to_chars(number, number + sizeof number, copies).ptr);
      html += "</a>";
    }
    if (html.size() >= 64 * 1024) {
      out->Write(html);
      html.clear();
    }
  });
  if (out) close("");
  return pages;
}

void FileCatalog::WriteWordFile(std::size_t k, const std::vector<std::int64_t>& first_ids) {
  // Each word's files from every part's runs, in order (ids ascending), as
  // the gaps from one to the next; the words in order. A word's runs come
  // one after the other, the earlier part's first: each run's own gaps
  // follow the gap from the run before it.
  HostFileWriter out(disk_, folder_ + "/search-w" + std::string(1, WordFileChar(k)) + ".js");
  std::string js = "trelkWords(\"" + std::string(1, WordFileChar(k)) + "\",{";
  std::string word;
  std::int64_t last = 0;
  bool any = false;
  MergeBucket(disk_, word_runs_, k, WordOrder, WordPrefix,
              [&](std::string_view line, std::size_t run) {
                const std::size_t tab = line.find('\t');
                const std::string_view this_word = line.substr(0, tab);
                if (!any || this_word != word) {
                  js += any ? "\",\n\"" : "\n\"";
                  js += this_word;
                  js += "\":\"";
                  word = this_word;
                  last = 0;
                  any = true;
                }
                const std::int64_t base = first_ids[word_run_part_[run]];
                std::size_t at = tab + 1;
                const std::int64_t first = base + DecimalAt(line, at);
                ++at;
                const std::int64_t run_last = base + DecimalAt(line, at);
                ++at;
                AppendIdGap(js, static_cast<std::uint64_t>(first - last));
                js += line.substr(at);
                last = run_last;
                if (js.size() >= 64 * 1024) {
                  out.Write(js);
                  js.clear();
                }
              });
  js += any ? "\"\n});\n" : "\n});\n";
  out.Write(js);
  out.Close();
}

}  // namespace trelk
