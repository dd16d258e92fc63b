/*
 * Hands out blocks in 64 size classes, 16 bytes apart, under one mutex, and leaves sizes above
 * 1024 to malloc. A freed block joins its class's free list and is reused before new memory is cut
 * from the current chunk. component_free() must get the size given to component_alloc(), since no
 * block records its own.
 */
#include "platform/core/ComponentPool.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace tl {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kMaxPooled = 1024;
constexpr std::size_t kClasses = kMaxPooled / kGrain;
constexpr std::size_t kChunk = 64 * 1024;

// Lives inside the freed block itself; the smallest block, 16 bytes, has room for the pointer.
struct FreeNode {
  FreeNode* next;
};

struct Pools {
  std::mutex mu;
  FreeNode* free[kClasses] = {};
  char* cursor = nullptr;
  std::size_t left = 0;
  std::vector<void*> chunks;
  ~Pools() {
    // Chunks live for the process: components of a static may outlive this object.
  }
};

Pools& pools() {
  static Pools* p = new Pools;  // never destroyed, for the same reason
  return *p;
}

}  // namespace

void* component_alloc(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kMaxPooled) {
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
  }
  // Rounds up to a class: 40 bytes gives 55 / 16 - 1 = 2, a 48-byte block, and 1024 gives 63, the
  // last class.
  std::size_t cls = (size + kGrain - 1) / kGrain - 1;
  std::size_t rounded = (cls + 1) * kGrain;
  Pools& p = pools();
  std::lock_guard<std::mutex> lock(p.mu);
  if (FreeNode* n = p.free[cls]) {
    p.free[cls] = n->next;
    return n;
  }
  // What is left of the old chunk is too small for this block and stays unused.
  if (p.left < rounded) {
    void* c = std::malloc(kChunk);
    if (!c) throw std::bad_alloc();
    p.chunks.push_back(c);
    p.cursor = static_cast<char*>(c);
    p.left = kChunk;
  }
  void* out = p.cursor;
  p.cursor += rounded;
  p.left -= rounded;
  return out;
}

void component_free(void* ptr, std::size_t size) noexcept {
  if (!ptr) return;
  if (size == 0) size = 1;
  if (size > kMaxPooled) {
    std::free(ptr);
    return;
  }
  std::size_t cls = (size + kGrain - 1) / kGrain - 1;
  Pools& p = pools();
  std::lock_guard<std::mutex> lock(p.mu);
  auto* n = static_cast<FreeNode*>(ptr);
  n->next = p.free[cls];
  p.free[cls] = n;
}

}  // namespace tl
