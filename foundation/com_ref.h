// ComRef<T>: the one owner of a reference-counted COM object (Direct3D, DirectSound, DirectShow,
// the Flash control).
//
// It holds one reference and gives it back with Release() when it is reset, replaced or
// destroyed, so every return path of a function that made an object lets it go. It never adds
// a reference by itself: it is moved, not copied, and a second owner of the same object takes its
// own reference explicitly (AddRef) before Attach. An object made through an out-parameter is
// received with put(), which first releases what was held.
//
// Where several objects depend on each other (a device and what it made, a graph and the
// interfaces asked of it) the owner resets them explicitly in the order they must go; members
// are destroyed in reverse order of declaration. Only ->Release() is called, so no system header
// is needed here.
#pragma once

#include <utility>

namespace qv {

template <typename T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller holds.
  explicit ComRef(T* object) : object_(object) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : object_(other.Detach()) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
  }
  ~ComRef() { Reset(); }

  // Releases the object held, if any; afterwards nothing is held.
  void Reset() {
    T* object = object_;
    object_ = nullptr;  // cleared first: a release that reaches back here finds nothing held
    if (object) object->Release();
  }
  // Takes over the caller's reference, then releases what was held (the same object attached
  // again ends up held once).
  void Attach(T* object) {
    T* old = object_;
    object_ = object;
    if (old) old->Release();
  }
  // Gives the reference to the caller without releasing it.
  [[nodiscard]] T* Detach() {
    T* object = object_;
    object_ = nullptr;
    return object;
  }
  // Forgets the pointer without releasing it: what a failed call left in the out-parameter is
  // no reference of ours.
  void Forget() { object_ = nullptr; }
  // For a call that hands a new reference back through a T**: what was held is released first.
  T** put() {
    Reset();
    return &object_;
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// Releases an object that a record keeps as a plain pointer, and clears the pointer. For records
// that cannot hold a ComRef: one shared with portable code, which cannot see the interface's
// definition, or one copied as a whole while its objects change hands.
template <typename T>
void ReleaseHeld(T*& object) {
  ComRef<T> held(object);
  object = nullptr;
}

}  // namespace qv
