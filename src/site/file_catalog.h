// Every file of the board findable: the index of file names from A to Z
// (names.html, and a page a letter, a letter of many files in parts of
// about kNamesPartLimit bytes), and the data of the search page (search.html,
// search.js): the files in chunks and the words of their names and
// descriptions, a file of words for each first letter or digit, each a
// script that the search loads when a query needs it (a script element
// works from file:// too, where a page cannot fetch a file).
//
// The files come in parts (the directories of a part in the run's order,
// the parts in order), each part from a thread of its own. What has to be
// sorted goes into work files in the site's folder first, a part's own for
// each letter, so that memory holds no more than a letter's share (a letter
// at a time on each thread) while the pages are made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fsys/disk.h"
#include "fsys/host_file.h"
#include "site/directory_pages.h"

namespace trelk {

// The words a file is found by: the runs of ASCII letters and digits of its
// name and description, lower-case, two characters or more, each once.
std::vector<std::string> SearchWords(std::string_view name, std::string_view description);
// The same into words (views of lower, which holds the lower-case text),
// for the many files of a board: nothing is allocated once they have grown.
void FindSearchWords(std::string_view name, std::string_view description, std::string& lower,
                     std::vector<std::string_view>& words);

inline constexpr std::size_t kNamesPartLimit = 2 * 1024 * 1024;
inline constexpr std::size_t kSearchChunk = 2048;  // files in a chunk of the search's data

class FileCatalog {
 public:
  FileCatalog(Disk& disk, std::string folder, std::string site_title, bool new_files, int parts);
  // Without Finish(), the work files are removed (quietly).
  ~FileCatalog();
  FileCatalog(const FileCatalog&) = delete;
  FileCatalog& operator=(const FileCatalog&) = delete;

  // A directory's page (its first part's name) and what it is; gives its
  // number for Add. Before any Add.
  int AddDirectory(const std::string& page, const std::string& label,
                   const std::string& conference);
  // A file of part `part`, on the page `href` (a part of its directory's
  // page). Each part from one thread at a time.
  void Add(int part, const ShownFile& file, int directory, const std::string& href);

  // Writes the pages of names and the search's data on up to `threads`
  // threads and removes the work files; gives the number of HTML pages
  // written.
  int Finish(int threads);

  std::int64_t files() const;

 private:
  struct Work {
    std::string path;
    std::unique_ptr<HostFileWriter> out;
  };
  // Words looked up by view, without a string made for each.
  struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view word) const {
      return std::hash<std::string_view>()(word);
    }
  };
  struct Part {
    std::vector<Work> names;  // 0: names not beginning with a letter; 1 to 26: A to Z
    std::vector<Work> words;  // by the word's first character: 0-9, then a to z
    Work records;             // the search's records, a line each
    std::int64_t files = 0;
    std::string line, lower;
    std::vector<std::string_view> found;
  };
  struct NamePage {
    std::string name, first, last;
    std::size_t entries = 0;
  };
  void Put(Work& work, std::string_view line);
  std::vector<NamePage> WriteNamePages(std::size_t letter);
  void WriteWordFile(std::size_t k, const std::vector<std::int64_t>& first_ids);
  void WriteChunks();
  void RemoveWork();

  Disk& disk_;
  std::string folder_;
  std::string site_title_;
  bool new_files_;
  struct Directory {
    std::string page, label, conference;
  };
  std::vector<Directory> directories_;
  std::vector<Part> parts_;
  bool finished_ = false;
};

}  // namespace trelk
