#include "site/page_set_parts.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "fsys/failure.h"
#include "fsys/host_file.h"
#include "site/page_set_plan.h"
#include "view/board_text_renderer.h"

namespace trelk {

namespace {

constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// What the text before a part leaves where the part begins.
struct PartStart {
  std::optional<PageSetSink::Resume> resume;  // none: the file's start
  CellColour colour;
};

// The guess of the files shown before a part: those of the include lines
// before it that name a file there.
struct PartGuess : PartStart {
  std::vector<std::string> shown;
};

// A note of a part, kept until the part is taken: a note on a line of the
// file itself is numbered from the part's start until the lines before the
// part are known.
struct PartNote {
  bool outermost = false;
  std::int64_t line = 0;
  std::string text;  // the note's rest when outermost, else all of it
};

struct Part {
  std::uint64_t begin = 0;
  std::uint64_t end = kToTheEnd;
  bool last = false;
  PartGuess guess;
  std::string prefix;  // of its files' names until it is taken

  enum class State { kWaiting, kDone, kFailed };
  State state = State::kWaiting;
  std::exception_ptr failure;
  // Once done:
  std::optional<PageSetSink::Resume> end_break;  // where it ended, if at a file break
  CellColour end_colour;
  std::int64_t lines = 0;
  std::vector<BoardTextRenderer::ShownLookup> shown;
  std::vector<std::string> names;
  int files = 0;
  int pages = 0;
  std::vector<PartNote> notes;
};

struct Source {
  PageSetSource in;
  bool planned = false;
  std::exception_ptr failure;  // of the plan
  std::vector<Part> parts;     // made by the plan, in order; never resized after
};

// What the text before a part truly left there.
struct Truth {
  PartStart at;
  std::int64_t lines = 0;
  std::unordered_set<std::string> shown;  // the file itself among them
};

// Reads the part [begin, end) of a file.
class PartReader {
 public:
  PartReader(Disk& disk, const std::string& host_path, std::uint64_t begin, std::uint64_t end)
      : reader_(disk, host_path), left_(end == kToTheEnd ? kToTheEnd : end - begin) {
    if (begin > 0) reader_.Seek(begin);
  }
  ReadBlock Blocks() {
    return [this](char* buffer, std::size_t size) -> std::size_t {
      if (left_ == 0) return 0;
      const std::size_t got =
          reader_.Read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(size, left_)));
      if (left_ != kToTheEnd) left_ -= got;
      return got;
    };
  }

 private:
  HostFileReader reader_;
  std::uint64_t left_;
};

class PartBuild {
 public:
  PartBuild(Disk& disk, std::string folder, IncludeResolver includes,
            std::vector<PageSetSource> sources, std::uint64_t min_part, PlannedSets planned)
      : disk_(disk),
        folder_(std::move(folder)),
        includes_(std::move(includes)),
        min_part_(min_part),
        planned_(std::move(planned)) {
    for (PageSetSource& in : sources) sources_.push_back(Source{std::move(in), false, {}, {}});
    // The biggest planned first: its parts come last.
    std::vector<std::size_t> order(sources_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return sources_[a].in.size > sources_[b].in.size;
    });
    for (std::size_t i : order) queue_.push_back(Task{i, -1});
    plans_left_ = sources_.size();
  }
  PartBuild(const PartBuild&) = delete;
  PartBuild& operator=(const PartBuild&) = delete;
  ~PartBuild() { Stop(); }

  void Start(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }

  // Takes the parts in order, renders again those whose guess was wrong,
  // and returns what each set became.
  std::vector<PageSetDone> Finish(const std::function<void(const std::string&)>& note);

 private:
  struct Task {
    std::size_t source;
    int part;  // -1: the plan
  };

  void Work();
  void Plan(Source& source, std::size_t index);
  void RenderGuess(Source& source, Part& part);
  // Blocks until the source is planned or the part done; throws the first
  // failure once any task has failed.
  void WaitPlanned(const Source& source);
  const Part& WaitDone(const Part& part);
  [[noreturn]] void ThrowFirstFailure();
  void Stop();

  // The include lines' files, looked up one at a time. A path that names
  // no file is looked up once (a big board's listings may name a missing
  // file thousands of times).
  IncludedFile Include(std::string_view dos_path) {
    const std::lock_guard<std::mutex> lock(includes_mutex_);
    const std::string path(dos_path);
    if (const auto missing = missing_.find(path); missing != missing_.end()) {
      IncludedFile file;
      file.error = missing->second;
      return file;
    }
    IncludedFile file = includes_(dos_path);
    if (!file.error.empty() && missing_.size() < kMaxMissing) missing_.emplace(path, file.error);
    return file;
  }
  static constexpr std::size_t kMaxMissing = 4096;
  IncludeResolver Includes() {
    return [this](std::string_view dos_path) { return Include(dos_path); };
  }

  Disk& disk_;
  const std::string folder_;
  const IncludeResolver includes_;
  const std::uint64_t min_part_;
  const PlannedSets planned_;
  std::mutex includes_mutex_;
  std::unordered_map<std::string, std::string> missing_;  // path -> why

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task> queue_;
  std::size_t plans_left_ = 0;
  bool stop_ = false;
  std::vector<Source> sources_;  // never resized once made
  std::vector<std::thread> threads_;
};

void PartBuild::Work() {
  for (;;) {
    Task task{};
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !queue_.empty() || plans_left_ == 0; });
      if (stop_ || queue_.empty()) return;
      task = queue_.front();
      queue_.pop_front();
    }
    Source& source = sources_[task.source];
    std::exception_ptr failure;
    try {
      if (task.part < 0) {
        Plan(source, task.source);
      } else {
        RenderGuess(source, source.parts[static_cast<std::size_t>(task.part)]);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (task.part < 0) {
      --plans_left_;
      source.planned = true;
      source.failure = failure;
      if (!failure && planned_) {
        // (its plan is made: no thread writes its pages_per_file again)
        const int pages_per_file = source.in.heading.pages_per_file;
        lock.unlock();
        planned_(task.source, pages_per_file);
        lock.lock();
      }
    } else {
      Part& part = source.parts[static_cast<std::size_t>(task.part)];
      part.state = failure ? Part::State::kFailed : Part::State::kDone;
      part.failure = failure;
    }
    if (failure) stop_ = true;
    changed_.notify_all();
  }
}

void PartBuild::Plan(Source& source, std::size_t index) {
  const PageSetPlan plan = PlanPageSet(disk_, source.in.host_path, min_part_);
  std::vector<Part> parts(plan.cuts.size() + 1);
  // The files the include lines name, each looked up once.
  std::vector<std::string> keys;
  if (!plan.cuts.empty()) {
    for (const PlannedInclude& include : plan.includes) {
      if (include.offset >= plan.cuts.back().offset) break;
      IncludedFile file = Include(include.path);
      keys.push_back(file.error.empty() && file.key != source.in.key ? file.key : "");
    }
  }
  std::size_t included = 0;  // of plan.includes, before the part
  std::vector<std::string> shown;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    Part& part = parts[k];
    if (k > 0) {
      const PageSetCut& cut = plan.cuts[k - 1];
      part.begin = cut.offset;
      part.guess.resume = PageSetSink::Resume{cut.page, cut.footers_seen};
      part.guess.colour = cut.colour;
      for (; included < keys.size() && plan.includes[included].offset < cut.offset; ++included) {
        if (!keys[included].empty()) shown.push_back(keys[included]);
      }
      part.guess.shown = shown;
    }
    if (k < plan.cuts.size()) part.end = plan.cuts[k].offset;
    part.last = k + 1 == parts.size();
    // A set in one part is rendered from its true start: its files are
    // right as they come.
    if (parts.size() > 1) {
      part.prefix = ".part-" + std::to_string(index) + "-" + std::to_string(k) + "-";
    }
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  source.in.heading.footers = plan.count.footers;
  source.in.heading.pages_per_file = plan.pages_per_file;
  source.parts = std::move(parts);
  for (std::size_t k = 0; k < source.parts.size(); ++k) {
    queue_.push_back(Task{index, static_cast<int>(k)});
  }
}

void PartBuild::RenderGuess(Source& source, Part& part) {
  PartReader reader(disk_, source.in.host_path, part.begin, part.end);
  std::unique_ptr<PageSetSink> sink =
      part.guess.resume
          ? std::make_unique<PageSetSink>(disk_, folder_, source.in.heading, *part.guess.resume,
                                          part.prefix)
          : std::make_unique<PageSetSink>(disk_, folder_, source.in.heading, part.prefix);
  BoardTextRenderer renderer(Includes(), *sink);
  renderer.set_shown_log(&part.shown);
  renderer.set_placed_note_sink([&part](const BoardTextRenderer::PlacedNote& note) {
    if (note.outermost) {
      part.notes.push_back(PartNote{true, note.line, std::string(note.rest)});
    } else {
      part.notes.push_back(
          PartNote{false, 0, BoardTextRenderer::NoteText(note.file, note.line, note.rest)});
    }
  });
  renderer.Begin(source.in.key,
                 BoardTextRenderer::LineStart{part.guess.colour, 0, part.guess.shown});
  try {
    renderer.RenderPart(source.in.name, reader.Blocks());
    if (part.last) {
      sink->Finish();
    } else {
      part.end_break = sink->EndAtFileBreak();
    }
  } catch (...) {
    part.names = sink->names();
    throw;
  }
  part.end_colour = renderer.colour();
  part.lines = renderer.lines();
  part.names = sink->names();
  part.files = sink->files();
  part.pages = sink->pages();
}

void PartBuild::WaitPlanned(const Source& source) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return stop_ || source.planned; });
  if (stop_) {
    lock.unlock();
    ThrowFirstFailure();
  }
}

const Part& PartBuild::WaitDone(const Part& part) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return stop_ || part.state != Part::State::kWaiting; });
  if (stop_) {
    lock.unlock();
    ThrowFirstFailure();
  }
  return part;
}

void PartBuild::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void PartBuild::ThrowFirstFailure() {
  Stop();
  for (const Source& source : sources_) {
    if (source.failure) std::rethrow_exception(source.failure);
    for (const Part& part : source.parts) {
      if (part.failure) std::rethrow_exception(part.failure);
    }
  }
  throw Failure(kFileNotFound, "build the site (stopped)", {}, folder_);  // not reached
}

// Whether a part rendered from its guess is what the text gives there: the
// text before it left what was guessed, and each included file it looked up
// was shown before it just when the guess had it so. *shown becomes the
// files shown once the part is rendered.
bool GuessHolds(const Part& part, const Truth& truth, std::unordered_set<std::string>* shown) {
  if (part.guess.resume != truth.at.resume || !(part.guess.colour == truth.at.colour)) {
    return false;
  }
  *shown = truth.shown;
  for (const BoardTextRenderer::ShownLookup& lookup : part.shown) {
    if (lookup.first != shown->insert(lookup.key).second) return false;
  }
  return true;
}

std::vector<PageSetDone> PartBuild::Finish(const std::function<void(const std::string&)>& note) {
  const auto rename = [&](const std::string& from, const std::string& to) {
    if (int err = disk_.Rename(folder_ + "/" + from, folder_ + "/" + to); err != 0) {
      throw Failure(FailureCodeForErrno(err), "rename", {}, folder_ + "/" + from, err);
    }
  };
  const auto remove = [&](const std::string& name) {
    if (int err = disk_.Remove(folder_ + "/" + name); err != 0) {
      throw Failure(FailureCodeForErrno(err), "remove", {}, folder_ + "/" + name, err);
    }
  };
  std::vector<PageSetDone> done;
  for (Source& source : sources_) {
    WaitPlanned(source);
    PageSetDone set;
    set.parts = static_cast<int>(source.parts.size());
    set.pages_per_file = source.in.heading.pages_per_file;
    Truth truth;
    truth.shown.insert(source.in.key);
    // The text rendered again on from the truth, when a guess was wrong.
    std::unique_ptr<PageSetSink> sink;
    std::unique_ptr<BoardTextRenderer> renderer;
    for (const Part& part_waited : source.parts) {
      const Part& part = WaitDone(part_waited);
      if (sink) {
        // Back to the parts as rendered, where the text rendered again ends
        // as the next part's guess.
        truth.at = PartStart{sink->AtFileBreak(), renderer->colour()};
        truth.lines = renderer->lines();
        truth.shown = renderer->shown();
        std::unordered_set<std::string> shown;
        if (truth.at.resume && GuessHolds(part, truth, &shown) && (part.last || part.end_break)) {
          sink->EndAtFileBreak();
          set.files += sink->files();
          sink.reset();
          renderer.reset();
        }
      }
      std::unordered_set<std::string> shown;
      if (!sink && GuessHolds(part, truth, &shown) && (part.last || part.end_break)) {
        for (const std::string& name : part.names) rename(part.prefix + name, name);
        for (const PartNote& n : part.notes) {
          note(n.outermost
                   ? BoardTextRenderer::NoteText(source.in.name, truth.lines + n.line, n.text)
                   : n.text);
        }
        truth.at = PartStart{part.end_break, part.end_colour};
        truth.lines += part.lines;
        truth.shown = std::move(shown);
        set.files += part.files;
        set.pages = part.pages;
        continue;
      }
      for (const std::string& name : part.names) remove(part.prefix + name);
      ++set.parts_again;
      if (!sink) {
        sink = truth.at.resume ? std::make_unique<PageSetSink>(disk_, folder_, source.in.heading,
                                                               *truth.at.resume, "")
                               : std::make_unique<PageSetSink>(disk_, folder_, source.in.heading);
        renderer = std::make_unique<BoardTextRenderer>(Includes(), *sink);
        renderer->set_note_sink(note);
        std::vector<std::string> before;
        for (const std::string& key : truth.shown) {
          if (key != source.in.key) before.push_back(key);
        }
        renderer->Begin(source.in.key,
                        BoardTextRenderer::LineStart{truth.at.colour, truth.lines, before});
      }
      PartReader reader(disk_, source.in.host_path, part.begin, part.end);
      renderer->RenderPart(source.in.name, reader.Blocks());
      if (part.last) {
        sink->Finish();
        set.files += sink->files();
        set.pages = sink->pages();
      }
    }
    done.push_back(set);
  }
  Stop();
  return done;
}

}  // namespace

std::vector<PageSetDone> RenderPageSetParts(Disk& disk, const std::string& folder,
                                            const IncludeResolver& includes,
                                            std::vector<PageSetSource> sources, int threads,
                                            const std::function<void(const std::string&)>& note,
                                            std::uint64_t min_part, const PlannedSets& planned) {
  PartBuild build(disk, folder, includes, std::move(sources), min_part, planned);
  build.Start(std::max(threads, 1));
  return build.Finish(note);
}

}  // namespace trelk
