// Random input everywhere in the app, on every device class: every scene, the two overlays and the
// pop-ups of the parents' page, each reached by its real road from launch (the loading screen and
// the splash, the menu's buttons, the gate's challenge read off the screen, the lessons and the
// drag activity finished as a child finishes them), then the runner's monkey let loose there for
// a few virtual minutes, tapping and dragging anywhere and on the objects that take input. Any
// error line since launch fails, and so does a road that does not arrive; a hang is caught by the
// virtual-time bound of each road step and the monkey, and by the test's timeout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/scene.h"
#include "do_world.h"
#include "engine/runner.h"
#include "how_harness.h"
#include "parent_world.h"
#include "scenes/games/levelmenu.h"

namespace {

using apptest::SectionWorld;

// Virtual time the monkey runs in each place.
constexpr double kMonkeySeconds = 180;
// The longest a road step may take to arrive (the story's pages go on by themselves).
constexpr eng::Ms kStepBound = 120000;

// The section a place belongs to, which chooses the world its road is driven in.
enum class Section { shell, what, how, dos, games, parent };

using Step = std::function<void(SectionWorld&)>;

// A step driven in the world of a section (HowRun, DoWorld, ParentWorld).
template <class W>
Step as(std::function<void(W&)> step) {
  return [step](SectionWorld& w) { step(dynamic_cast<W&>(w)); };
}

struct Place {
  std::string name;   // a scene name, or what else the place is
  Section section;
  std::string from;   // the place the road comes from; "" for the launch
  Step step;          // what leads there from `from`; none when the app goes there by itself
  std::string scene;  // the scene shown there (or the overlay); "" when `arrived` says
  std::function<bool(SectionWorld&)> arrived = {};
  std::function<void(eng::EngineOptions&)> options = {};
};

Step tapNamed(const std::string& name) {
  return [name](SectionWorld& w) { EXPECT_TRUE(w.tapNamed(name)) << name << " did not show"; };
}

// A lesson finished as a child finishes it, then its next arrow.
Step lessonNext(const std::string& lesson) {
  return as<howtest::HowRun>([lesson](howtest::HowRun& r) {
    howtest::reveal(r, lesson);
    ASSERT_TRUE(r.next()) << lesson << " shows no next arrow";
    r.tap(r.next());
  });
}

// The first visit's instructions card put away, then a level button.
Step level(int row) {
  return [row](SectionWorld& w) {
    if (eng::Node card = w.shownNamed("instructionsCard")) w.tap(SectionWorld::centre(card));
    EXPECT_TRUE(w.tapNamed(games::kLevelRows[std::size_t(row)].name));
  };
}

// Every place of the app, each after the place its road comes from.
const std::vector<Place>& places() {
  static const std::vector<Place> all = [] {
    std::vector<Place> p = {
        {"splash", Section::shell, "", {}, "splash"},
        {"menu", Section::shell, "splash", {}, "menu"},

        {"select", Section::what, "menu", tapNamed("select"), "select"},
        // The girl's story on half the device classes, the boy's on the others.
        {"whatStart", Section::what, "select",
         [](SectionWorld& w) { tapNamed(app::classIndex(app::deviceClass()) % 2 ? "select_boy" : "select_girl")(w); },
         "whatStart"},
        {"whatOne", Section::what, "whatStart", {}, "whatOne"},
        {"whatTwo", Section::what, "whatOne", {}, "whatTwo"},
        {"whatThree", Section::what, "whatTwo", {}, "whatThree"},
        {"whatFour", Section::what, "whatThree", {}, "whatFour"},
        {"whatFive", Section::what, "whatFour", {}, "whatFive"},
        {"whatSix", Section::what, "whatFive", {}, "whatSix"},
        {"dhisumdhisumintro", Section::what, "whatSix", {}, "dhisumdhisumintro"},
        {"dhisumdhisum", Section::what, "dhisumdhisumintro", {}, "dhisumdhisum"},
        {"whatSeven", Section::what, "dhisumdhisum", tapNamed("next"), "whatSeven"},

        {"howOne", Section::how, "menu", tapNamed("howOne"), "howOne"},
        {"howTwo", Section::how, "howOne", lessonNext("howOne"), "howTwo"},
        {"howThree", Section::how, "howTwo", lessonNext("howTwo"), "howThree"},
        {"howFour", Section::how, "howThree", lessonNext("howThree"), "howFour"},
        {"howFiveIntro", Section::how, "howFour", lessonNext("howFour"), "howFiveIntro"},
        {"howFive", Section::how, "howFiveIntro", {}, "howFive"},
        {"howSixIntro", Section::how, "howFive", lessonNext("howFive"), "howSixIntro"},
        {"howSix", Section::how, "howSixIntro", {}, "howSix"},
        {"howSeven", Section::how, "howSix", lessonNext("howSix"), "howSeven"},
        {"howEight", Section::how, "howSeven", lessonNext("howSeven"), "howEight"},

        {"dodragIntro", Section::dos, "menu", tapNamed("dodragIntro"), "dodragIntro"},
        {"dodrag", Section::dos, "dodragIntro", {}, "dodrag"},
        {"dodrag result screen", Section::dos, "dodrag",
         as<dotest::DoWorld>([](dotest::DoWorld& w) {
           w.e.advance(w.len(dotest::english("do_drag_intro.mp3")));  // dragging opens at its end
           dotest::fillSlots(w, {1, 2, 3, 4});
         }),
         "",
         [](SectionWorld& w) { return apptest::shown(dynamic_cast<dotest::DoWorld&>(w).picture(dotest::asset("do_drag_savebtn.png"))); }},
        {"quizIntro", Section::dos, "dodrag result screen", as<dotest::DoWorld>([](dotest::DoWorld& w) {
           ASSERT_FALSE(w.sprites("nextanim").empty());
           w.tap(SectionWorld::centre(w.sprites("nextanim").front()));
         }),
         "quizIntro"},
        {"quiz", Section::dos, "quizIntro", {}, "quiz"},
        {"quiz certificate", Section::dos, "quiz",
         as<dotest::DoWorld>([](dotest::DoWorld& w) {
           w.e.advance(1000 + 100 + 500);  // the first question slides into place
           dotest::answerAllRight(w);
         }),
         "",
         [](SectionWorld& w) {
           return apptest::shown(dynamic_cast<dotest::DoWorld&>(w).picture(dotest::asset("do_quiz_camera.png")));
         }},

        {"gameMenu", Section::games, "menu", tapNamed("gameMenu"), "gameMenu"},
        {"memoryGameMenu", Section::games, "gameMenu", tapNamed("memoryGameMenu"), "memoryGameMenu"},
        {"memoryGame", Section::games, "memoryGameMenu", level(0), "memoryGame"},
        {"memoryGame, hard", Section::games, "memoryGameMenu", level(2), "memoryGame"},
        {"findmeGameMenu", Section::games, "gameMenu", tapNamed("findmeGameMenu"), "findmeGameMenu"},
        {"findmeGame", Section::games, "findmeGameMenu", level(0), "findmeGame"},
        {"findmeGame, hard", Section::games, "findmeGameMenu", level(2), "findmeGame"},

        {"passcode", Section::parent, "menu", tapNamed("passcode"), "passcode"},
        {"parent", Section::parent, "passcode",
         as<parenttest::ParentWorld>([](parenttest::ParentWorld& w) {
           ASSERT_TRUE(w.advanceUntil(5000, [&] { return !w.texts("passcode").empty(); }));
           w.enterGate();
         }),
         "parent"},
        {"articles", Section::parent, "parent",
         as<parenttest::ParentWorld>([](parenttest::ParentWorld& w) { w.tapItem("parent_articlebtn.png"); }), "articles"},
        {"cradits", Section::parent, "parent",
         as<parenttest::ParentWorld>([](parenttest::ParentWorld& w) { w.tapItem("parent_creditbtn.png"); }), "cradits"},
        {"video pop-up", Section::parent, "parent",
         as<parenttest::ParentWorld>([](parenttest::ParentWorld& w) { w.tapItem("parent_tab1.png"); }), "",
         [](SectionWorld& w) { return w.e.links().webPopupOpen(); }},
        {"share alert", Section::parent, "parent",
         as<parenttest::ParentWorld>([](parenttest::ParentWorld& w) { w.tapItem("parent_share.png"); }), "",
         [](SectionWorld& w) { return w.e.dialogs().open() > 0; }, [](eng::EngineOptions& o) { o.services.share = false; }},
    };
    return p;
  }();
  return all;
}

const Place& place(const std::string& name) {
  for (const Place& p : places())
    if (p.name == name) return p;
  ADD_FAILURE() << "no place " << name;
  return places().front();
}

std::unique_ptr<SectionWorld> worldFor(const Place& target, const apptest::Device& d) {
  const auto options = [&target](eng::EngineOptions& o) {
    if (target.options) target.options(o);
  };
  switch (target.section) {
    case Section::how:
      return std::make_unique<howtest::HowRun>(d, test::resourcesDir(), apptest::Start::launch);
    case Section::dos:
      return std::make_unique<dotest::DoWorld>(d, test::resourcesDir(), apptest::Start::launch);
    case Section::parent:
      return std::make_unique<parenttest::ParentWorld>(d, options, apptest::Start::launch);
    default:
      return std::make_unique<SectionWorld>(d, options, apptest::Start::launch);
  }
}

bool arrived(SectionWorld& w, const Place& p) {
  if (p.arrived) return p.arrived(w);
  return w.current() == p.scene || w.overlay() == p.scene;
}

// Drives a fresh launch along the road to the place; false (with a failure) when it did not come.
bool reach(SectionWorld& w, const Place& target) {
  std::vector<const Place*> road;
  for (const Place* p = &target;; p = &place(p->from)) {
    road.insert(road.begin(), p);
    if (p->from.empty()) break;
  }
  for (const Place* p : road) {
    if (p->step) p->step(w);
    if (::testing::Test::HasFatalFailure()) return false;
    if (!w.advanceUntil(kStepBound, [&] { return arrived(w, *p); })) {
      ADD_FAILURE() << "the road to " << target.name << " did not reach " << p->name << " (at " << w.current() << ")";
      return false;
    }
  }
  return true;
}

std::string sectionName(Section s) {
  static const char* const names[] = {"shell", "what", "how", "do", "games", "parent"};
  return names[int(s)];
}

struct Run {
  Section section;
  std::size_t device;
};

void PrintTo(const Run& run, std::ostream* os) {
  *os << sectionName(run.section) << " on " << app::deviceClassName(apptest::devices()[run.device].cls);
}

class AppMonkey : public ::testing::TestWithParam<Run> {};

// Each place of the section on the device: reached by its road, then the monkey; no error line,
// and the scenes the monkey went on to show are told.
TEST_P(AppMonkey, EveryPlaceReachedByItsRoadThenRandomInput) {
  const apptest::Device& d = apptest::devices()[GetParam().device];
  for (std::size_t i = 0; i < places().size(); ++i) {
    const Place& p = places()[i];
    if (p.section != GetParam().section) continue;
    SCOPED_TRACE(std::string(app::deviceClassName(d.cls)) + ", " + p.name);
    std::unique_ptr<SectionWorld> w = worldFor(p, d);
    if (!reach(*w, p)) continue;
    const eng::Ms from = w->e.now();
    const std::size_t before = w->e.trace().lines().size();  // the road's lines, its arrival too
    std::string error;
    EXPECT_EQ(eng::runMonkey(w->e, kMonkeySeconds, 1000 * i + GetParam().device, error), 0) << error;
    EXPECT_GE(w->e.now(), from + eng::Ms(kMonkeySeconds * 1000));
    std::set<std::string> shown;
    const auto& lines = w->e.trace().lines();
    for (std::size_t k = before; k < lines.size(); ++k)
      if (lines[k].text.rfind("scene show ", 0) == 0) shown.insert(lines[k].text.substr(11));
    std::string line = "[ reached  ] " + std::string(app::deviceClassName(d.cls)) + ", " + p.name + ":";
    for (const std::string& s : shown) line += " " + s;
    std::printf("%s\n", line.c_str());
  }
}

std::vector<Run> runs() {
  std::vector<Run> out;
  for (Section s : {Section::shell, Section::what, Section::how, Section::dos, Section::games, Section::parent})
    for (std::size_t d = 0; d < apptest::devices().size(); ++d) out.push_back({s, d});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Sections, AppMonkey, ::testing::ValuesIn(runs()), [](const ::testing::TestParamInfo<Run>& run) {
  return sectionName(run.param.section) + "_" + app::deviceClassName(apptest::devices()[run.param.device].cls);
});

// The places hold every scene the app registers, so that a scene added later is not left out.
TEST(AppMonkeyPlaces, HoldEveryRegisteredScene) {
  std::set<std::string> scenes;
  for (const Place& p : places()) {
    scenes.insert(p.scene);
    if (!p.from.empty()) place(p.from);  // every road leads back to the launch
  }
  for (const std::string& name : app::registeredScenes()) EXPECT_TRUE(scenes.count(name)) << name << " has no place";
}

}  // namespace
