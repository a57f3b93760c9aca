/*
 * Reads line-based manifest text into lists of pictures, sounds, JSON copies and sheets, checking
 * values as it goes. parseManifest cuts the text into lines, tokenize cuts a line into words, and
 * the first word picks the entry; a line that starts with a digit goes to parseRule together with
 * the sheet above it. Helpers report a fault by throwing through fail, which parseManifest catches
 * per line and gathers into one ManifestError. loadManifestDir runs this over a folder's files in
 * sorted order, and mergeManifest joins the results, comparing entries that claim the same output
 * path by their key strings.
 */
#include "manifest.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace resgen {

namespace fs = std::filesystem;

std::string describe(const SourceLoc& loc) { return loc.file + ":" + std::to_string(loc.line); }

const char* kindName(SoundKind kind) {
  switch (kind) {
    case SoundKind::Effect: return "effect";
    case SoundKind::Voice: return "voice";
    case SoundKind::Music: return "music";
  }
  return "?";
}

// Each side is a quarter of the area, but at least 8 pixels, or the whole side where the area is
// narrower than 8. Width 400 gives 100, width 20 gives max(8, 5) = 8 and width 5 gives max(5, 1) =
// 5, so the picture fits its area.
Size defaultDriftSize(const Rect& area) {
  return {std::max(std::min(area.w, 8), area.w / 4), std::max(std::min(area.h, 8), area.h / 4)};
}

namespace {

constexpr int kMaxFrames = 9999;     // four-digit frame counters
constexpr int kMaxPixels = 16384;    // largest picture or canvas side
constexpr int kMaxSoundMs = 600000;  // ten minutes

// Carries the problem text without a location; parseManifest puts file and line in front when it
// catches it.
struct LineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& msg) { throw LineError(msg); }

// Splits a line into words. A double-quoted word may hold spaces; '#' outside
// quotes starts a comment.
std::vector<std::string> tokenize(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) fail("unterminated quote");
      word = std::string(line.substr(i + 1, end - i - 1));
      // No word in the result is ever empty, which lets parseManifest read head[0] and
      // prefix.back() without a test.
      if (word.empty()) fail("empty quoted word");
      i = end + 1;
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
        fail("quote must end a word");
    } else {
      size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
             line[end] != '#')
        ++end;
      word = std::string(line.substr(i, end - i));
      if (word.find('"') != std::string::npos) fail("stray quote in '" + word + "'");
      i = end;
    }
    out.push_back(std::move(word));
  }
  return out;
}

std::string quoteIfNeeded(const std::string& w) {
  return w.find_first_of(" \t#") == std::string::npos ? w : "\"" + w + "\"";
}

// Builds the normalised text used as a key: single spaces and no comment, so two lines that differ
// only in spacing or remarks compare equal in mergeManifest.
std::string joinWords(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) {
    if (!s.empty()) s += ' ';
    s += quoteIfNeeded(w);
  }
  return s;
}

// Reads a non-negative decimal int that must fill the whole of s. Signs are refused up front,
// since from_chars would accept a minus; the end-pointer test refuses trailing text such as
// '12px', and ec reports values too large for int.
int parseNumber(std::string_view s, const char* what) {
  int v = 0;
  if (s.empty() || s.front() == '-' || s.front() == '+') fail(std::string("bad ") + what + " '" + std::string(s) + "'");
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size())
    fail(std::string("bad ") + what + " '" + std::string(s) + "'");
  return v;
}

Size parseSize(std::string_view s) {
  size_t x = s.find('x');
  if (x == std::string_view::npos) fail("expected a size WxH, got '" + std::string(s) + "'");
  Size size{parseNumber(s.substr(0, x), "width"), parseNumber(s.substr(x + 1), "height")};
  if (size.w < 1 || size.h < 1) fail("size '" + std::string(s) + "' must be at least 1x1");
  if (size.w > kMaxPixels || size.h > kMaxPixels) fail("size '" + std::string(s) + "' is too large");
  return size;
}

Rect parseRect(std::string_view s) {
  size_t at = s.find('@');
  // With an '@' present, the comma is looked for only after it. In '50x110@974,381' the '@' is at
  // 6 and the comma at 10, which gives x 974, y 381, width 50 and height 110.
  size_t comma = s.find(',', at == std::string_view::npos ? 0 : at);
  if (at == std::string_view::npos || comma == std::string_view::npos)
    fail("expected a place WxH@X,Y, got '" + std::string(s) + "'");
  Size size = parseSize(s.substr(0, at));
  return {parseNumber(s.substr(at + 1, comma - at - 1), "x"), parseNumber(s.substr(comma + 1), "y"),
          size.w, size.h};
}

bool isRectWord(std::string_view s) { return s.find('@') != std::string_view::npos; }

// Expands a list such as '1-3,7' into 1, 2, 3, 7, with each number held within 1 to frameCount.
// The result is sorted and free of duplicates however the list was written: planSheet finds a
// frame's position by binary search, and parseRule takes front() as the lowest frame.
std::vector<int> parseFrames(std::string_view s, int frameCount) {
  std::vector<int> frames;
  size_t start = 0;
  // The <= lets an empty last part through to parseNumber, so a trailing comma as in '1,' is an
  // error and not ignored.
  while (start <= s.size()) {
    size_t end = s.find(',', start);
    if (end == std::string_view::npos) end = s.size();
    std::string_view part = s.substr(start, end - start);
    size_t dash = part.find('-');
    int first = parseNumber(part.substr(0, dash), "frame");
    int last = dash == std::string_view::npos ? first : parseNumber(part.substr(dash + 1), "frame");
    if (first < 1 || last > frameCount || first > last)
      fail("frames '" + std::string(part) + "' are not within 1-" + std::to_string(frameCount));
    for (int f = first; f <= last; ++f) frames.push_back(f);
    start = end + 1;
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

void checkInside(const Rect& r, const Size& canvas, const std::string& word) {
  if (r.x + r.w > canvas.w || r.y + r.h > canvas.h)
    fail("place '" + word + "' does not lie inside the " + std::to_string(canvas.w) + "x" +
         std::to_string(canvas.h) + " canvas");
}

void checkDrawn(const Rect& r, const std::string& word) {
  if (r.w <= 3 && r.h <= 3) fail("a drawn picture of at most 3x3 ('" + word + "') reads as blank; use 'blank'");
}

// Parses the optional trailing "every K"; returns the index after the rule's own words.
int takeEvery(std::vector<std::string>& words) {
  // Removes both words when found, so the argument counts and indexes in parseRule see only the
  // rule's own words. Without them K is 1.
  if (words.size() >= 2 && words[words.size() - 2] == "every") {
    int k = parseNumber(words.back(), "count after 'every'");
    if (k < 1) fail("'every' needs a count of at least 1");
    words.resize(words.size() - 2);
    return k;
  }
  return 1;
}

// Turns one rule line into a FrameRule, checked against the sheet's canvas and frame count. It
// takes words by value because takeEvery shortens them, while parseManifest still needs the full
// line, 'every K' included, for the sheet's key.
FrameRule parseRule(std::vector<std::string> words, const Sheet& sheet) {
  if (words.size() < 2) fail("a frame rule needs frames and a kind, e.g. '1-18 rect 50x110@974,381'");
  FrameRule rule;
  rule.frames = parseFrames(words[0], sheet.frameCount);
  const std::string kind = words[1];
  // Counts the words after frames and kind at the time of the call, so takeEvery has to run first
  // in the kinds that allow 'every'.
  auto expectArgs = [&](size_t lo, size_t hi, const char* usage) {
    size_t n = words.size() - 2;
    if (n < lo || n > hi) fail(std::string("usage: <frames> ") + usage);
  };
  if (kind == "rect") {
    rule.kind = RuleKind::Rect;
    rule.every = takeEvery(words);
    expectArgs(1, 1, "rect WxH@X,Y [every K]");
    rule.from = parseRect(words[2]);
    checkInside(rule.from, sheet.canvas, words[2]);
    checkDrawn(rule.from, words[2]);
  } else if (kind == "tween") {
    rule.kind = RuleKind::Tween;
    rule.every = takeEvery(words);
    expectArgs(2, 2, "tween WxH@X,Y WxH@X,Y [every K]");
    rule.from = parseRect(words[2]);
    rule.to = parseRect(words[3]);
    checkInside(rule.from, sheet.canvas, words[2]);
    checkInside(rule.to, sheet.canvas, words[3]);
    checkDrawn(rule.from, words[2]);
    checkDrawn(rule.to, words[3]);
  } else if (kind == "drift") {
    rule.kind = RuleKind::Drift;
    rule.every = takeEvery(words);
    expectArgs(0, 2, "drift [WxH] [WxH@X,Y] [every K]");
    rule.from = {0, 0, sheet.canvas.w, sheet.canvas.h};
    std::string sizeWord;
    for (size_t i = 2; i < words.size(); ++i) {
      if (isRectWord(words[i])) {
        rule.from = parseRect(words[i]);
        checkInside(rule.from, sheet.canvas, words[i]);
      } else {
        if (!sizeWord.empty()) fail("drift takes one picture size");
        sizeWord = words[i];
      }
    }
    // Settled only after the loop, because the default size depends on the area and the area may
    // be the last word.
    Size size = sizeWord.empty() ? defaultDriftSize(rule.from) : parseSize(sizeWord);
    if (size.w > rule.from.w || size.h > rule.from.h)
      fail("drift picture " + std::to_string(size.w) + "x" + std::to_string(size.h) +
           " is larger than its area");
    rule.to = {0, 0, size.w, size.h};
    checkDrawn(rule.to, sizeWord.empty() ? "default size" : sizeWord);
  } else if (kind == "full") {
    rule.kind = RuleKind::Full;
    expectArgs(0, 0, "full");
  } else if (kind == "blank") {
    rule.kind = RuleKind::Blank;
    expectArgs(0, 1, "blank [1|3]");
    if (words.size() == 3) {
      rule.blankSize = parseNumber(words[2], "blank size");
      if (rule.blankSize != 1 && rule.blankSize != 3) fail("a blank frame is 1 or 3 pixels square");
    }
  } else if (kind == "repeat") {
    rule.kind = RuleKind::Repeat;
    expectArgs(1, 1, "repeat N  or  <frames> repeat N-M");
    const std::string& src = words[2];
    size_t dash = src.find('-');
    rule.repeatFirst = parseNumber(src.substr(0, dash), "frame");
    rule.repeatLast = dash == std::string::npos ? rule.repeatFirst : parseNumber(src.substr(dash + 1), "frame");
    if (rule.repeatFirst < 1 || rule.repeatLast > sheet.frameCount || rule.repeatFirst > rule.repeatLast)
      fail("repeated frames '" + src + "' are not within 1-" + std::to_string(sheet.frameCount));
    if (dash == std::string::npos) {
      // frames is sorted, so testing the lowest one covers them all. planSheet relies on the
      // source being earlier, since it resolves frames in ascending order.
      if (rule.repeatFirst >= rule.frames.front())
        fail("frame " + std::to_string(rule.frames.front()) + " can only repeat an earlier frame");
    } else {
      int n = rule.repeatLast - rule.repeatFirst + 1;
      if (n != static_cast<int>(rule.frames.size()))
        fail("repeating " + std::to_string(n) + " frames onto " + std::to_string(rule.frames.size()) +
             " frames");
      // Sources pair with the sorted frames by position: '19-36 repeat 1-18' maps 19 to 1 and 36
      // to 18. Gaps in the list change the distance, so each pair is tested.
      for (size_t i = 0; i < rule.frames.size(); ++i)
        if (rule.repeatFirst + static_cast<int>(i) >= rule.frames[i])
          fail("frame " + std::to_string(rule.frames[i]) + " can only repeat an earlier frame");
    }
  } else {
    fail("unknown frame rule '" + kind + "' (rect, tween, drift, full, blank or repeat)");
  }
  return rule;
}

bool hasSuffix(const std::string& s, std::initializer_list<const char*> suffixes) {
  std::string lower = s;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* suf : suffixes) {
    std::string_view sv(suf);
    if (lower.size() > sv.size() && lower.compare(lower.size() - sv.size(), sv.size(), sv) == 0) return true;
  }
  return false;
}

void checkOutputPath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/' || path.find('\\') != std::string::npos)
    fail("'" + path + "' is not a relative file path");
  for (const auto& part : fs::path(path))
    if (part == ".." || part == ".") fail("'" + path + "' must not contain '.' or '..'");
}

// The name becomes part of 'sprites/<name>.png' and '.json', so a slash must not get in.
void checkSheetName(const std::string& name) {
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) fail("sheet name '" + name + "' has a bad character");
}

}  // namespace

Manifest parseManifest(std::string_view text, const std::string& fileName, const fs::path& baseDir) {
  Manifest m;
  std::vector<std::string> errors;
  Sheet* sheet = nullptr;   // the sheet that rule lines belong to
  bool skipRules = false;   // the last sheet line was faulty: its rules are not checked
  int lineNo = 0;
  size_t pos = 0;
  // pos passes text.size() only after the last piece is handled, so a last line without a newline
  // is still read; text ending in a newline just yields one more empty line.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    SourceLoc loc{fileName, lineNo};
    try {
      std::vector<std::string> words = tokenize(line);
      if (words.empty()) continue;
      const std::string& head = words[0];
      if (std::isdigit(static_cast<unsigned char>(head[0]))) {
        // Rules under a rejected sheet line are dropped without a message, so one bad sheet line
        // does not produce an error for each rule below it.
        if (skipRules) continue;
        if (!sheet) fail("frame rule outside a sheet");
        FrameRule rule = parseRule(words, *sheet);
        rule.line = lineNo;
        sheet->rules.push_back(std::move(rule));
        // The rules become part of the sheet's key, so two sheets with the same heading but
        // different rules count as different definitions.
        sheet->key += "\n" + joinWords(words);
        continue;
      }
      // A line that is not a rule closes the current sheet. This also keeps the pointer valid:
      // m.sheets grows only in the sheet branch below, which then points at the new element.
      sheet = nullptr;
      skipRules = false;
      if (head == "picture") {
        if (words.size() != 3) fail("usage: picture <path> <W>x<H>");
        checkOutputPath(words[1]);
        if (!hasSuffix(words[1], {".png", ".jpg", ".jpeg"})) fail("a picture is a .png or .jpg file");
        m.pictures.push_back({words[1], parseSize(words[2]), loc, joinWords(words)});
      } else if (head == "sound") {
        if (words.size() != 4) fail("usage: sound <path> <length ms> effect|voice|music");
        checkOutputPath(words[1]);
        if (!hasSuffix(words[1], {".mp3"})) fail("a sound is an .mp3 file");
        int ms = parseNumber(words[2], "length");
        if (ms < 20 || ms > kMaxSoundMs) fail("sound length must be 20 to " + std::to_string(kMaxSoundMs) + " ms");
        SoundKind kind;
        if (words[3] == "effect") kind = SoundKind::Effect;
        else if (words[3] == "voice") kind = SoundKind::Voice;
        else if (words[3] == "music") kind = SoundKind::Music;
        else fail("unknown sound kind '" + words[3] + "' (effect, voice or music)");
        m.sounds.push_back({words[1], ms, kind, loc, joinWords(words)});
      } else if (head == "json") {
        if (words.size() != 3) fail("usage: json <path> <source file>");
        checkOutputPath(words[1]);
        if (!hasSuffix(words[1], {".json"})) fail("a json entry makes a .json file");
        fs::path source = baseDir / words[2];
        source = source.lexically_normal();
        m.jsons.push_back({words[1], source, loc, "json " + words[1] + " " + source.string()});
      } else if (head == "sheet") {
        // Set before the checks, so that a throw from one of them leaves it on until the next line
        // that is not a rule.
        skipRules = true;
        if (words.size() != 5) fail("usage: sheet <name> <W>x<H> <frames> <prefix/>");
        checkSheetName(words[1]);
        Sheet s;
        s.name = words[1];
        s.canvas = parseSize(words[2]);
        s.frameCount = parseNumber(words[3], "frame count");
        if (s.frameCount < 1 || s.frameCount > kMaxFrames)
          fail("frame count must be 1 to " + std::to_string(kMaxFrames));
        s.prefix = words[4];
        if (s.prefix.back() != '/') fail("frame-name prefix '" + s.prefix + "' must end in '/'");
        s.loc = loc;
        s.key = joinWords(words);
        m.sheets.push_back(std::move(s));
        sheet = &m.sheets.back();
        skipRules = false;
      } else {
        fail("unknown entry '" + head + "' (picture, sound, json, sheet, or frames of a sheet)");
      }
    } catch (const LineError& e) {
      errors.push_back(describe(loc) + ": " + e.what());
    }
  }
  if (!errors.empty()) {
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    throw ManifestError(all);
  }
  return m;
}

namespace {

struct Owner {
  SourceLoc loc;
  std::string key;
};

}  // namespace

// Passes both manifests through the same claims, a first, so a path repeated inside one of them is
// found as well. An identical repeat is dropped and the first entry kept; a repeat with another
// key adds an error, and the errors are thrown together at the end.
void mergeManifest(Manifest& a, Manifest b) {
  std::map<std::string, Owner> owners;
  std::vector<std::string> errors;
  // Registers an output; returns false if an identical definition already exists.
  auto claim = [&](const std::string& path, const SourceLoc& loc, const std::string& key) {
    auto [it, inserted] = owners.try_emplace(path, Owner{loc, key});
    if (inserted) return true;
    if (it->second.key != key)
      errors.push_back(describe(loc) + ": '" + path + "' is already defined differently at " +
                       describe(it->second.loc));
    return false;
  };
  Manifest merged;
  auto add = [&](Manifest& from) {
    for (auto& p : from.pictures)
      if (claim(p.path, p.loc, p.key)) merged.pictures.push_back(std::move(p));
    for (auto& s : from.sounds)
      if (claim(s.path, s.loc, s.key)) merged.sounds.push_back(std::move(s));
    for (auto& j : from.jsons)
      if (claim(j.path, j.loc, j.key)) merged.jsons.push_back(std::move(j));
    for (auto& s : from.sheets) {
      // A sheet makes two outputs, and both are claimed so that a json entry for the same
      // 'sprites/<name>.json' clashes with it.
      bool first = claim("sprites/" + s.name + ".png", s.loc, s.key);
      claim("sprites/" + s.name + ".json", s.loc, s.key);
      if (first) merged.sheets.push_back(std::move(s));
    }
  };
  add(a);
  add(b);
  if (!errors.empty()) {
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    throw ManifestError(all);
  }
  a = std::move(merged);
}

Manifest loadManifestDir(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw ManifestError(dir.string() + ": not a folder\n");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
  // directory_iterator gives no fixed order; sorting makes the merged order, and which duplicate
  // is reported as already defined, repeatable.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw ManifestError(dir.string() + ": no manifest files (*.txt)\n");
  Manifest all;
  std::string errors;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      errors += file.string() + ": cannot be read\n";
      continue;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
      // Merging into the empty first manifest also checks a single file against itself. JSON
      // sources resolve against the file's own folder.
      mergeManifest(all, parseManifest(text.str(), file.string(), file.parent_path()));
    } catch (const ManifestError& e) {
      errors += e.what();
    }
  }
  if (!errors.empty()) throw ManifestError(errors);
  return all;
}

}  // namespace resgen
