/*
 * Runs a Box2D world on the event loop and keeps display objects and their bodies in step. start()
 * makes the world and books the first step; each step then books the next until stop() or the end
 * of the owner. A step drops bodies of dead objects, moves bodies to objects that were moved,
 * advances the world, holds dynamic bodies inside the bounds, writes their placement back to the
 * objects and finally delivers the contacts. Contacts name their parties by id rather than by
 * pointer, so a body removed in the meantime is simply not found.
 */
#include "physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kStep = 1.0f / Physics::kStepsPerSecond;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

// Box2D works in metres and radians, the display in content units and degrees; every crossing goes
// through these four. At 30 units a metre, 60 units are 2 m.
float toWorld(float units) { return units / Physics::kUnitsPerMetre; }
float toUnits(float metres) { return metres * Physics::kUnitsPerMetre; }
float toRadians(float degrees) { return degrees * kPi / 180.f; }
float toDegrees(float radians) { return radians * 180.f / kPi; }

Point rotate(Point p, float degrees) {
  float r = toRadians(degrees);
  float c = std::cos(r), s = std::sin(r);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

const std::string& nameOrDash(const Node& n) {
  static const std::string dash = "-";
  return n.name().empty() ? dash : n.name();
}

}  // namespace

// What ties one object to one body. The b2Body belongs to the world, so this record must go when
// the world destroys the body.
struct Physics::Body {
  std::uint64_t id = 0;
  Node object;
  b2Body* body = nullptr;
  Callback<void(Node, const CollisionEvent&)> listener;
  // Rotated by the object's current angle and added to its position, this gives the body's centre;
  // subtracted, it leads back to the anchor.
  Point offset;  // the body's centre from the object's anchor, in the object's unrotated frame
  float halfWidth = 0, halfHeight = 0;
  // The object's position and rotation as the world last left them.
  float lastX = 0, lastY = 0, lastRotation = 0;
  bool placedByObject = false;  // the object was moved onto the body before this step
};

// Collects contacts while the world steps; they are delivered once the step is over.
class Physics::ContactRecorder : public b2ContactListener {
 public:
  explicit ContactRecorder(std::vector<Contact>& out) : out_(out) {}
  void BeginContact(b2Contact* c) override { record(CollisionPhase::Began, c); }
  void EndContact(b2Contact* c) override { record(CollisionPhase::Ended, c); }

 private:
  void record(CollisionPhase phase, b2Contact* c) {
    auto a = c->GetFixtureA()->GetBody()->GetUserData().pointer;
    auto b = c->GetFixtureB()->GetBody()->GetUserData().pointer;
    // Parties in the order their bodies were made, so that events read the same in every run.
    if (a > b) std::swap(a, b);
    // Box2D calls this while the world is locked and bodies can be neither made nor destroyed, so
    // the contact is only noted here.
    out_.push_back(Contact{phase, a, b});
  }
  std::vector<Contact>& out_;
};

Physics::Physics(EventLoop& loop) : loop_(loop) {}

Physics::~Physics() {
  // The booked step captures this object, so it must be cancelled before the object goes.
  loop_.cancel(stepEvent_);
  bodies_.clear();
  world_.reset();
}

void Physics::trace(const std::string& s) const {
  if (observer_.trace) observer_.trace(s);
}

void Physics::error(const std::string& s) const {
  if (observer_.error) observer_.error(s);
}

void Physics::start() {
  if (world_) return;
  // Gravity is positive because y runs downwards. It is in metres and, unlike velocities, is not
  // converted from content units.
  world_ = std::make_unique<b2World>(b2Vec2(0, 9.8f));
  recorder_ = std::make_unique<ContactRecorder>(contacts_);
  world_->SetContactListener(recorder_.get());
  // The owner current now decides how long the world lives; step() stops it once this guard is
  // dead.
  owner_ = loop_.currentGuard();
  startedAt_ = loop_.now();
  steps_ = 0;
  // Bounds set for an earlier world do not carry over and must be set again after start().
  bounded_ = false;
  trace("physics start");
  scheduleStep();
}

void Physics::stop() {
  if (!world_) return;
  loop_.cancel(stepEvent_);
  stepEvent_ = 0;
  bodies_.clear();
  contacts_.clear();
  // The world holds a plain pointer to the recorder, so it goes first.
  world_.reset();
  recorder_.reset();
  owner_ = Guard();
  trace("physics stop");
}

bool Physics::runningFor(const Owner* owner) const {
  return world_ && owner && owner_.lock().get() == owner;
}

void Physics::setGravity(float gx, float gy) {
  if (world_) world_->SetGravity(b2Vec2(gx, gy));
}

Physics::Body* Physics::find(Node object) {
  if (!object.alive()) return nullptr;
  for (auto& b : bodies_)
    if (b->object == object) return b.get();
  return nullptr;
}

const Physics::Body* Physics::find(Node object) const { return const_cast<Physics*>(this)->find(object); }

bool Physics::canAdd(Node object, const char* what) {
  if (!world_) {
    error(std::string("physics: a ") + what + " needs a running world");
    return false;
  }
  if (!object.alive()) {
    error(std::string("physics: a ") + what + " needs an object");
    return false;
  }
  // Bodies of removed objects are cleared before the search, so that only living objects can count
  // as already having one.
  dropDeadObjects();
  if (find(object)) {
    error("physics: " + nameOrDash(object) + " already has a body");
    return false;
  }
  return true;
}

Physics::Body& Physics::attach(Node object, b2Body* body, float halfWidth, float halfHeight, Point offset) {
  auto rec = std::make_unique<Body>();
  rec->id = nextBodyId_++;
  rec->object = object;
  rec->body = body;
  rec->offset = offset;
  rec->halfWidth = halfWidth;
  rec->halfHeight = halfHeight;
  rec->lastX = object.x();
  rec->lastY = object.y();
  rec->lastRotation = object.rotation();
  // The id travels in the body's user data, from where the contact recorder reads it. Ids go on
  // counting across restarts of the world, so an old one never names a new body.
  body->GetUserData().pointer = static_cast<std::uintptr_t>(rec->id);
  bodies_.push_back(std::move(rec));
  return *bodies_.back();
}

namespace {

// Where the centre of the object's box lies, from its anchor, before rotation.
Point centreOffset(const Node& object) {
  // For a width of 100 at scale 1, an anchor of 0 puts the centre 50 units to the right, an anchor
  // of 0.5 exactly on the anchor. A negative scale turns the offset round.
  return {(0.5f - object.anchorX()) * object.width() * object.xScale(),
          (0.5f - object.anchorY()) * object.height() * object.yScale()};
}

b2BodyDef bodyDef(b2BodyType type, const Node& object, Point offset, const BodyOptions& o) {
  // The object turns about its anchor but the body about its centre, so the offset is rotated
  // before it is added.
  Point c = rotate(offset, object.rotation());
  b2BodyDef def;
  def.type = type;
  def.position.Set(toWorld(object.x() + c.x), toWorld(object.y() + c.y));
  def.angle = toRadians(object.rotation());
  def.linearDamping = o.linearDamping;
  def.angularDamping = o.angularDamping;
  def.fixedRotation = o.fixedRotation;
  return def;
}

}  // namespace

bool Physics::addCircle(Node object, float radius, const BodyOptions& options) {
  if (!canAdd(object, "circle")) return false;
  Point offset = centreOffset(object);
  b2BodyDef def = bodyDef(b2_dynamicBody, object, offset, options);
  b2Body* body = world_->CreateBody(&def);
  b2CircleShape shape;
  // The shape is kept at half a unit or more, so that a zero radius still gives a usable circle.
  shape.m_radius = toWorld(std::max(radius, 0.5f));
  b2FixtureDef fix;
  fix.shape = &shape;
  fix.density = options.density;
  fix.restitution = options.bounce;
  body->CreateFixture(&fix);
  attach(object, body, radius, radius, offset);
  return true;
}

bool Physics::addStaticBox(Node object, const BodyOptions& options) {
  if (!canAdd(object, "box")) return false;
  // A mirrored object has a negative scale; the absolute value keeps the half sizes positive, and
  // the minimum keeps the box from collapsing.
  float hw = std::max(std::abs(object.width() * object.xScale()) / 2, 0.5f);
  float hh = std::max(std::abs(object.height() * object.yScale()) / 2, 0.5f);
  Point offset = centreOffset(object);
  b2BodyDef def = bodyDef(b2_staticBody, object, offset, options);
  b2Body* body = world_->CreateBody(&def);
  b2PolygonShape shape;
  shape.SetAsBox(toWorld(hw), toWorld(hh));
  b2FixtureDef fix;
  fix.shape = &shape;
  fix.restitution = options.bounce;
  body->CreateFixture(&fix);
  attach(object, body, hw, hh, offset);
  return true;
}

std::vector<std::unique_ptr<Physics::Body>>::iterator Physics::destroy(std::vector<std::unique_ptr<Body>>::iterator it) {
  // Destroying a touching body reports an end of contact; the record of it is dropped on delivery.
  world_->DestroyBody((*it)->body);
  // The record goes after the body it points to. Erasing invalidates the iterator, so callers that
  // go on looping must use the one returned.
  return bodies_.erase(it);
}

void Physics::removeBody(Node object) {
  if (!world_ || !object.alive()) return;
  auto it = std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& b) { return b->object == object; });
  if (it != bodies_.end()) destroy(it);
}

bool Physics::hasBody(Node object) const { return find(object) != nullptr; }

void Physics::dropDeadObjects() {
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    if ((*it)->object.alive()) {
      ++it;
      continue;
    }
    it = destroy(it);
  }
}

void Physics::setLinearVelocity(Node object, float vx, float vy) {
  if (Body* b = find(object)) {
    b->body->SetLinearVelocity(b2Vec2(toWorld(vx), toWorld(vy)));
    if (vx != 0 || vy != 0) b->body->SetAwake(true);
  }
}

void Physics::setAngularVelocity(Node object, float degreesPerSecond) {
  if (Body* b = find(object)) {
    b->body->SetAngularVelocity(toRadians(degreesPerSecond));
    if (degreesPerSecond != 0) b->body->SetAwake(true);
  }
}

Point Physics::linearVelocity(Node object) const {
  const Body* b = find(object);
  if (!b) return {};
  b2Vec2 v = b->body->GetLinearVelocity();
  return {toUnits(v.x), toUnits(v.y)};
}

void Physics::onCollision(Node object, CollisionListener listener) {
  Body* b = find(object);
  if (!b) {
    error("physics: collision listener on " + nameOrDash(object) + ", which has no body");
    return;
  }
  // Bound to the loop and to the owner current at this call, not to the owner that started the
  // world.
  b->listener = Callback<void(Node, const CollisionEvent&)>(loop_, std::move(listener));
}

void Physics::setBounds(Rect area) {
  bounds_ = area;
  bounded_ = true;
}

void Physics::scheduleStep() {
  // Step n is due at n/60 s after the start, whatever the frame rate of the run.
  std::uint64_t n = steps_ + 1;
  // Rounded up to whole milliseconds and counted from the start, so rounding errors do not add up:
  // steps 1, 2 and 3 fall at 17, 34 and 50 ms, step 60 at exactly 1000.
  Ms due = startedAt_ + static_cast<Ms>((n * 1000 + kStepsPerSecond - 1) / kStepsPerSecond);
  // The world's steps belong to no screen; its listeners do.
  EventLoop::OwnerScope none(loop_, nullptr);
  stepEvent_ = loop_.at(due, [this] { step(); });
}

void Physics::step() {
  // This event has fired, so its id is forgotten before stop() could try to cancel it.
  stepEvent_ = 0;
  if (!world_) return;
  if (!owner_.alive()) {
    stop();
    return;
  }
  dropDeadObjects();

  // Objects moved since the last step carry their bodies along.
  for (auto& b : bodies_) {
    Node& o = b->object;
    // Exact comparison works for dynamic bodies because the last values were read back from the
    // object itself after the previous step, not taken from the body.
    b->placedByObject = o.x() != b->lastX || o.y() != b->lastY || o.rotation() != b->lastRotation;
    if (!b->placedByObject) continue;
    Point c = rotate(b->offset, o.rotation());
    b->body->SetTransform(b2Vec2(toWorld(o.x() + c.x), toWorld(o.y() + c.y)), toRadians(o.rotation()));
    // A sleeping body would not be simulated from its new place.
    b->body->SetAwake(true);
  }

  world_->Step(kStep, kVelocityIterations, kPositionIterations);
  ++steps_;

  for (auto& b : bodies_) {
    // Static bodies are not moved by the world, so their objects have nothing to take over.
    if (b->body->GetType() != b2_dynamicBody) continue;
    if (bounded_ && !b->placedByObject) {
      b2Vec2 p = b->body->GetPosition();
      b2Vec2 v = b->body->GetLinearVelocity();
      auto keep = [](float& pos, float& vel, float lo, float hi) {
        // A body larger than the area has no valid range and is centred: in an area 100 wide, a
        // half width of 60 gives limits 60 and 40, and both become 50.
        if (lo > hi) lo = hi = (lo + hi) / 2;
        if (pos < lo) {
          pos = lo;
          // Only the speed towards the edge is taken away; a body already heading back inside
          // keeps its speed, and so does motion along the edge.
          vel = std::max(vel, 0.f);
        } else if (pos > hi) {
          pos = hi;
          vel = std::min(vel, 0.f);
        }
      };
      b2Vec2 q = p, w = v;
      keep(q.x, w.x, toWorld(bounds_.left() + b->halfWidth), toWorld(bounds_.right() - b->halfWidth));
      keep(q.y, w.y, toWorld(bounds_.top() + b->halfHeight), toWorld(bounds_.bottom() - b->halfHeight));
      // An untouched body is left alone, so its transform is not set needlessly.
      if (q.x != p.x || q.y != p.y) {
        b->body->SetTransform(q, b->body->GetAngle());
        b->body->SetLinearVelocity(w);
      }
    }
    b2Vec2 p = b->body->GetPosition();
    float rotation = toDegrees(b->body->GetAngle());
    Point c = rotate(b->offset, rotation);
    Node& o = b->object;
    // The world gives the body's centre; taking off the rotated offset gives the anchor the object
    // is placed by.
    o.setPosition(toUnits(p.x) - c.x, toUnits(p.y) - c.y);
    o.setRotation(rotation);
    b->lastX = o.x();
    b->lastY = o.y();
    b->lastRotation = o.rotation();
  }

  std::vector<Contact> found;
  // Taking the list out first lets listeners remove bodies, which records new contacts, without
  // changing the list being walked.
  found.swap(contacts_);
  // The next step is booked first, so that a listener that stops the world cancels it.
  scheduleStep();
  for (const Contact& c : found) {
    if (!world_) break;
    deliver(c);
  }
}

void Physics::deliver(const Contact& c) {
  auto byId = [this](std::uint64_t id) -> Body* {
    for (auto& b : bodies_)
      if (b->id == id && b->object.alive()) return b.get();
    return nullptr;
  };
  Body* a = byId(c.a);
  Body* b = byId(c.b);
  if (!a || !b) return;
  Node objA = a->object, objB = b->object;
  if (c.phase == CollisionPhase::Began) trace("collision began " + nameOrDash(objA) + " " + nameOrDash(objB));
  // A copy is called, because the listener may remove its own body or replace itself while it
  // runs.
  auto listenerA = a->listener;
  listenerA(objA, CollisionEvent{c.phase, objB});
  // The first listener may have stopped the world or removed either body.
  if (!world_ || !byId(c.a) || !(b = byId(c.b))) return;
  auto listenerB = b->listener;
  listenerB(objB, CollisionEvent{c.phase, objA});
}

}  // namespace eng
