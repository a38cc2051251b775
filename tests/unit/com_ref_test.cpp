#include "foundation/com_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

// A counted object that logs its releases; it starts with the one reference its maker hands out.
struct FakeObject {
  explicit FakeObject(std::string name, std::vector<std::string>* log)
      : name(std::move(name)), log(log) {}
  unsigned long AddRef() { return ++count; }
  unsigned long Release() {
    log->push_back(name);
    return --count;
  }
  std::string name;
  std::vector<std::string>* log;
  unsigned long count = 1;
};

// What a maker through an out-parameter does: one new reference in *out.
void Make(FakeObject* object, FakeObject** out) { *out = object; }

TEST(ComRef, EveryWayOutReleasesOnceAndNeverAddsAReference) {
  std::vector<std::string> log;
  FakeObject a("a", &log), b("b", &log), c("c", &log);
  {
    ComRef<FakeObject> first(&a);
    ComRef<FakeObject> second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), &a);
    ComRef<FakeObject> third;
    Make(&b, third.put());
    third = std::move(second);  // b goes, a moves over
    EXPECT_EQ(log, std::vector<std::string>{"b"});
    EXPECT_EQ(a.count, 1u) << "moving must neither add nor drop a reference";
    Make(&c, third.put());  // put releases what was held before the maker writes
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(a.count + b.count + c.count, 0u);
}

TEST(ComRef, DetachForgetAndAttachHandReferencesOverExactly) {
  std::vector<std::string> log;
  FakeObject a("a", &log), b("b", &log);
  ComRef<FakeObject> ref(&a);
  FakeObject* raw = ref.Detach();  // the caller owns it now
  EXPECT_EQ(raw, &a);
  ref.Reset();
  EXPECT_TRUE(log.empty());
  ref.Attach(raw);
  a.AddRef();  // a second reference of the same object given to the same owner
  ref.Attach(&a);
  EXPECT_EQ(a.count, 1u) << "attaching the held object again keeps one reference";
  ref.Reset();
  ref.Reset();  // releasing twice is releasing once
  EXPECT_EQ(a.count, 0u);
  Make(&b, ref.put());
  ref.Forget();  // as after a failed call that wrote into the out-parameter
  EXPECT_EQ(b.count, 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
}

// Anything the release reaches finds the record's pointer already clear, never half released.
TEST(ComRef, ReleaseHeldClearsThePointerBeforeTheRelease) {
  struct Watched : FakeObject {
    using FakeObject::FakeObject;
    unsigned long Release() {
      seen = *holder;
      return FakeObject::Release();
    }
    Watched** holder = nullptr;
    Watched* seen = this;
  };
  std::vector<std::string> log;
  Watched object("w", &log);
  Watched* held = &object;
  object.holder = &held;
  ReleaseHeld(held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(object.seen, nullptr);
  EXPECT_EQ(object.count, 0u);
  Watched* none = nullptr;
  ReleaseHeld(none);
  EXPECT_EQ(log, std::vector<std::string>{"w"});
}

}  // namespace
}  // namespace qv
