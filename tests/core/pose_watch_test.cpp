// Transform change tracking: a watched object is reported once per drain whenever its
// world pose may have changed, whichever way it was moved, and not for unrelated moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace tl {
namespace {

struct Tree {
  std::vector<Object*> sink;  // outlives the objects that watch it, as it must
  Engine engine;
  Object *root = nullptr, *mid = nullptr, *leaf = nullptr, *other = nullptr, *side = nullptr;

  Tree() {
    engine.echo_log = false;
    engine.register_scene("Empty", 0, [](Scene&) {});
    engine.open_scene("Empty");
    Scene& s = *engine.active_scene();
    root = &s.create("Root");
    mid = &s.create("Mid", root);
    leaf = &s.create("Leaf", mid);
    side = &s.create("Side", root);  // a sibling branch: moving it must not report the leaf
    other = &s.create("Other");
    leaf->watch_pose(&sink);
    drain();
  }
  void drain() {
    sink.clear();
    Object::pose_sink_drained();
  }
  int reported(const Object* o) const { return static_cast<int>(std::count(sink.begin(), sink.end(), o)); }
};

TEST(PoseWatch, EveryWayOfMovingReportsTheWatchedObjectOnce) {
  struct Case {
    std::string name;
    std::function<void(Tree&)> move;
    bool reports;
  };
  const std::vector<Case> cases = {
      {"own position", [](Tree& t) { t.leaf->local_position = {1, 0, 0}; }, true},
      {"own rotation", [](Tree& t) { t.leaf->local_rotation = Quat::euler(0, 30, 0); }, true},
      {"own scale", [](Tree& t) { t.leaf->local_scale = {2, 2, 2}; }, true},
      {"compound add", [](Tree& t) { t.leaf->local_position += Vec3{0, 1, 0}; }, true},
      {"world setter", [](Tree& t) { t.leaf->set_pose({3, 0, 0}, Quat::euler(0, 10, 0)); }, true},
      {"translate", [](Tree& t) { t.leaf->translate({0, 0, 1}); }, true},
      {"rotate", [](Tree& t) { t.leaf->rotate({0, 5, 0}); }, true},
      {"parent moves", [](Tree& t) { t.mid->local_position = {0, 0, 5}; }, true},
      {"grandparent turns", [](Tree& t) { t.root->rotate({0, 90, 0}); }, true},
      {"grandparent scales", [](Tree& t) { t.root->local_scale = {1, 3, 1}; }, true},
      {"copied from another transform", [](Tree& t) {
         t.other->local_position = {4, 0, 0};
         t.mid->local_position = t.other->local_position;
       }, true},
      {"reparented keeping its pose", [](Tree& t) { t.leaf->set_parent(t.other); }, true},
      {"reparented taking the new parent's", [](Tree& t) { t.leaf->set_parent(t.other, false); }, true},
      {"an ancestor reparented", [](Tree& t) { t.mid->set_parent(t.other, false); }, true},
      {"the same spot written many times", [](Tree& t) {
         for (int i = 0; i < 5; ++i) {
           t.leaf->local_position = {static_cast<float>(i), 0, 0};
           t.root->local_position = {0, static_cast<float>(i), 0};
         }
       }, true},
      {"a sibling branch moves", [](Tree& t) { t.side->local_position = {9, 9, 9}; }, false},
      {"its own values written again", [](Tree& t) {
         t.leaf->local_position = Vec3{t.leaf->local_position};
         t.leaf->local_rotation = Quat{t.leaf->local_rotation};
         t.mid->set_pose(t.mid->position(), t.mid->rotation());
       }, false},
      {"a zero of the other sign", [](Tree& t) { t.leaf->local_position = {-0.0f, 0, 0}; }, true},
      {"an unrelated object moves", [](Tree& t) { t.other->set_pose({1, 2, 3}, Quat::euler(0, 45, 0)); }, false},
      {"a copy of its value is changed", [](Tree& t) {
         Tracked<Vec3> copy = t.leaf->local_position;
         copy += Vec3{1, 1, 1};
         t.other->local_position = copy;
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    c.move(t);
    EXPECT_EQ(t.reported(t.leaf), c.reports ? 1 : 0);
    EXPECT_EQ(t.reported(t.other), 0);
  }
}

TEST(PoseWatch, ReportsAgainAfterEachDrainAndStopsWhenUnwatched) {
  Tree t;
  for (int round = 0; round < 3; ++round) {
    t.root->local_position = {static_cast<float>(round + 1), 0, 0};
    EXPECT_EQ(t.reported(t.leaf), 1) << round;
    t.drain();
  }
  // A second watcher of the same object (a collider and a body) keeps it watched.
  t.leaf->watch_pose(&t.sink);
  t.leaf->unwatch_pose(&t.sink);
  t.drain();
  t.mid->local_position = {0, 1, 0};
  EXPECT_EQ(t.reported(t.leaf), 1);
  t.leaf->unwatch_pose(&t.sink);
  t.drain();
  t.mid->local_position = {0, 2, 0};
  EXPECT_EQ(t.reported(t.leaf), 0);
}

TEST(PoseWatch, AnObjectWatchedAfterItsBranchMovedIsStillReported) {
  Tree t;
  // The branch is walked once this round; a leaf watched afterwards must not be skipped.
  t.mid->local_position = {0, 1, 0};
  Object& late = t.engine.active_scene()->create("Late", t.mid);
  late.watch_pose(&t.sink);
  t.mid->local_position = {0, 2, 0};
  EXPECT_EQ(t.reported(&late), 1);
  t.drain();
  t.mid->local_position = {0, 3, 0};
  EXPECT_EQ(t.reported(&late), 1);
  // Moved under a branch already walked this round: reported by the move itself.
  t.drain();
  Object& mover = t.engine.active_scene()->create("Mover");
  mover.watch_pose(&t.sink);
  t.drain();
  t.mid->local_position = {0, 4, 0};
  mover.set_parent(t.mid, false);
  t.mid->local_position = {0, 5, 0};
  EXPECT_EQ(t.reported(&mover), 1);
}

// Walks skip branches that hold nothing watched, so which branches hold what must follow
// every move of a watched object, or of a branch holding one, from one parent to another.
TEST(PoseWatch, BranchesThatGainOrLoseAWatchedObjectReportAccordingly) {
  struct Case {
    std::string name;
    std::function<void(Tree&)> rearrange;
    std::function<Object*(Tree&)> moved;  // the branch moved afterwards
    bool reports;                          // whether the leaf is reported for it
  };
  const std::vector<Case> cases = {
      {"leaf moved to the side branch, the side moves", [](Tree& t) { t.leaf->set_parent(t.side); },
       [](Tree& t) { return t.side; }, true},
      {"leaf moved to the side branch, its old parent moves", [](Tree& t) { t.leaf->set_parent(t.side); },
       [](Tree& t) { return t.mid; }, false},
      {"its branch moved under another root, that root moves", [](Tree& t) { t.mid->set_parent(t.other); },
       [](Tree& t) { return t.other; }, true},
      {"its branch moved under another root, the old root moves", [](Tree& t) { t.mid->set_parent(t.other); },
       [](Tree& t) { return t.root; }, false},
      {"its branch made a root, the branch moves", [](Tree& t) { t.mid->set_parent(nullptr); },
       [](Tree& t) { return t.mid; }, true},
      {"moved away and back", [](Tree& t) {
         t.leaf->set_parent(t.other);
         t.leaf->set_parent(t.mid);
       }, [](Tree& t) { return t.root; }, true},
      {"a watched object below an unwatched one moved in", [](Tree& t) {
         Object& holder = t.engine.active_scene()->create("Holder");
         Object& inner = t.engine.active_scene()->create("Inner", &holder);
         inner.watch_pose(&t.sink);
         t.leaf->unwatch_pose(&t.sink);
         holder.set_parent(t.side);
         t.leaf = &inner;  // the object to look for from here on
       }, [](Tree& t) { return t.root; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    c.rearrange(t);
    t.drain();
    c.moved(t)->local_position = {7, 7, 7};
    EXPECT_EQ(t.reported(t.leaf), c.reports ? 1 : 0);
  }
}

// The sink's owner reads the objects in it and what it keeps about them: an object that is
// no longer watched, or no longer exists, must not be left there.
TEST(PoseWatch, TheSinkHoldsOnlyWatchedObjectsThatExist) {
  Tree t;
  int record = 0;
  Object& spare = t.engine.active_scene()->create("Spare", t.mid);
  spare.watch_pose(&t.sink, &record);
  spare.watch_pose(&t.sink, &record);  // a collider and a body on it
  EXPECT_EQ(spare.pose_watch_data(), &record);
  t.drain();
  t.mid->local_position = {0, 1, 0};
  ASSERT_EQ(t.reported(&spare), 1);
  spare.unwatch_pose(&t.sink);
  EXPECT_EQ(t.reported(&spare), 1);  // still watched once
  spare.unwatch_pose(&t.sink);
  EXPECT_EQ(t.reported(&spare), 0);
  EXPECT_EQ(spare.pose_watch_data(), nullptr);
  // Reported, then destroyed with its branch before the drain.
  ASSERT_EQ(t.reported(t.leaf), 1);
  const auto gone = reinterpret_cast<std::uintptr_t>(t.leaf);
  t.engine.active_scene()->destroy(*t.mid);
  t.engine.frame(0.02f);
  EXPECT_TRUE(std::none_of(t.sink.begin(), t.sink.end(),
                           [&](Object* o) { return reinterpret_cast<std::uintptr_t>(o) == gone; }));
}

}  // namespace
}  // namespace tl
