#pragma once
// Owning pointer for GObject references, so a reference is released exactly once.

#include <glib-object.h>

#include <utility>

namespace orrim::shell {

template <typename T>
class GPtr {
 public:
  GPtr() = default;
  // Takes over a reference the caller owns (a *_new() result).
  explicit GPtr(T* owned) : p_(owned) {}
  GPtr(const GPtr&) = delete;
  GPtr& operator=(const GPtr&) = delete;
  GPtr(GPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GPtr& operator=(GPtr&& o) noexcept {
    if (this != &o) reset(std::exchange(o.p_, nullptr));
    return *this;
  }
  ~GPtr() { reset(); }

  void reset(T* owned = nullptr) {
    if (p_) g_object_unref(p_);
    p_ = owned;
  }
  T* get() const { return p_; }
  T* release() { return std::exchange(p_, nullptr); }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace orrim::shell
