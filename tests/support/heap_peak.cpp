#include "heap_peak.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface; GCC ships no header for it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                  std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
namespace {

std::atomic<bool> watching{false};
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};

void OnAllocate(const volatile void*, std::size_t size) {
    if (!watching.load(std::memory_order_relaxed)) {
        return;
    }
    const std::int64_t now =
        held.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

void OnFree(const volatile void* pointer) {
    // Called before the block goes, while its size can still be asked.
    if (watching.load(std::memory_order_relaxed) && pointer != nullptr) {
        held.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
    }
}

}  // namespace

std::optional<std::int64_t> PeakHeapGrowth(const std::function<void()>& work) {
    // Hooks cannot be taken out again: installed once, they count only while watching.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree);
    if (!installed) {
        work();
        return std::nullopt;
    }
    held = 0;
    peak = 0;
    watching = true;
    struct StopWatching {
        ~StopWatching() { watching = false; }
    } stop;
    work();
    return peak.load();
}
#else
std::optional<std::int64_t> PeakHeapGrowth(const std::function<void()>& work) {
    work();
    return std::nullopt;
}
#endif

}  // namespace testing_support
