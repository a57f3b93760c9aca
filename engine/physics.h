// The physics world: rigid bodies attached to display objects, stepped on the virtual clock.
//
// Use:
//   Physics& w = engine.physics();
//   w.start();                       // at a screen's build; traced "physics start"
//   w.setGravity(0, 0);              // metres per second squared, y downwards
//   w.addCircle(picture, 50, {.density = 1, .bounce = 0, .linearDamping = 4});
//   w.addStaticBox(target);          // covers the target's rectangle
//   w.onCollision(target, [](Node self, const CollisionEvent& e) { ... e.other ... });
//   w.setBounds(visibleScreen);      // bodies that physics moves stay inside
//   ...
//   w.stop();                        // at cleanUp; every body goes; stopping twice does nothing
//
// The world steps at a fixed 1/60 s on the virtual clock, so a headless run and a windowed run
// see the same motion. Bodies live in the coordinates of their objects' parents (content units):
// give the bodies of one world objects in parents that share one frame (typically one group at
// the origin).
//
// Two-way following: before each step, a body whose object was moved (a drag setting its x, y or
// rotation) is put where its object now is, keeping its velocities; after each step, every object
// takes its body's position and rotation.
//
// Collisions: contacts found during a step are delivered after it, in order, to the listener of
// each party, each told the other party (phase Began when two bodies first touch, Ended when they
// part). Listeners are held with their owner's guard, so nothing reaches a screen that is gone,
// and nothing is delivered once the world has stopped. A body may be removed at any time outside
// a step (from a timer, or from a listener: its further events of that step are dropped). An
// object's removal takes its body along. The world stops by itself once the owner that started
// it is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "callback.h"
#include "display.h"
#include "loop.h"
#include "types.h"

class b2World;
class b2Body;

namespace eng {

enum class CollisionPhase { Began, Ended };

struct CollisionEvent {
  CollisionPhase phase = CollisionPhase::Began;
  Node other;  // the other party's object
};

using CollisionListener = std::function<void(Node target, const CollisionEvent&)>;

struct BodyOptions {
  float density = 1;         // kilograms per square metre
  float bounce = 0;          // restitution, 0..1
  float linearDamping = 0;   // per second: how fast a body left alone slows down
  float angularDamping = 0;  // per second
  bool fixedRotation = false;
};

class Physics {
 public:
  static constexpr float kUnitsPerMetre = 30;  // content units in one metre of the world
  static constexpr int kStepsPerSecond = 60;

  struct Observer {
    std::function<void(const std::string&)> trace;
    std::function<void(const std::string&)> error;
  };

  explicit Physics(EventLoop& loop);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  void setObserver(Observer o) { observer_ = std::move(o); }

  // Starts an empty world with the default gravity (9.8 m/s² downwards), owned by the owner
  // current now. Starting a running world does nothing.
  void start();
  // Destroys every body and stops stepping. Stopping a stopped world does nothing.
  void stop();
  bool running() const { return world_ != nullptr; }
  // Whether the world runs and was started on behalf of `owner`.
  bool runningFor(const Owner* owner) const;

  void setGravity(float gx, float gy);

  // A dynamic circle centred on the object, of `radius` content units whatever the object's
  // scale. False, with an error, when the world is not running, the object is gone or already
  // has a body.
  bool addCircle(Node object, float radius, const BodyOptions& options = {});
  // A static, solid box covering the object's rectangle as it stands now.
  bool addStaticBox(Node object, const BodyOptions& options = {});
  // Removes the object's body (and its collision listener). Does nothing without one.
  void removeBody(Node object);
  bool hasBody(Node object) const;

  // Velocities of the object's body, in content units per second and degrees per second.
  void setLinearVelocity(Node object, float vx, float vy);
  void setAngularVelocity(Node object, float degreesPerSecond);
  Point linearVelocity(Node object) const;

  // The listener told of the collisions of the object's body (replacing any earlier one).
  void onCollision(Node object, CollisionListener listener);

  // Keeps every body that the world itself moves wholly inside `area` (the visible screen): a
  // body that reaches an edge stops there. A body its object was moved onto is left where it was
  // put. Without bounds bodies go anywhere.
  void setBounds(Rect area);

  // Number of steps taken since the world started (for tests and benchmarks).
  std::uint64_t steps() const { return steps_; }

 private:
  struct Body;
  struct Contact {
    CollisionPhase phase;
    std::uint64_t a, b;
  };
  class ContactRecorder;

  Body* find(Node object);
  const Body* find(Node object) const;
  bool canAdd(Node object, const char* what);
  Body& attach(Node object, b2Body* body, float halfWidth, float halfHeight, Point offset);
  // Removes a body from the world and the list; gives the next one.
  std::vector<std::unique_ptr<Body>>::iterator destroy(std::vector<std::unique_ptr<Body>>::iterator it);
  void dropDeadObjects();
  void scheduleStep();
  void step();
  void deliver(const Contact& c);
  void trace(const std::string& s) const;
  void error(const std::string& s) const;

  EventLoop& loop_;
  Observer observer_;
  std::unique_ptr<b2World> world_;
  std::unique_ptr<ContactRecorder> recorder_;
  std::vector<std::unique_ptr<Body>> bodies_;
  std::vector<Contact> contacts_;
  std::uint64_t nextBodyId_ = 1;
  Guard owner_;
  Ms startedAt_ = 0;
  std::uint64_t steps_ = 0;
  EventId stepEvent_ = 0;
  bool bounded_ = false;
  Rect bounds_;
};

}  // namespace eng
