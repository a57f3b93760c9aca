// The display tree: groups, pictures, filled rectangles, texts and sprites.
//
// A group may clip what it holds to a rectangle of its own (drawing and taps alike) and may pass
// insertions on to an inner group (a scroll view's page). The stage holds the scene layer and
// whatever is put on it; the system layer (alerts, pop-ups) draws above all of them, takes input
// first and is left out of screen captures.
//
// Objects are reached through handles. A handle to a removed object stays valid to hold and
// every operation on it does nothing (queries give neutral values), so "remove it if it still
// exists" is simply remove(). A removed object is dead at once; its memory, listeners included,
// is freed only after the current handler returns.
//
// Coordinates are content units, x to the right, y downwards. An object's x, y is where its
// anchor point lies in its parent; anchors run 0..1 over the object's own box (a sprite's box is
// its whole canvas). Rotation is in degrees, positive clockwise on the screen. Groups have no
// box of their own: their x, y is the origin of their children.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "callback.h"
#include "image.h"
#include "loop.h"
#include "sheet.h"
#include "types.h"

namespace eng {

class Node;
class Group;
class Display;

enum class NodeKind { Group, Picture, Box, Text, Sprite };
enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct TapEvent {
  float x = 0;
  float y = 0;
};

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  float x = 0;
  float y = 0;
  float startX = 0;  // where the touch began
  float startY = 0;
};

// A listener returns true when it handled the event: objects beneath then do not get it.
using TapListener = std::function<bool(Node target, const TapEvent&)>;
using TouchListener = std::function<bool(Node target, const TouchEvent&)>;

// The keys the engine's pop-ups answer. A key goes to the topmost shown object that listens for
// keys, and to no other.
enum class Key { Enter, Space, Escape };
using KeyListener = std::function<void(Node target, Key)>;

enum class TextAlign { Left, Center, Right };

struct TextStyle {
  std::string font;     // family name, e.g. "Tahoma Normal"
  float size = 24;      // content units
  float wrapWidth = 0;  // 0: one line
  TextAlign align = TextAlign::Left;
};

// One line of a laid-out text: a range of the text's bytes and the line's width as drawn.
struct TextLine {
  std::size_t begin = 0;
  std::size_t length = 0;
  int width = 0;
};

// A text as the fonts lay it out: its lines, each `lineSkip` below the one before, filling a box
// of `size` (a wrapped text with more than one line is as wide as its wrap width).
struct TextLayout {
  Size size;
  int lineSkip = 0;
  std::vector<TextLine> lines;
  // What was left out of a text too long to show whole (for the console); empty for a whole text.
  std::string cut;
};

// 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine then(const Affine& outer) const;  // outer * this
  bool invert(Affine& out) const;
  bool axisAligned() const { return b == 0 && c == 0; }
};

namespace detail {
struct NodeImpl;
struct ScrollState;
}

class Node {
 public:
  Node() = default;
  bool alive() const;
  explicit operator bool() const { return alive(); }
  bool operator==(const Node& o) const { return impl() == o.impl(); }

  NodeKind kind() const;
  // Detaches and destroys the object (a group with all it holds). Removing twice does nothing.
  void remove();
  // Moves the object to the top of its own parent.
  void toFront();
  Group parent() const;

  float x() const;
  float y() const;
  void setX(float x);
  void setY(float y);
  void setPosition(float x, float y);
  float anchorX() const;
  float anchorY() const;
  void setAnchor(float ax, float ay);
  float xScale() const;
  float yScale() const;
  void setScale(float sx, float sy);
  void setXScale(float sx);
  void setYScale(float sy);
  float rotation() const;
  void setRotation(float degrees);
  float alpha() const;
  void setAlpha(float a);
  bool visible() const;
  void setVisible(bool v);
  // The object's own box before scaling: a picture's or rectangle's size, a text's measured
  // size, a sprite's canvas. Zero for groups.
  float width() const;
  float height() const;

  const std::string& name() const;
  void setName(std::string name);

  // Axis-aligned box of the object as drawn, in content coordinates (a sprite: its canvas).
  Rect contentBounds() const;
  // The same box in the parent's coordinates.
  Rect localBounds() const;
  // Transform from the object's own box coordinates (0,0 = top-left of the box) to content.
  Affine worldTransform() const;
  Point localToContent(Point p) const;

  // How the probe trace names the object instead of by its kind ("web" for a page panel).
  void setProbeName(std::string name);

  void onTap(TapListener l);
  void clearTap();
  bool hasTap() const;
  void onTouch(TouchListener l);
  void clearTouch();
  bool hasTouch() const;
  void onKey(KeyListener l);

  // For the engine's own modules.
  detail::NodeImpl* impl() const;
  std::shared_ptr<detail::NodeImpl> shared() const { return p_.lock(); }
  explicit Node(const std::shared_ptr<detail::NodeImpl>& p) : p_(p) {}

 protected:
  std::weak_ptr<detail::NodeImpl> p_;
};

class Group : public Node {
 public:
  using Node::Node;
  Group() = default;
  // Moves child from its old parent to the top of this group (of its inner group, if it has one).
  void insert(Node child);
  int count() const;
  Node child(int index) const;
  // Clips drawing and taps of everything in the group to a rectangle in the group's own
  // coordinates; the group then also has that rectangle as its own area (touches on empty space
  // within it reach the group's listeners).
  void setClip(Rect r);
};

class Picture : public Node {
 public:
  using Node::Node;
  Picture() = default;
  // The resource path the picture was made from; "" for a picture in memory.
  const std::string& path() const;
  const Image& image() const;
  // Shows another image in the same box.
  void setImage(Image image);
  // Multiplies the picture's colours.
  void setTint(Color c);
};

class Box : public Node {
 public:
  using Node::Node;
  Box() = default;
  void setFill(Color c);
  Color fill() const;
  void setSize(float w, float h);
};

class Text : public Node {
 public:
  using Node::Node;
  Text() = default;
  void setText(const std::string& s);
  const std::string& text() const;
  void setColor(Color c);
};

class Sprite : public Node {
 public:
  using Node::Node;
  Sprite() = default;
  // Starts or resumes. A playing sprite goes on; one whose sequence has ended starts again from
  // its first frame, with a new end event.
  void play();
  // Holds the current frame; paused time does not count. An ended sprite stays ended.
  void pause();
  // Shows frame n of the sequence (from 1) and clears the ended state; a playing sprite goes on
  // from there.
  void setFrame(int n);
  int frame() const;       // current frame within the sequence, from 1
  int sheetFrame() const;  // current frame within the sheet, from 1
  bool playing() const;
  bool ended() const;
  // Drawn rectangle of the current frame (or of frame n of the sequence) in canvas coordinates.
  Rect drawnRect() const;
  Rect drawnRect(int n) const;
  // Called once when the last pass ends (never for a sequence that repeats for ever).
  void onEnded(std::function<void()> fn);
  SheetRef sheet() const;
  const Sequence& sequence() const;
};

// A shown object that listens for taps or touches, and where on the screen it takes them.
struct InputTarget {
  Node node;
  Rect bounds;  // content units: the box around what it and its children draw, cut to their clips
  bool taps = false;
  bool touches = false;
};

namespace detail {

struct SpriteState {
  SheetRef sheet;
  Sequence seq;
  enum class State { Stopped, Playing, Ended } state = State::Stopped;
  Ms elapsedBefore = 0;  // played time before the current run
  Ms runStart = 0;       // clock at the start of the current run
  EventId endEvent = 0;
  Callback<void()> onEnded;
};

struct NodeImpl {
  Display* display = nullptr;
  NodeKind kind = NodeKind::Group;
  NodeImpl* parent = nullptr;
  std::vector<std::shared_ptr<NodeImpl>> children;
  bool dead = false;

  float x = 0, y = 0;
  float anchorX = 0.5f, anchorY = 0.5f;
  float xScale = 1, yScale = 1;
  float rotation = 0;
  float alpha = 1;
  bool visible = true;
  float width = 0, height = 0;
  std::string name;
  std::string probeName;

  bool clips = false;  // groups: children drawn and hit only inside `clip` (own coordinates)
  Rect clip;
  NodeImpl* inner = nullptr;  // groups: where insertions go (a child of this group)
  std::shared_ptr<ScrollState> scroll;

  Callback<bool(Node, const TapEvent&)> tap;
  Callback<bool(Node, const TouchEvent&)> touch;
  Callback<void(Node, Key)> key;

  Image image;       // picture
  Color color;       // picture tint, box fill, text colour
  bool missing = false;
  TextStyle style;   // text
  std::string text;
  TextLayout layout;
  SpriteState sprite;

  Affine localTransform() const;  // own box coordinates -> parent coordinates
};

// The sheet frame a sprite shows at `now` (nullptr without a sheet).
const SheetFrame* currentFrame(const NodeImpl& sprite, Ms now);

}  // namespace detail

// Creates objects and owns the tree. The stage's first child is the scene layer, which holds
// the scenes' views; whatever is put on the stage later draws above every scene. The system
// layer draws above the stage.
class Display {
 public:
  struct Services {
    std::function<Size(const std::string& path)> imageSize;  // of a file; {0,0} when it is missing
    std::function<TextLayout(const TextStyle&, const std::string&)> layoutText;
    std::function<void(const std::string&)> error;
    // Told each file a picture or sprite is given, as soon as it is given (to decode it ahead).
    std::function<void(const std::string& path)> fileNamed;
  };

  Display(EventLoop& loop, Services services);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Group stage() const { return Group(root_); }
  Group sceneLayer() const { return Group(sceneLayer_); }
  Group systemLayer() const { return Group(systemLayer_); }

  // A parent that is not alive (a default handle) means the stage.
  Group group(Group parent);
  Picture picture(Group parent, const std::string& path);  // at its natural pixel size
  Picture picture(Group parent, const std::string& path, float width, float height);
  // A picture of any source: a file image at its natural size, one in memory at its content size.
  Picture picture(Group parent, const Image& image);
  Picture picture(Group parent, const Image& image, float width, float height);
  Box rect(Group parent, float width, float height);
  Text text(Group parent, const std::string& s, const TextStyle& style);
  Sprite sprite(Group parent, SheetRef sheet, const Sequence& seq);

  EventLoop& loop() { return loop_; }
  Ms now() const { return loop_.now(); }
  const Services& services() const { return services_; }

  // Objects under the point that listen for taps (or touches), topmost first.
  std::vector<Node> hitTest(Point p, bool forTouch) const;
  // Every shown object whose drawn area covers the point, topmost first, listening or not (a
  // clipped group counts by its own area).
  std::vector<Node> objectsAt(Point p) const;
  // The topmost shown object that listens for keys; a handle to nothing when none does.
  Node keyTarget() const;
  // Every shown object that listens for taps or touches and has an area that can be hit, topmost
  // first (the system layer's first), in the order hit-testing meets them.
  std::vector<InputTarget> inputTargets() const;

  // Draw-order walk for renderers: calls fn for every visible object, lowest first, with its
  // transform from its own box to content coordinates, its effective alpha and the clip in
  // content coordinates that applies to it (nullptr: none). Objects wholly outside their clip are
  // skipped. The system layer comes last unless left out.
  using WalkFn = std::function<void(const detail::NodeImpl&, const Affine&, float alpha, const Rect* clip)>;
  void walk(const WalkFn& fn, bool withSystemLayer = true) const;

  // Calls fn for every object in the tree, shown or not, the system layer's too.
  void forEachNode(const std::function<void(const detail::NodeImpl&)>& fn) const;

  // Engine internals.
  void release(std::shared_ptr<detail::NodeImpl> node);  // destroyed after the current handler
  void collect();                                        // frees released objects
  void spriteEnded(const std::shared_ptr<detail::NodeImpl>& node);
  std::size_t liveCount() const;

 private:
  std::shared_ptr<detail::NodeImpl> make(NodeKind kind, Group parent);

  EventLoop& loop_;
  Services services_;
  std::shared_ptr<detail::NodeImpl> root_;
  std::shared_ptr<detail::NodeImpl> sceneLayer_;
  std::shared_ptr<detail::NodeImpl> systemLayer_;
  std::vector<std::shared_ptr<detail::NodeImpl>> graveyard_;
  bool collectQueued_ = false;
};

}  // namespace eng
