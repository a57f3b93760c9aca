/*
 * Holds the shared settings record and turns the run's device class into scales and offsets for
 * pictures and sheets. The loaders leave a picture at scale 0.5; the scaling helpers look up a
 * pair with byClass and overwrite that scale, so the last one called wins. Because byClass answers
 * for ipad until configureLaunch has run, the launch must be configured before these helpers are
 * used. The JSON functions go through the engine's files and fail softly: an empty list on
 * reading, a console line on writing.
 */
#include "app/data.h"

namespace app {

Data data;

void resetData() { data = Data{}; }

namespace {

eng::Picture loadRetinaGraphic(const std::string& path) {
  eng::Display& display = eng::engine().display();
  // A first picture at the file's full resolution tells its pixel size.
  eng::Picture probe = display.picture(eng::Group(), path);
  const float w = probe.width();
  const float h = probe.height();
  // The measured size becomes the base size and the scale below halves it: a 200 x 100 file keeps
  // base size 200 x 100 and is drawn 100 x 50.
  eng::Picture result = display.picture(eng::Group(), path, w, h);
  result.setPosition(probe.x(), probe.y());
  result.setScale(0.5f, 0.5f);
  probe.remove();
  return result;
}

void setScale(eng::Node object, const ByClass<ScalePair>& table) {
  const ScalePair& s = byClass(table);
  object.setScale(s.x, s.y);
}

}  // namespace

eng::Picture loadRetinaGraphicPng(const std::string& path) { return loadRetinaGraphic(path); }
eng::Picture loadRetinaGraphicJpg(const std::string& path) { return loadRetinaGraphic(path); }

const ByClass<ScalePair>& scalingObjectTable() {
  static const ByClass<ScalePair> t = {{{0.5f, 0.5f},
                                        {0.5f, 0.5f},
                                        {0.45f, 0.5f},
                                        {0.35f, 0.5f},
                                        {0.44f, 0.5f},
                                        {0.4f, 0.5f},
                                        {0.5f, 0.5f}}};
  return t;
}

const ByClass<ScalePair>& sheetScalingObjectTable() {
  static const ByClass<ScalePair> t = {
      {{1, 1}, {0.9f, 0.9f}, {0.9f, 1}, {0.75f, 1}, {0.9f, 1}, {0.8f, 1.05f}, {0.9f, 0.9f}}};
  return t;
}

const ByClass<ScalePair>& sheetScalingTable() {
  static const ByClass<ScalePair> t = {{{1, 1}, {1.12f, 1}, {0.94f, 1}, {0.95f, 1.2f}, {0.94f, 1}, {1, 1.25f}, {1, 1}}};
  return t;
}

const ByClass<ScalePair>& pageScalingTable() {
  // Differs from sheetScalingTable in two classes: otherUpTo860 has (0.75, 1) here, not (0.95,
  // 1.2), and otherOver960 has a y scale of 1.2, not 1.25.
  static const ByClass<ScalePair> t = {{{1, 1}, {1.12f, 1}, {0.94f, 1}, {0.75f, 1}, {0.94f, 1}, {1, 1.2f}, {1, 1}}};
  return t;
}

const ByClass<float>& nextOffsetXTable() {
  static const ByClass<float> t = {0, -5, -2, -5, 3, 0, -30};
  return t;
}

const ByClass<float>& backOffsetXTable() {
  // Each entry is the negative of the one in nextOffsetXTable, which keeps the two arrows mirrored
  // about centerX; change both tables together.
  static const ByClass<float> t = {0, 5, 2, 5, -3, 0, 30};
  return t;
}

void scalingObject(eng::Node object) { setScale(object, scalingObjectTable()); }
void sheetScalingObject(eng::Node object) { setScale(object, sheetScalingObjectTable()); }
void sheetScaling(eng::Node object) { setScale(object, sheetScalingTable()); }

eng::Picture scaledPicture(eng::Group parent, const std::string& file) {
  eng::Picture p = loadRetinaGraphicPng(Data::assets + file);
  // Replaces the loader's 0.5: for otherUpTo860 a 200 x 100 file ends at (0.35, 0.5) and is drawn
  // 70 x 50.
  scalingObject(p);
  parent.insert(p);
  return p;
}

eng::Picture scaledPicture(eng::Group parent, const std::string& file, ScalePair scale) {
  eng::Picture p = loadRetinaGraphicPng(Data::assets + file);
  p.setScale(scale.x, scale.y);
  parent.insert(p);
  return p;
}

ScalePair pageScaling() { return byClass(pageScalingTable()); }
float nextOffsetX() { return byClass(nextOffsetXTable()); }
float backOffsetX() { return byClass(backOffsetXTable()); }

eng::Json fetchData(const std::string& name, eng::Dir dir) {
  std::optional<std::string> text = eng::engine().files().read(name, dir);
  // A caller cannot tell an unreadable file from one that holds an empty list.
  if (!text) return eng::Json::array();
  std::optional<eng::Json> decoded = eng::decodeJson(*text);
  if (!decoded) return eng::Json::array();
  return std::move(*decoded);
}

void saveData(const eng::Json& table, const std::string& name) {
  // Captures the name by value because the write's failure callback keeps a copy of this lambda
  // and may run after saveData has returned.
  const auto told = [name](const std::string& why) {
    const std::string what = eng::engine().files().exists(name, eng::Dir::Documents) ? "it keeps its old content"
                                                                                      : "nothing was written";
    eng::engine().console("saveData: " + why + "; " + what);
  };
  const std::optional<std::string> text = eng::encodeJson(table);
  if (!text) {
    told("could not encode " + name + ": it is nested too deeply");
    return;
  }
  eng::engine().writeDocument(name, *text, [told, name] { told("could not write " + name + " in the documents folder"); });
}

}  // namespace app
