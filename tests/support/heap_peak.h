// The most heap memory a piece of work holds at once, for tests that state a memory bound.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace testing_support {

// Runs the work and returns the largest number of heap bytes it held at any moment beyond what
// was held when it began, counting every thread. Nothing when the build cannot tell (only the
// AddressSanitizer's allocator reports each allocation).
std::optional<std::int64_t> PeakHeapGrowth(const std::function<void()>& work);

}  // namespace testing_support
