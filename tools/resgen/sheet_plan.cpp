/*
 * Works out which distinct pictures a sheet needs, where they lie in its image, and the JSON that
 * describes them. planSheet settles one rule per frame, then walks the frames in ascending order,
 * either reusing a picture or adding one, and lets packShelves position the pictures. The vectors
 * pictures and packed share one index, and framePicture maps frames to it. sheetDescriptor reads
 * the plan back and must be given the sheet it was made from.
 */
#include "sheet_plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <stdexcept>

namespace resgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

int lerpRound(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

Rect tweenPlace(const Rect& from, const Rect& to, double t) {
  // Edges are interpolated, not width and height, so each edge moves on its own without rounding
  // jitter. From 10 wide at x 0 to 20 wide at x 10, t = 0.5 gives edges 5 and 20, so a width of
  // 15.
  int x0 = lerpRound(from.x, to.x, t);
  int y0 = lerpRound(from.y, to.y, t);
  int x1 = lerpRound(from.x + from.w, to.x + to.w, t);
  int y1 = lerpRound(from.y + from.h, to.y + to.h, t);
  Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
  if (r.w <= 3 && r.h <= 3) r.w = 4;  // never small enough to read as blank
  return r;
}

// One turn around the area over the rule's frames, starting at its left side.
Rect driftPlace(const Rect& area, Size size, size_t index, size_t count) {
  // Dividing by count and not count - 1 stops one step short of the start, so a loop does not show
  // the starting place twice. A 20x20 picture in a 100x100 area over 4 frames visits (0,40),
  // (40,0), (80,40) and (40,80).
  double angle = kPi + 2.0 * kPi * static_cast<double>(index) / static_cast<double>(count);
  double rx = (area.w - size.w) / 2.0;
  double ry = (area.h - size.h) / 2.0;
  return {area.x + static_cast<int>(std::lround(rx + rx * std::cos(angle))),
          area.y + static_cast<int>(std::lround(ry + ry * std::sin(angle))), size.w, size.h};
}

}  // namespace

std::vector<Rect> packShelves(const std::vector<Size>& sizes, Size& imageOut) {
  std::vector<Rect> out(sizes.size());
  if (sizes.empty()) {
    imageOut = {1, 1};
    return out;
  }
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Tallest first, so the first box of a shelf sets its height; the stable sort keeps equal sizes
  // in input order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return sizes[a].h != sizes[b].h ? sizes[a].h > sizes[b].h : sizes[a].w > sizes[b].w;
  });
  double area = 0;
  int widest = 0;
  for (const Size& s : sizes) {
    area += double(s.w + 2) * double(s.h + 2);
    widest = std::max(widest, s.w + 2);
  }
  // Aims at a roughly square image with a tenth to spare. Four 10x10 pictures become 12x12 boxes
  // of 576 in all, so the width is ceil(sqrt(633.6)) = 26: two boxes per shelf and an image of
  // 24x24.
  int shelfWidth = std::max(widest, static_cast<int>(std::ceil(std::sqrt(area * 1.1))));
  int x = 0, y = 0, shelfHeight = 0, imageWidth = 0;
  for (size_t i : order) {
    int bw = sizes[i].w + 2, bh = sizes[i].h + 2;
    if (x > 0 && x + bw > shelfWidth) {
      y += shelfHeight;
      x = 0;
      shelfHeight = 0;
    }
    out[i] = {x + 1, y + 1, sizes[i].w, sizes[i].h};
    x += bw;
    shelfHeight = std::max(shelfHeight, bh);
    imageWidth = std::max(imageWidth, x);
  }
  imageOut = {imageWidth, y + shelfHeight};
  return out;
}

SheetPlan planSheet(const Sheet& sheet) {
  const int n = sheet.frameCount;
  // Indexed by frame number, with slot 0 unused; -1 marks a frame that no rule names.
  std::vector<int> ruleOf(static_cast<size_t>(n) + 1, -1);
  for (size_t r = 0; r < sheet.rules.size(); ++r)
    for (int f : sheet.rules[r].frames) ruleOf[static_cast<size_t>(f)] = static_cast<int>(r);

  FrameRule fallback;  // frames that no rule names drift around the canvas
  fallback.kind = RuleKind::Drift;
  fallback.from = {0, 0, sheet.canvas.w, sheet.canvas.h};
  Size fallbackSize = defaultDriftSize(fallback.from);
  fallback.to = {0, 0, fallbackSize.w, fallbackSize.h};
  for (int f = 1; f <= n; ++f)
    if (ruleOf[static_cast<size_t>(f)] < 0) fallback.frames.push_back(f);

  SheetPlan plan;
  plan.framePicture.assign(static_cast<size_t>(n), -1);
  std::map<int, int> blankPicture;  // blank size -> picture
  auto pictureOf = [&](int frame) -> int& { return plan.framePicture[static_cast<size_t>(frame - 1)]; };

  for (int f = 1; f <= n; ++f) {
    const int r = ruleOf[static_cast<size_t>(f)];
    const FrameRule& rule = r >= 0 ? sheet.rules[static_cast<size_t>(r)] : fallback;
    // Position in the rule's full list, counting frames that a later rule has taken over, so an
    // override does not shift the rest of a tween or drift.
    const size_t index = static_cast<size_t>(
        std::lower_bound(rule.frames.begin(), rule.frames.end(), f) - rule.frames.begin());
    const size_t count = rule.frames.size();

    if (rule.kind == RuleKind::Repeat) {
      int source = rule.repeatFirst == rule.repeatLast ? rule.repeatFirst
                                                        : rule.repeatFirst + static_cast<int>(index);
      // The source comes before f, as parseRule checked, so its picture is already settled.
      pictureOf(f) = pictureOf(source);
      continue;
    }
    if (rule.kind == RuleKind::Blank) {
      auto [it, inserted] = blankPicture.try_emplace(rule.blankSize, static_cast<int>(plan.pictures.size()));
      if (inserted)
        plan.pictures.push_back({PictureKind::Blank, {0, 0, rule.blankSize, rule.blankSize}, f});
      pictureOf(f) = it->second;
      continue;
    }
    if (rule.every > 1) {
      // Rounds index down to a multiple of every: with every 3, index 4 goes to 3, the fourth
      // frame of the rule. If another rule took that anchor frame, f gets a picture of its own.
      int anchor = rule.frames[index / static_cast<size_t>(rule.every) * static_cast<size_t>(rule.every)];
      if (anchor != f && ruleOf[static_cast<size_t>(anchor)] == r) {
        pictureOf(f) = pictureOf(anchor);
        continue;
      }
    }
    SheetPicture pic;
    pic.frame = f;
    switch (rule.kind) {
      case RuleKind::Rect:
        pic.place = rule.from;
        break;
      case RuleKind::Tween: {
        // A single frame stays at the first place, which also avoids dividing by zero.
        double t = count > 1 ? static_cast<double>(index) / static_cast<double>(count - 1) : 0.0;
        pic.place = tweenPlace(rule.from, rule.to, t);
        break;
      }
      case RuleKind::Drift:
        pic.place = driftPlace(rule.from, {rule.to.w, rule.to.h}, index, count);
        break;
      case RuleKind::Full:
        pic.kind = PictureKind::Full;
        pic.place = {0, 0, sheet.canvas.w, sheet.canvas.h};
        break;
      default:
        break;
    }
    pictureOf(f) = static_cast<int>(plan.pictures.size());
    plan.pictures.push_back(pic);
  }

  std::vector<Size> sizes;
  sizes.reserve(plan.pictures.size());
  for (const auto& p : plan.pictures) sizes.push_back({p.place.w, p.place.h});
  plan.packed = packShelves(sizes, plan.image);
  if (plan.image.w > kMaxSheetSide || plan.image.h > kMaxSheetSide)
    throw std::runtime_error("sheet image would be " + std::to_string(plan.image.w) + "x" +
                             std::to_string(plan.image.h) + " (at most " + std::to_string(kMaxSheetSide) +
                             "); use smaller drawings or 'every K' on long runs");
  return plan;
}

nlohmann::ordered_json sheetDescriptor(const Sheet& sheet, const SheetPlan& plan) {
  using json = nlohmann::ordered_json;
  json frames = json::array();
  json index = json::object();
  for (int f = 1; f <= sheet.frameCount; ++f) {
    size_t p = static_cast<size_t>(plan.framePicture[static_cast<size_t>(f - 1)]);
    const SheetPicture& pic = plan.pictures[p];
    const Rect& at = plan.packed[p];
    json frame = {{"x", at.x}, {"y", at.y}, {"width", at.w}, {"height", at.h}};
    if (pic.kind != PictureKind::Full) {
      frame["sourceX"] = pic.place.x;
      frame["sourceY"] = pic.place.y;
      frame["sourceWidth"] = sheet.canvas.w;
      frame["sourceHeight"] = sheet.canvas.h;
    }
    frames.push_back(std::move(frame));
    char counter[16];
    // Counters start at 0 while the values are 1-based: frame 1 under prefix 'walk/' becomes
    // 'walk/0000': 1. kMaxFrames keeps them to four digits.
    std::snprintf(counter, sizeof counter, "%04d", f - 1);
    index[sheet.prefix + counter] = f;
  }
  json sheetJson = {{"frames", std::move(frames)},
                    {"sheetContentWidth", plan.image.w},
                    {"sheetContentHeight", plan.image.h}};
  return json{{"sheet", std::move(sheetJson)}, {"frameIndex", std::move(index)}};
}

}  // namespace resgen
