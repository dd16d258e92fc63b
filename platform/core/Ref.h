#pragma once
// Weak handles to scene objects and components. A handle reads empty once its target
// has been destroyed, so statics and fields can keep pointing at objects of a scene
// that is gone without dangling.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tl {

class Object;
class Component;

struct LifeToken {
  bool alive = true;
  uint32_t refs = 0;
};

// A counted pointer to a life token: half the size of a shared_ptr and no atomic counting,
// since objects live and die on the game thread only.
class LifeTokenPtr {
 public:
  LifeTokenPtr() = default;
  static LifeTokenPtr make() { return LifeTokenPtr(new LifeToken); }
  LifeTokenPtr(const LifeTokenPtr& o) : t_(o.t_) {
    if (t_) ++t_->refs;
  }
  LifeTokenPtr(LifeTokenPtr&& o) noexcept : t_(o.t_) { o.t_ = nullptr; }
  LifeTokenPtr& operator=(const LifeTokenPtr& o) {
    if (o.t_) ++o.t_->refs;
    release();
    t_ = o.t_;
    return *this;
  }
  LifeTokenPtr& operator=(LifeTokenPtr&& o) noexcept {
    if (this != &o) {
      release();
      t_ = o.t_;
      o.t_ = nullptr;
    }
    return *this;
  }
  ~LifeTokenPtr() { release(); }
  void reset() {
    release();
    t_ = nullptr;
  }
  LifeToken* operator->() const { return t_; }
  LifeToken& operator*() const { return *t_; }
  LifeToken* get() const { return t_; }
  explicit operator bool() const { return t_ != nullptr; }
  bool operator==(const LifeTokenPtr& o) const { return t_ == o.t_; }

 private:
  explicit LifeTokenPtr(LifeToken* t) : t_(t) { ++t_->refs; }
  void release() {
    if (t_ && --t_->refs == 0) delete t_;
  }
  LifeToken* t_ = nullptr;
};

// While a template is being copied, every handle copied into the new tree is noted
// here and pointed at the copy's counterpart once the whole tree exists.
class CloneContext {
 public:
  std::unordered_map<const Object*, Object*> objects;
  std::unordered_map<const Component*, Component*> components;

  using Fixup = void (*)(void* ref, CloneContext& ctx);
  void defer(void* ref, Fixup fix) { fixups_.push_back({ref, fix}); }
  void run_fixups() {
    for (auto& f : fixups_) f.fix(f.ref, *this);
    fixups_.clear();
  }
  static CloneContext*& current() {
    static thread_local CloneContext* ctx = nullptr;
    return ctx;
  }

 private:
  struct Pending {
    void* ref;
    Fixup fix;
  };
  std::vector<Pending> fixups_;
};

LifeTokenPtr life_token_of(const Object* o);
LifeTokenPtr life_token_of(const Component* c);

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) {
    if (p) token_ = life_token_of(p);
  }
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : ptr_(o.raw()), token_(o.token()) {
    note_for_clone();
  }
  Ref(const Ref& o) : ptr_(o.ptr_), token_(o.token_) { note_for_clone(); }
  Ref(Ref&& o) noexcept = default;
  Ref& operator=(const Ref& o) = default;
  Ref& operator=(Ref&& o) noexcept = default;
  Ref& operator=(std::nullptr_t) {
    ptr_ = nullptr;
    token_.reset();
    return *this;
  }

  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  template <class U>
  bool operator==(const Ref<U>& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  T* raw() const { return ptr_; }
  const LifeTokenPtr& token() const { return token_; }

 private:
  void note_for_clone() {
    if (!ptr_) return;
    if (CloneContext* ctx = CloneContext::current()) ctx->defer(this, &Ref::fixup);
  }
  static void fixup(void* self, CloneContext& ctx) {
    auto* r = static_cast<Ref*>(self);
    if constexpr (std::is_base_of_v<Component, T>) {
      auto it = ctx.components.find(static_cast<const Component*>(r->ptr_));
      if (it != ctx.components.end()) *r = Ref(static_cast<T*>(it->second));
    } else {
      auto it = ctx.objects.find(static_cast<const Object*>(r->ptr_));
      if (it != ctx.objects.end()) *r = Ref(static_cast<T*>(it->second));
    }
  }

  T* ptr_ = nullptr;
  LifeTokenPtr token_;
};

}  // namespace tl
