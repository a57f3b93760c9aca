#include "generate.hpp"

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "backend/sdl_threads.h"
#include "draw.hpp"
#include "manifest.hpp"
#include "sheet_plan.hpp"
#include "sound.hpp"

namespace resgen {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string hex(std::uint64_t v) {
  // Sixteen digits and the terminator; the zero padding keeps the length constant.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Gives nullopt when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes through a temporary file so that an interrupted run leaves no half file.
void writeBytes(const fs::path& path, const void* data, size_t size) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    // The inner scope closes the stream before the rename. The temporary file lies beside its
    // target, so the rename stays within one folder.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

void writeText(const fs::path& path, const std::string& text) { writeBytes(path, text.data(), text.size()); }

void savePicture(SDL_Surface* surface, const fs::path& path) {
  fs::path tmp = path;
  tmp += ".tmp";
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // The format follows the extension of the final path, since the temporary name ends in .tmp.
  // Case is ignored, and anything but .png is written as JPEG at quality 90.
  int rc = ext == ".png" ? IMG_SavePNG(surface, tmp.c_str()) : IMG_SaveJPG(surface, tmp.c_str(), 90);
  if (rc != 0) throw std::runtime_error("cannot save " + path.string() + ": " + IMG_GetError());
  fs::rename(tmp, path);
}

struct Job {
  std::string id;                    // first output, names the entry in the state file
  std::vector<std::string> outputs;  // paths under the output folder
  std::string where;                 // manifest location, for messages
  // Holds the plain key text from makeJobs until generate() replaces it with its hash.
  std::string key;
  double cost = 0;  // rough work estimate, biggest first
  bool needsText = false;
  std::function<void(const fs::path& out, TextRenderer* text)> make;
};

struct State {
  std::string fingerprint;
  std::map<std::string, std::pair<std::string, std::vector<std::string>>> entries;  // id -> key, outputs
};

State loadState(const fs::path& file) {
  State st;
  auto text = readFile(file);
  if (!text) return st;
  try {
    json j = json::parse(*text);
    st.fingerprint = j.at("fingerprint").get<std::string>();
    for (auto& [id, e] : j.at("entries").items())
      st.entries[id] = {e.at("key").get<std::string>(), e.at("outputs").get<std::vector<std::string>>()};
  } catch (const json::exception&) {
    // Returning a new State drops entries read before the error. With no entries, nothing counts
    // as fresh and no old output is removed.
    return State{};  // unreadable: everything is made again
  }
  return st;
}

void saveState(const fs::path& file, const State& st) {
  json entries = json::object();
  for (const auto& [id, e] : st.entries) entries[id] = {{"key", e.first}, {"outputs", e.second}};
  writeText(file, json{{"fingerprint", st.fingerprint}, {"entries", entries}}.dump(1) + "\n");
}

// A sheet that cannot be planned or a JSON source that cannot be used adds an error and is
// skipped, so one run reports all such problems together. The closures capture copies, so they do
// not depend on the manifest staying alive.
std::vector<Job> makeJobs(const Manifest& m, std::vector<std::string>& errors) {
  std::vector<Job> jobs;
  for (const Picture& p : m.pictures) {
    Job job{p.path, {p.path}, describe(p.loc), p.key, double(p.size.w) * p.size.h, true, {}};
    job.make = [p](const fs::path& out, TextRenderer* text) {
      savePicture(drawPicture(p, *text).get(), out / p.path);
    };
    jobs.push_back(std::move(job));
  }
  for (const Sheet& s : m.sheets) {
    std::string png = "sprites/" + s.name + ".png", desc = "sprites/" + s.name + ".json";
    // std::function needs a copyable closure; through the shared pointer, its copies use one plan.
    auto plan = std::make_shared<SheetPlan>();
    try {
      *plan = planSheet(s);
    } catch (const std::exception& e) {
      errors.push_back(describe(s.loc) + ": sheet " + s.name + ": " + e.what());
      continue;
    }
    Job job{png, {png, desc}, describe(s.loc), s.key, double(plan->image.w) * plan->image.h * 2, true, {}};
    job.make = [s, plan, png, desc](const fs::path& out, TextRenderer* text) {
      savePicture(drawSheet(s, *plan, *text).get(), out / png);
      writeText(out / desc, sheetDescriptor(s, *plan).dump() + "\n");
    };
    jobs.push_back(std::move(job));
  }
  for (const Sound& snd : m.sounds) {
    // The factor puts sounds on the same scale as pixels: 1000 ms costs 60000, like a picture of
    // 300x200.
    Job job{snd.path, {snd.path}, describe(snd.loc), snd.key, double(snd.lengthMs) * 60, false, {}};
    job.make = [snd](const fs::path& out, TextRenderer*) {
      std::vector<std::uint8_t> mp3 = encodeMp3(synthesize(snd.path, snd.kind, snd.lengthMs));
      writeBytes(out / snd.path, mp3.data(), mp3.size());
    };
    jobs.push_back(std::move(job));
  }
  for (const JsonCopy& j : m.jsons) {
    auto content = readFile(j.source);
    if (!content) {
      errors.push_back(describe(j.loc) + ": cannot read " + j.source.string());
      continue;
    }
    if (!json::accept(*content)) {
      errors.push_back(describe(j.loc) + ": " + j.source.string() + " is not valid JSON");
      continue;
    }
    // The key includes a hash of the content, so editing the source file remakes the copy even
    // when the manifest is unchanged.
    Job job{j.path, {j.path}, describe(j.loc), j.key + " " + hex(stableHash(*content)), 1, false, {}};
    // Writes the very text that was checked and hashed above, even if the source file changes in
    // the meantime.
    job.make = [j, content = *content](const fs::path& out, TextRenderer*) { writeText(out / j.path, content); };
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace

std::string selfFingerprint() {
  // Hashes the whole executable through the Linux /proc link, so a build with different bytes gets
  // a different fingerprint.
  auto self = readFile("/proc/self/exe");
  return self ? hex(stableHash(*self)) : std::string("unknown");
}

Report generate(const Options& options) {
  Report report;
  Manifest manifest;
  try {
    manifest = loadManifestDir(options.manifestDir);
  } catch (const ManifestError& e) {
    std::istringstream lines(e.what());
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) report.errors.push_back(line);
    return report;
  }
  std::vector<Job> jobs = makeJobs(manifest, report.errors);
  if (!report.ok()) return report;

  const fs::path& out = options.outDir;
  fs::create_directories(out);
  const fs::path stateFile = out / kStateFile;
  State old = loadState(stateFile);
  const bool remakeAll = options.force || old.fingerprint != options.fingerprint;

  std::set<std::string> current;
  for (auto& job : jobs) {
    job.key = hex(stableHash(job.key));
    for (const auto& o : job.outputs) current.insert(o);
  }
  for (const auto& [id, entry] : old.entries)
    for (const auto& o : entry.second)
      if (!current.count(o) && fs::remove(out / o)) ++report.removed;

  std::vector<Job*> todo;
  State next;
  next.fingerprint = options.fingerprint;
  for (auto& job : jobs) {
    auto it = old.entries.find(job.id);
    bool fresh = !remakeAll && it != old.entries.end() && it->second.first == job.key &&
                 std::all_of(job.outputs.begin(), job.outputs.end(), [&](const std::string& o) {
                   return fs::exists(out / o);
                 });
    if (fresh) {
      ++report.upToDate;
      next.entries[job.id] = {job.key, job.outputs};
    } else {
      todo.push_back(&job);
      for (const auto& o : job.outputs) fs::create_directories((out / o).parent_path());
    }
  }
  std::stable_sort(todo.begin(), todo.end(), [](const Job* a, const Job* b) { return a->cost > b->cost; });

  std::unique_ptr<TextRenderer> text;
  bool images = std::any_of(todo.begin(), todo.end(), [](const Job* j) { return j->needsText; });
  if (images) {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    try {
      text = std::make_unique<TextRenderer>(findFontFile("DejaVu Sans"));
    } catch (const std::exception& e) {
      IMG_Quit();
      report.errors.push_back(std::string("resgen: ") + e.what());
      return report;
    }
  }

  std::vector<char> failed(todo.size(), 0);
  std::mutex errorMutex;
  std::atomic<size_t> nextJob{0};
  auto worker = [&] {
    for (size_t i; (i = nextJob++) < todo.size();) {
      try {
        todo[i]->make(out, text.get());
      } catch (const std::exception& e) {
        std::lock_guard lock(errorMutex);
        failed[i] = 1;
        report.errors.push_back(todo[i]->where + ": " + todo[i]->id + ": " + e.what());
      }
    }
  };
  unsigned threads = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, todo.size()));
  // The workers draw and save pictures with SDL: what it settles at its first use is settled
  // here first, and the pixel layouts they share are held until they are done.
  eng::settleSdlForThreads();
  eng::SharedPixelLayouts layouts;
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  if (threads > 0) worker();
  for (auto& t : pool) t.join();

  text.reset();
  if (images) IMG_Quit();

  for (size_t i = 0; i < todo.size(); ++i) {
    if (failed[i]) continue;
    ++report.made;
    next.entries[todo[i]->id] = {todo[i]->key, todo[i]->outputs};
  }
  saveState(stateFile, next);
  return report;
}

}  // namespace resgen
