/*
 * Keeps a tree of drawable objects and answers what to draw, what lies under a point and where
 * each object sits. Two trees exist, the stage and a system layer above it; parents own their
 * children, while Node handles hold weak pointers and do nothing, or return defaults, once their
 * object is dead. Each question walks down from the roots, multiplying alpha and chaining local
 * transforms into world transforms. Drawing visits objects back to front, while hit-testing and
 * key lookup visit them front to back. Sprite frames are not stepped: they are computed from the
 * loop's clock, with one scheduled event marking a sequence's end. Removal marks a subtree dead at
 * once but frees it later from the loop.
 */
#include "display.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

using detail::NodeImpl;

// Applies this transform first and `o` second, so a child's matrix is written
// `local.then(parent)`. Order matters: scaling by 2 and then moving by 10 takes x = 3 to 16, while
// the reverse takes it to 26.
Affine Affine::then(const Affine& o) const {
  Affine r;
  r.a = o.a * a + o.c * b;
  r.b = o.b * a + o.d * b;
  r.c = o.a * c + o.c * d;
  r.d = o.b * c + o.d * d;
  r.tx = o.a * tx + o.c * ty + o.tx;
  r.ty = o.b * tx + o.d * ty + o.ty;
  return r;
}

// Returns false and leaves `out` untouched when the matrix flattens everything to a line or point,
// as a scale of 0 does. The determinant is taken in double so that small scales survive the test.
bool Affine::invert(Affine& out) const {
  double det = double(a) * d - double(b) * c;
  if (std::fabs(det) < 1e-12) return false;
  out.a = float(d / det);
  out.b = float(-b / det);
  out.c = float(-c / det);
  out.d = float(a / det);
  // Uses the inverted a to d, so it must come after them. For scale 2 and tx 10, out.a is 0.5 and
  // out.tx is -5, which takes 16 back to 3.
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

// Maps the object's own box, with its top-left corner at (0,0), into its parent's coordinates:
// shift by the anchor, scale, rotate, then move to (x, y).
Affine NodeImpl::localTransform() const {
  double rad = double(rotation) * std::numbers::pi / 180.0;
  float cs = float(std::cos(rad));
  float sn = float(std::sin(rad));
  Affine m;
  m.a = cs * xScale;
  m.b = sn * xScale;
  m.c = -sn * yScale;
  m.d = cs * yScale;
  // The anchor is the fraction of the box that lands on (x, y); groups have none and put their
  // origin there. A box 100 wide with anchorX 0.5, xScale 2 and x 300 gets ox -50 and tx 200, so
  // it spans 200 to 400 around 300.
  float ox = kind == NodeKind::Group ? 0.f : -anchorX * width;
  float oy = kind == NodeKind::Group ? 0.f : -anchorY * height;
  m.tx = m.a * ox + m.c * oy + x;
  m.ty = m.b * ox + m.d * oy + y;
  return m;
}

// ---- sprite timing ---------------------------------------------------------------------------

namespace {

// A loop count of 0 or less means endless play and gives -1, so callers must test the sign before
// using the result.
Ms totalTime(const detail::SpriteState& s) { return s.seq.loopCount > 0 ? s.seq.time * s.seq.loopCount : -1; }

// Play time is the sum of finished stretches in `elapsedBefore` plus, only while playing, the
// stretch since `runStart`. It is capped at the total because the clock may pass the end before
// the end event has run.
Ms elapsedNow(const detail::SpriteState& s, Ms now) {
  Ms e = s.elapsedBefore;
  if (s.state == detail::SpriteState::State::Playing) e += now - s.runStart;
  Ms total = totalTime(s);
  if (total >= 0 && e > total) e = total;
  return e;
}

// Frame within the sequence (from 1) after `e` ms of play. Frame k shows during
// [(k-1) time/count, k time/count) of each pass: exact, with no rounding of frame times.
int frameAt(const detail::SpriteState& s, Ms e) {
  const Sequence& q = s.seq;
  if (q.count <= 1 || q.time <= 0) return 1;
  // At the very end the modulo below would wrap to 0 and show frame 1 again, so a finished
  // sequence holds its last frame instead.
  Ms total = totalTime(s);
  if (total >= 0 && e >= total) return q.count;
  Ms pos = e % q.time;
  // Multiplying before dividing keeps this exact in whole numbers. With 3 frames over 1000 ms,
  // 1400 ms of play gives pos 400, 1200 / 1000 = 1, hence frame 2.
  return int(pos * q.count / q.time) + 1;
}

Ms frameStartTime(const Sequence& q, int n) {
  if (q.count <= 0) return 0;
  // Smallest whole ms at which frame n shows.
  Ms num = Ms(n - 1) * q.time;
  // Rounds up so that frameAt gives back the same frame. For frame 2 of 3 over 1000 ms this is
  // 334: 334 * 3 / 1000 is 1, frame 2, whereas 333 would still be frame 1.
  return (num + q.count - 1) / q.count;
}

// Both `seq.start` and `seqFrame` count from 1, hence the two subtractions: start 5 and frame 2
// give index 5, the sheet's sixth frame. The pointer leads into the sheet and is null without a
// sheet or when the index falls outside it.
const SheetFrame* sheetFrameOf(const detail::SpriteState& s, int seqFrame) {
  if (!s.sheet) return nullptr;
  int idx = s.seq.start - 1 + seqFrame - 1;
  if (idx < 0 || idx >= int(s.sheet->frames.size())) return nullptr;
  return &s.sheet->frames[std::size_t(idx)];
}

// Marks the whole subtree, because handles to descendants look only at their own node's flag.
// Pending sprite ends are cancelled here too, so nothing fires for an object that was removed.
void markDead(NodeImpl& n, EventLoop& loop) {
  n.dead = true;
  if (n.sprite.endEvent) {
    loop.cancel(n.sprite.endEvent);
    n.sprite.endEvent = 0;
  }
  for (auto& c : n.children) markDead(*c, loop);
}

// Needs `runStart` and `elapsedBefore` to be up to date. With a total of 3000 ms, 1200 already
// played and play resumed at 10000, the end falls at 11800. Endless sequences get no event.
void scheduleEnd(Display& display, const std::shared_ptr<NodeImpl>& node) {
  auto& s = node->sprite;
  Ms total = totalTime(s);
  if (total < 0) return;
  EventLoop& loop = display.loop();
  Ms remaining = total - s.elapsedBefore;
  // A weak pointer, so that a pending end does not keep a removed sprite in memory.
  std::weak_ptr<NodeImpl> weak = node;
  // The end belongs to the sprite, not to whoever pressed play: it goes only with the sprite.
  EventLoop::OwnerScope scope(loop, nullptr);
  s.endEvent = loop.at(s.runStart + remaining, [weak, &display] {
    if (auto n = weak.lock()) display.spriteEnded(n);
  });
}

}  // namespace

const SheetFrame* detail::currentFrame(const NodeImpl& n, Ms now) {
  return sheetFrameOf(n.sprite, frameAt(n.sprite, elapsedNow(n.sprite, now)));
}

// ---- Display ----------------------------------------------------------------------------------

Display::Display(EventLoop& loop, Services services) : loop_(loop), services_(std::move(services)) {
  root_ = std::make_shared<NodeImpl>();
  root_->display = this;
  root_->kind = NodeKind::Group;
  sceneLayer_ = std::make_shared<NodeImpl>();
  sceneLayer_->display = this;
  sceneLayer_->kind = NodeKind::Group;
  // The back pointer is raw while `children` holds shared pointers; owning pointers both ways
  // would form a cycle that never frees.
  sceneLayer_->parent = root_.get();
  root_->children.push_back(sceneLayer_);
  // Not a child of the stage: it stays above whatever the stage is given later.
  systemLayer_ = std::make_shared<NodeImpl>();
  systemLayer_->display = this;
  // Like the stage it has no parent, which is how Node::remove recognises an object that must
  // stay.
  systemLayer_->kind = NodeKind::Group;
}

// The end events capture this Display by reference, so both trees must be marked dead, which
// cancels those events, before it goes.
Display::~Display() {
  markDead(*root_, loop_);
  markDead(*systemLayer_, loop_);
  graveyard_.clear();
}

// Adds the new object as the last child, so it is drawn above its siblings. The kind is set here,
// but size and content are left to the caller.
std::shared_ptr<NodeImpl> Display::make(NodeKind kind, Group parent) {
  auto n = std::make_shared<NodeImpl>();
  n->display = this;
  n->kind = kind;
  // An empty, dead or non-group parent means the stage. `alive()` has to be asked first, since
  // `kind()` reports Group for a dead handle as well.
  NodeImpl* p = parent.alive() && parent.kind() == NodeKind::Group ? parent.impl() : root_.get();
  // A group with an `inner` group passes its children on to it; insert, count and child follow the
  // same redirection.
  if (p->inner) p = p->inner;
  n->parent = p;
  p->children.push_back(n);
  return n;
}

Group Display::group(Group parent) { return Group(make(NodeKind::Group, parent)); }

namespace {

// Pixel size of a file image (cached by the image store).
Size fileSizeOf(const Image& image, const Display::Services& services) {
  // A zero size stands for "not known"; setImage takes a width of 0 as a missing file.
  if (image.empty() || image.inMemory() || !services.imageSize) return Size{};
  return services.imageSize(image.path());
}

}  // namespace

Picture Display::picture(Group parent, const std::string& path) { return picture(parent, Image::file(path)); }

Picture Display::picture(Group parent, const std::string& path, float width, float height) {
  return picture(parent, Image::file(path), width, height);
}

Picture Display::picture(Group parent, const Image& image) {
  if (image.inMemory()) return picture(parent, image, image.contentWidth(), image.contentHeight());
  // File pixels are taken one to one as content units: a file of 200 x 100 pixels makes a picture
  // of 200 x 100 units.
  Size s = fileSizeOf(image, services_);
  return picture(parent, image, float(s.width), float(s.height));
}

Picture Display::picture(Group parent, const Image& image, float width, float height) {
  auto n = make(NodeKind::Picture, parent);
  Picture p(n);
  p.setImage(image);
  // The size comes from the caller, not from the image, and setImage leaves it alone. A later
  // change of image is therefore drawn in the same box.
  n->width = width;
  n->height = height;
  return p;
}

Box Display::rect(Group parent, float width, float height) {
  auto n = make(NodeKind::Box, parent);
  n->width = width;
  n->height = height;
  return Box(n);
}

Text Display::text(Group parent, const std::string& s, const TextStyle& style) {
  auto n = make(NodeKind::Text, parent);
  // The style must be in place before setText, which measures the string with it.
  n->style = style;
  n->color = Color{0, 0, 0, 1};
  Text t(n);
  t.setText(s);
  return t;
}

Sprite Display::sprite(Group parent, SheetRef sheet, const Sequence& seq) {
  auto n = make(NodeKind::Sprite, parent);
  Sequence q = seq;
  if (sheet) {
    int frames = int(sheet->frames.size());
    // A sequence reaching outside the sheet is reported and trimmed, not refused. With 10 frames,
    // start 8 and count 5 would end at 12, so the start stays 8 and the count becomes 3.
    if (q.start < 1 || q.count < 1 || q.start + q.count - 1 > frames) {
      if (services_.error)
        services_.error("sheet " + sheet->name + ": sequence \"" + q.name + "\" frames " + std::to_string(q.start) +
                        "-" + std::to_string(q.start + q.count - 1) + " lie outside its " +
                        std::to_string(frames) + " frames");
      // The start is settled first because the count's limit depends on it. The `max(..., 1)`
      // keeps clamp's upper bound from falling below its lower one when the sheet has no frames.
      q.start = std::clamp(q.start, 1, std::max(frames, 1));
      q.count = std::clamp(q.count, 1, std::max(frames - q.start + 1, 1));
    }
    n->width = float(sheet->canvasWidth);
    n->height = float(sheet->canvasHeight);
    if (services_.fileNamed) services_.fileNamed(sheet->image);
  } else {
    n->missing = true;
  }
  n->sprite.sheet = std::move(sheet);
  n->sprite.seq = q;
  return Sprite(n);
}

// Freeing waits for the loop, so a listener may remove its own object while it is still running.
// However many objects are released before then, one queued collect takes them all.
void Display::release(std::shared_ptr<NodeImpl> node) {
  graveyard_.push_back(std::move(node));
  if (!collectQueued_) {
    collectQueued_ = true;
    loop_.defer([this] { collect(); });
  }
}

void Display::collect() {
  // Reset before anything is freed, so that a release made by a destructor below queues a new
  // collect.
  collectQueued_ = false;
  // Freeing may run destructors of listeners that release more; swap first.
  std::vector<std::shared_ptr<NodeImpl>> dead;
  dead.swap(graveyard_);
  dead.clear();
}

// Visits parents before their children, hidden objects included, on the stage and then the system
// layer. `fn` must not add or remove children, as their lists are being iterated.
void Display::forEachNode(const std::function<void(const NodeImpl&)>& fn) const {
  std::function<void(const NodeImpl&)> visit = [&](const NodeImpl& n) {
    if (n.dead) return;
    fn(n);
    for (auto& c : n.children) visit(*c);
  };
  visit(*root_);
  visit(*systemLayer_);
}

// Counts the stage and its scene layer but not the system layer, so a new display gives 2. Removed
// objects are already unlinked and do not count.
std::size_t Display::liveCount() const {
  std::size_t n = 0;
  std::function<void(const NodeImpl&)> count = [&](const NodeImpl& x) {
    ++n;
    for (auto& c : x.children) count(*c);
  };
  count(*root_);
  return n;
}

void Display::spriteEnded(const std::shared_ptr<NodeImpl>& node) {
  if (node->dead) return;
  auto& s = node->sprite;
  s.endEvent = 0;
  // Set to the exact total, so the last frame stays on show however late the event ran.
  s.elapsedBefore = totalTime(s);
  s.state = detail::SpriteState::State::Ended;
  // Called last, with the state already Ended, so the listener may call play() and start again
  // from the first frame. The caller's shared pointer keeps the node alive if the listener removes
  // it.
  s.onEnded();
}

namespace {

// The rectangle in an object's own box coordinates that is drawn (and takes input), if any.
bool hitArea(const NodeImpl& n, Ms now, Rect& out) {
  switch (n.kind) {
    case NodeKind::Picture:
    case NodeKind::Box:
    case NodeKind::Text:
      out = Rect{0, 0, n.width, n.height};
      return n.width > 0 && n.height > 0;
    case NodeKind::Sprite: {
      // A sprite takes input only where its current frame has pixels to draw, not on the whole
      // canvas; a blank frame takes none.
      const SheetFrame* f = sheetFrameOf(n.sprite, frameAt(n.sprite, elapsedNow(n.sprite, now)));
      if (!f || f->blank()) return false;
      out = f->drawn();
      return true;
    }
    case NodeKind::Group:
      // A group without a clip has no area of its own and is hit only through its children.
      if (!n.clips) return false;
      out = n.clip;
      return true;
  }
  return false;
}

enum class HitMode { Tap, Touch, Any };

struct HitWalk {
  Point p;
  HitMode mode;
  Ms now;
  std::vector<Node>& out;

  // Returns whether the point lies on something drawn within n.
  bool visit(const std::shared_ptr<NodeImpl>& n, const Affine& parentWorld, float parentAlpha) {
    if (n->dead || !n->visible) return false;
    float alpha = parentAlpha * n->alpha;
    if (alpha <= 0) return false;
    Affine world = n->localTransform().then(parentWorld);
    Rect area;
    Affine inv;
    // The point is brought back into the object's own box, so turned and scaled objects are tested
    // against their true shape. An object scaled to nothing has no inverse and cannot be hit.
    bool inside = hitArea(*n, now, area) && world.invert(inv) && area.contains(inv.apply(p));
    bool any = inside;
    // Outside a clipping group's rectangle its children are cut off, so they are not searched.
    if (n->kind == NodeKind::Group && (!n->clips || inside)) {
      // The call stands before `|| any` on purpose: the other way round, the first hit would skip
      // every sibling behind it. Reverse order puts the topmost child first.
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) any = visit(*it, world, alpha) || any;
    }
    // In Any mode an object counts only through its own area. In the other modes a listening group
    // also counts when something within it is hit. As this follows the children, they come before
    // their group in `out`.
    bool counts = mode == HitMode::Any ? inside : mode == HitMode::Touch ? bool(n->touch) : bool(n->tap);
    if (any && counts) out.push_back(Node(n));
    return any;
  }
};

}  // namespace

// The result runs from front to back, system layer first, with children ahead of their groups.
std::vector<Node> Display::hitTest(Point p, bool forTouch) const {
  std::vector<Node> out;
  HitWalk walker{p, forTouch ? HitMode::Touch : HitMode::Tap, loop_.now(), out};
  walker.visit(systemLayer_, Affine{}, 1.f);
  walker.visit(root_, Affine{}, 1.f);
  return out;
}

std::vector<Node> Display::objectsAt(Point p) const {
  std::vector<Node> out;
  HitWalk walker{p, HitMode::Any, loop_.now(), out};
  walker.visit(systemLayer_, Affine{}, 1.f);
  walker.visit(root_, Affine{}, 1.f);
  return out;
}

Node Display::keyTarget() const {
  // Topmost first: the system layer, then the stage; within a group its last child first.
  std::function<Node(const std::shared_ptr<NodeImpl>&)> visit = [&](const std::shared_ptr<NodeImpl>& n) {
    if (n->dead || !n->visible || n->alpha <= 0) return Node();
    for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
      if (Node found = visit(*it)) return found;
    // An object's own listener is considered only after nothing within it has taken the key.
    return n->key ? Node(n) : Node();
  };
  Node top = visit(systemLayer_);
  return top ? top : visit(root_);
}

namespace {

Rect intersect(const Rect& a, const Rect& b) {
  float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  float r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
  // Rectangles that do not meet give a size of 0, never a negative one: 0 to 10 against 20 to 30
  // has l = 20 and r = 10. Callers test the size for this.
  return Rect{l, t, std::max(0.f, r - l), std::max(0.f, btm - t)};
}

// Axis-aligned box of a w x h box under m.
Rect boxUnder(const Affine& m, float w, float h) {
  // All four corners are needed, since rotation can make any of them the extreme one. A 100 x 100
  // box turned by 45 degrees gives a box about 141 wide.
  Point c[4] = {m.apply({0, 0}), m.apply({w, 0}), m.apply({0, h}), m.apply({w, h})};
  float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
  for (const Point& q : c) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  return Rect{minX, minY, maxX - minX, maxY - minY};
}

// The comparisons are strict, so boxes that merely share an edge do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The boxes of what can be hit under each listening object, as hit-testing finds them.
struct TargetWalk {
  Ms now;
  std::vector<InputTarget>& out;

  // The box around the hit areas of n and everything within it, cut to `clip`; false when none.
  bool visit(const std::shared_ptr<NodeImpl>& n, const Affine& parentWorld, float parentAlpha, const Rect* clip,
             Rect& box) {
    if (n->dead || !n->visible) return false;
    const float alpha = parentAlpha * n->alpha;
    if (alpha <= 0) return false;
    const Affine world = n->localTransform().then(parentWorld);
    Rect area;
    bool any = false;
    if (hitArea(*n, now, area)) {
      box = boxUnder(Affine{1, 0, 0, 1, area.x, area.y}.then(world), area.width, area.height);
      if (clip) box = intersect(*clip, box);
      any = box.width > 0 && box.height > 0;
    }
    // A clipping group that is itself cut down to nothing hides its children, so they are skipped.
    if (n->kind == NodeKind::Group && (!n->clips || any)) {
      const Rect own = box;  // a clipping group's area, within the clips above it
      const Rect* childClip = n->clips ? &own : clip;
      for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) {
        Rect child;
        if (!visit(*it, world, alpha, childClip, child)) continue;
        // Until something has been found `box` holds nothing usable, so the first child's box
        // replaces it; uniting with it could stretch the result towards an unrelated spot.
        box = any ? unite(box, child) : child;
        any = true;
      }
    }
    // Added after the children, which gives the same front-to-back order as hitTest.
    if (any && (n->tap || n->touch)) out.push_back(InputTarget{Node(n), box, bool(n->tap), bool(n->touch)});
    return any;
  }

  static Rect unite(const Rect& a, const Rect& b) {
    const float l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return Rect{l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
  }
};

}  // namespace

std::vector<InputTarget> Display::inputTargets() const {
  std::vector<InputTarget> out;
  TargetWalk walker{loop_.now(), out};
  Rect box;
  walker.visit(systemLayer_, Affine{}, 1.f, nullptr, box);
  walker.visit(root_, Affine{}, 1.f, nullptr, box);
  return out;
}

// Calls `fn` for drawable objects only, back to front; groups just pass on their transform, alpha
// and clip. The clip is in content coordinates and null when nothing cuts the object.
void Display::walk(const WalkFn& fn, bool withSystemLayer) const {
  std::function<void(const NodeImpl&, const Affine&, float, const Rect*)> visit =
      [&](const NodeImpl& n, const Affine& pw, float pa, const Rect* clip) {
        if (n.dead || !n.visible) return;
        float alpha = pa * n.alpha;
        Affine world = n.localTransform().then(pw);
        if (n.kind == NodeKind::Group) {
          if (n.clips) {
            Rect own = boxUnder(Affine{1, 0, 0, 1, n.clip.x, n.clip.y}.then(world), n.clip.width, n.clip.height);
            // Nested clips only ever shrink. The children get a pointer to this local, so `fn` may
            // use its clip during the call but must not keep it.
            Rect inner = clip ? intersect(*clip, own) : own;
            if (inner.width <= 0 || inner.height <= 0) return;
            for (auto& c : n.children) visit(*c, world, alpha, &inner);
          } else {
            for (auto& c : n.children) visit(*c, world, alpha, clip);
          }
        } else if (alpha > 0) {
          // Skips objects wholly outside the clip, judged by the upright box around them.
          if (clip && !overlaps(*clip, boxUnder(world, n.width, n.height))) return;
          fn(n, world, alpha, clip);
        }
      };
  visit(*root_, Affine{}, 1.f, nullptr);
  if (withSystemLayer) visit(*systemLayer_, Affine{}, 1.f, nullptr);
}

// ---- Node -------------------------------------------------------------------------------------

NodeImpl* Node::impl() const {
  // The lock is dropped on return, so the raw pointer does not keep the node alive. It is for
  // immediate use, which works because the tree, or the graveyard until the next collect, still
  // owns the node.
  auto p = p_.lock();
  return p && !p->dead ? p.get() : nullptr;
}

bool Node::alive() const { return impl() != nullptr; }

NodeKind Node::kind() const {
  auto* n = impl();
  // A dead handle also reads as Group, so callers that care must check alive() first.
  return n ? n->kind : NodeKind::Group;
}

void Node::remove() {
  auto sp = p_.lock();
  if (!sp || sp->dead || !sp->parent) return;  // the stage itself is never removed
  Display* d = sp->display;
  // Marked dead while still whole, so handles into the subtree stop working at once and its sprite
  // ends are cancelled.
  markDead(*sp, d->loop());
  auto& siblings = sp->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), sp);
  if (it != siblings.end()) siblings.erase(it);
  sp->parent = nullptr;
  // The children stay attached and are freed along with the node when the display collects.
  d->release(std::move(sp));
}

void Node::toFront() {
  auto* n = impl();
  if (!n || !n->parent) return;
  auto& siblings = n->parent->children;
  auto it = std::find_if(siblings.begin(), siblings.end(), [n](auto& c) { return c.get() == n; });
  if (it == siblings.end()) return;
  // Holds the node while it is in no list; otherwise the erase could destroy it.
  auto keep = *it;
  siblings.erase(it);
  siblings.push_back(std::move(keep));
}

Group Node::parent() const {
  auto* n = impl();
  if (!n || !n->parent) return Group();
  // Find the parent's owning pointer through the grandparent (or the display's root).
  NodeImpl* p = n->parent;
  // A parent that has no parent itself is the top of one of the two trees, and the display hands
  // out the handles for those.
  if (!p->parent) return p == n->display->systemLayer().impl() ? n->display->systemLayer() : n->display->stage();
  for (auto& c : p->parent->children)
    if (c.get() == p) return Group(c);
  return Group();
}

// On a dead handle these getters return the given default: 1 for scale and alpha, 0.5 for the
// anchors, 0 for the rest.
#define PB_GET(name, field, dflt) \
  float Node::name() const {      \
    auto* n = impl();             \
    return n ? n->field : dflt;   \
  }
PB_GET(x, x, 0)
PB_GET(y, y, 0)
PB_GET(anchorX, anchorX, 0.5f)
PB_GET(anchorY, anchorY, 0.5f)
PB_GET(xScale, xScale, 1)
PB_GET(yScale, yScale, 1)
PB_GET(rotation, rotation, 0)
PB_GET(alpha, alpha, 1)
PB_GET(width, width, 0)
PB_GET(height, height, 0)
#undef PB_GET

void Node::setX(float v) {
  if (auto* n = impl()) n->x = v;
}
void Node::setY(float v) {
  if (auto* n = impl()) n->y = v;
}
void Node::setPosition(float x, float y) {
  if (auto* n = impl()) {
    n->x = x;
    n->y = y;
  }
}
void Node::setAnchor(float ax, float ay) {
  if (auto* n = impl()) {
    n->anchorX = ax;
    n->anchorY = ay;
  }
}
void Node::setScale(float sx, float sy) {
  if (auto* n = impl()) {
    n->xScale = sx;
    n->yScale = sy;
  }
}
void Node::setXScale(float sx) {
  if (auto* n = impl()) n->xScale = sx;
}
void Node::setYScale(float sy) {
  if (auto* n = impl()) n->yScale = sy;
}
void Node::setRotation(float deg) {
  if (auto* n = impl()) n->rotation = deg;
}
void Node::setAlpha(float a) {
  // Kept within 0 to 1, so the product down the tree cannot grow, and an alpha of 0 on a group
  // hides everything in it.
  if (auto* n = impl()) n->alpha = std::clamp(a, 0.f, 1.f);
}
bool Node::visible() const {
  auto* n = impl();
  return n && n->visible;
}
void Node::setVisible(bool v) {
  if (auto* n = impl()) n->visible = v;
}

const std::string& Node::name() const {
  // The getter returns a reference, so a dead handle needs a string that outlives the call.
  static const std::string none;
  auto* n = impl();
  return n ? n->name : none;
}
void Node::setName(std::string name) {
  if (auto* n = impl()) n->name = std::move(name);
}

Affine Node::worldTransform() const {
  auto* n = impl();
  if (!n) return Affine{};
  Affine m = n->localTransform();
  // Goes from the object outwards, each ancestor applied after what lies below it.
  for (NodeImpl* p = n->parent; p; p = p->parent) m = m.then(p->localTransform());
  return m;
}

Point Node::localToContent(Point p) const { return worldTransform().apply(p); }

namespace {

// `toSpace` takes n's own box to the wanted space, so it must already include n's local transform.
// Hidden objects count towards the bounds.
Rect boundsOf(const NodeImpl& n, const Affine& toSpace) {
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  bool any = false;
  auto addBox = [&](const Affine& m, float w, float h) {
    for (Point c : {Point{0, 0}, Point{w, 0}, Point{0, h}, Point{w, h}}) {
      Point q = m.apply(c);
      minX = std::min(minX, q.x);
      minY = std::min(minY, q.y);
      maxX = std::max(maxX, q.x);
      maxY = std::max(maxY, q.y);
    }
    any = true;
  };
  std::function<void(const NodeImpl&, const Affine&)> visit = [&](const NodeImpl& x, const Affine& m) {
    if (x.kind == NodeKind::Group && x.clips) {
      // A clipped group shows no more than its own rectangle.
      addBox(Affine{1, 0, 0, 1, x.clip.x, x.clip.y}.then(m), x.clip.width, x.clip.height);
    } else if (x.kind == NodeKind::Group) {
      for (auto& c : x.children)
        if (!c->dead) visit(*c, c->localTransform().then(m));
    } else {
      addBox(m, x.width, x.height);
    }
  };
  visit(n, toSpace);
  // An empty group adds no box; without this test the starting values of 1e30 would come out as an
  // inside-out rectangle.
  if (!any) return Rect{};
  return Rect{minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

Rect Node::contentBounds() const {
  auto* n = impl();
  if (!n) return Rect{};
  return boundsOf(*n, worldTransform());
}

// The result is in the parent's coordinates, as only the object's own transform is applied. A 100
// x 50 box anchored at its centre and placed at (300, 200) gives x 250, y 175 and its own size.
Rect Node::localBounds() const {
  auto* n = impl();
  if (!n) return Rect{};
  return boundsOf(*n, n->localTransform());
}

void Node::setProbeName(std::string name) {
  if (auto* n = impl()) n->probeName = std::move(name);
}

void Node::onTap(TapListener l) {
  if (auto* n = impl()) {
    n->tap = Callback<bool(Node, const TapEvent&)>(n->display->loop(), std::move(l));
  }
}
void Node::clearTap() {
  if (auto* n = impl()) n->tap.reset();
}
bool Node::hasTap() const {
  auto* n = impl();
  return n && n->tap;
}
void Node::onTouch(TouchListener l) {
  if (auto* n = impl()) {
    n->touch = Callback<bool(Node, const TouchEvent&)>(n->display->loop(), std::move(l));
  }
}
void Node::clearTouch() {
  if (auto* n = impl()) n->touch.reset();
}
bool Node::hasTouch() const {
  auto* n = impl();
  return n && n->touch;
}
void Node::onKey(KeyListener l) {
  if (auto* n = impl()) n->key = Callback<void(Node, Key)>(n->display->loop(), std::move(l));
}

// ---- Group, Picture, Box, Text ----------------------------------------------------------------

void Group::insert(Node child) {
  auto* g = impl();
  if (g && g->inner) g = g->inner;
  auto c = child.shared();
  if (!g || !c || c->dead || c.get() == g) return;
  // Walks from the target group up to the root: if the child is found there, the group lies inside
  // it, and the tree walks would never end.
  for (NodeImpl* p = g; p; p = p->parent)
    if (p == c.get()) return;  // would make a cycle
  // Taken out of the old list first, so an object is in one list at a time. Inserting into its
  // present group moves it to the front. Its x, y and scale are kept, so it may shift on screen
  // under a new parent.
  if (c->parent) {
    auto& siblings = c->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), c));
  }
  c->parent = g;
  g->children.push_back(std::move(c));
}

int Group::count() const {
  auto* g = impl();
  if (g && g->inner) g = g->inner;
  return g ? int(g->children.size()) : 0;
}

// Index 0 is the rearmost child. An index out of range gives an empty handle.
Node Group::child(int index) const {
  auto* g = impl();
  if (g && g->inner) g = g->inner;
  if (!g || index < 0 || index >= int(g->children.size())) return Node();
  return Node(g->children[std::size_t(index)]);
}

void Group::setClip(Rect r) {
  if (auto* g = impl()) {
    g->clips = true;
    g->clip = r;
  }
}

const std::string& Picture::path() const {
  static const std::string none;
  auto* n = impl();
  return n ? n->image.path() : none;
}

const Image& Picture::image() const {
  static const Image none;
  auto* n = impl();
  return n ? n->image : none;
}

void Picture::setImage(Image image) {
  auto* n = impl();
  if (!n) return;
  n->image = std::move(image);
  const Display::Services& services = n->display->services();
  // Without an imageSize service no file has a known size, so file pictures are marked missing
  // too.
  n->missing = n->image.empty() || (!n->image.inMemory() && fileSizeOf(n->image, services).width == 0);
  if (!n->missing && !n->image.inMemory() && services.fileNamed) services.fileNamed(n->image.path());
}

void Picture::setTint(Color c) {
  if (auto* n = impl()) n->color = c;
}

void Box::setFill(Color c) {
  if (auto* n = impl()) n->color = c;
}
Color Box::fill() const {
  auto* n = impl();
  return n ? n->color : Color{};
}
void Box::setSize(float w, float h) {
  if (auto* n = impl()) {
    n->width = w;
    n->height = h;
  }
}

void Text::setText(const std::string& s) {
  auto* n = impl();
  if (!n) return;
  n->text = s;
  const auto& layout = n->display->services().layoutText;
  if (layout) {
    n->layout = layout(n->style, s);
  } else {
    n->layout = TextLayout{};
    // Without a layout service the size is estimated as half the font size per byte, on one line:
    // "hello" in size 20 becomes 50 x 20.
    n->layout.size = Size{int(float(s.size()) * n->style.size * 0.5f), int(n->style.size)};
    n->layout.lineSkip = int(n->style.size);
    if (!s.empty()) n->layout.lines.push_back(TextLine{0, s.size(), n->layout.size.width});
  }
  // Wrapped text takes the full wrap width however short its lines are, so its anchor point does
  // not move with the wording.
  n->width = n->style.wrapWidth > 0 ? n->style.wrapWidth : float(n->layout.size.width);
  n->height = float(n->layout.size.height);
}
const std::string& Text::text() const {
  static const std::string none;
  auto* n = impl();
  return n ? n->text : none;
}
void Text::setColor(Color c) {
  if (auto* n = impl()) n->color = c;
}

// ---- Sprite -----------------------------------------------------------------------------------

void Sprite::play() {
  auto sp = p_.lock();
  if (!sp || sp->dead) return;
  auto& s = sp->sprite;
  using State = detail::SpriteState::State;
  // Returning here also prevents a second end event for the same run.
  if (s.state == State::Playing) return;
  // An ended sprite starts over, while a stopped one carries on from where it was.
  if (s.state == State::Ended) s.elapsedBefore = 0;
  s.state = State::Playing;
  // Must be set before scheduleEnd, which counts the remaining time from it.
  s.runStart = sp->display->loop().now();
  scheduleEnd(*sp->display, sp);
}

void Sprite::pause() {
  auto* n = impl();
  if (!n) return;
  auto& s = n->sprite;
  if (s.state != detail::SpriteState::State::Playing) return;
  // Read while the state is still Playing, because elapsedNow adds the current stretch only then;
  // after the next line that time would be lost.
  s.elapsedBefore = elapsedNow(s, n->display->loop().now());
  s.state = detail::SpriteState::State::Stopped;
  if (s.endEvent) n->display->loop().cancel(s.endEvent);
  s.endEvent = 0;
}

void Sprite::setFrame(int f) {
  auto sp = p_.lock();
  if (!sp || sp->dead) return;
  auto& s = sp->sprite;
  f = std::clamp(f, 1, std::max(1, s.seq.count));
  bool wasPlaying = s.state == detail::SpriteState::State::Playing;
  if (s.endEvent) sp->display->loop().cancel(s.endEvent);
  s.endEvent = 0;
  // Jumps to the frame's time in the first pass, so a sequence of 3 loops has all of them ahead
  // again after setFrame(1).
  s.elapsedBefore = frameStartTime(s.seq, f);
  // Needed even when play goes on, since play() returns at once for a sprite that is Playing. An
  // ended sprite becomes Stopped, so a later play() continues from frame `f`.
  s.state = detail::SpriteState::State::Stopped;
  if (wasPlaying) play();
}

int Sprite::frame() const {
  auto* n = impl();
  if (!n) return 0;
  return frameAt(n->sprite, elapsedNow(n->sprite, n->display->loop().now()));
}

int Sprite::sheetFrame() const {
  auto* n = impl();
  if (!n) return 0;
  // Counts from 1 within the whole sheet: a sequence starting at 5 and showing its frame 2 gives
  // 6.
  return n->sprite.seq.start - 1 + frame();
}

bool Sprite::playing() const {
  auto* n = impl();
  return n && n->sprite.state == detail::SpriteState::State::Playing;
}

bool Sprite::ended() const {
  auto* n = impl();
  return n && n->sprite.state == detail::SpriteState::State::Ended;
}

Rect Sprite::drawnRect() const { return drawnRect(frame()); }

Rect Sprite::drawnRect(int f) const {
  auto* n = impl();
  if (!n) return Rect{};
  const SheetFrame* sf = sheetFrameOf(n->sprite, f);
  return sf ? sf->drawn() : Rect{};
}

// Called each time a run reaches its end, which an endless sequence never does. A new listener
// replaces the one before.
void Sprite::onEnded(std::function<void()> fn) {
  if (auto* n = impl()) {
    n->sprite.onEnded = Callback<void()>(n->display->loop(), std::move(fn));
  }
}

SheetRef Sprite::sheet() const {
  auto* n = impl();
  return n ? n->sprite.sheet : nullptr;
}

const Sequence& Sprite::sequence() const {
  static const Sequence none;
  auto* n = impl();
  return n ? n->sprite.seq : none;
}

}  // namespace eng
