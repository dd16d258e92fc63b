#pragma once
// Components come from size-class pools instead of the general heap, so the behaviours a
// frame steps lie close together in memory rather than between their objects.
#include <cstddef>

namespace tl {
void* component_alloc(std::size_t size);
void component_free(void* p, std::size_t size) noexcept;
}  // namespace tl
