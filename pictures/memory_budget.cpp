#include "pictures/memory_budget.h"

#include <algorithm>
#include <chrono>

namespace pictures {

MemoryBudget& MemoryBudget::Process() {
    static MemoryBudget budget(kProcessPictureBytes);
    return budget;
}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        release();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        decoding_ = other.decoding_;
        outcome_ = other.outcome_;
        other.budget_ = nullptr;
        other.bytes_ = 0;
        other.decoding_ = false;
    }
    return *this;
}

bool MemoryBudget::Reservation::tryGrowTo(std::int64_t bytes) {
    if (budget_ == nullptr) {
        return false;
    }
    if (bytes <= bytes_) {
        return true;
    }
    const std::lock_guard lock(budget_->mutex_);
    if (budget_->reserved_ + bytes - bytes_ > budget_->total_) {
        return false;
    }
    budget_->addLocked(bytes - bytes_);
    bytes_ = bytes;
    return true;
}

void MemoryBudget::Reservation::change(std::int64_t bytes, bool decoded) {
    if (budget_ == nullptr) {
        return;
    }
    {
        const std::lock_guard lock(budget_->mutex_);
        const std::int64_t kept = std::clamp<std::int64_t>(bytes, 0, bytes_);
        budget_->reserved_ -= bytes_ - kept;
        bytes_ = kept;
        if (decoded && decoding_) {
            decoding_ = false;
            --budget_->decodes_;
        }
    }
    budget_->freed_.notify_all();
}

void MemoryBudget::Reservation::release() {
    if (budget_ == nullptr) {
        return;
    }
    MemoryBudget* budget = budget_;
    {
        const std::lock_guard lock(budget->mutex_);
        budget->releaseLocked(*this);
    }
    budget->freed_.notify_all();
}

void MemoryBudget::releaseLocked(Reservation& reservation) {
    reserved_ -= reservation.bytes_;
    if (reservation.decoding_) {
        --decodes_;
    }
    reservation.budget_ = nullptr;
    reservation.bytes_ = 0;
    reservation.decoding_ = false;
}

void MemoryBudget::addLocked(std::int64_t bytes) {
    reserved_ += bytes;
    peak_ = std::max(peak_, reserved_);
}

MemoryBudget::Reservation MemoryBudget::reserve(std::int64_t bytes, const std::stop_token& stop) {
    Reservation reservation;
    bytes = std::max<std::int64_t>(bytes, 0);
    if (bytes > total_) {
        reservation.outcome_ = Reservation::Outcome::TooLarge;
        return reservation;
    }
    // Where nothing is decoding and the kept renditions leave too little, the share can only come
    // from a holder letting go: a cache trims right after a decode, a view drops what it no
    // longer shows. That gets this long before the decode is given up as too large.
    constexpr auto kHolderGrace = std::chrono::milliseconds(500);
    std::unique_lock lock(mutex_);
    auto idleSince = std::chrono::steady_clock::time_point::max();
    // The stop request is looked for every few milliseconds rather than waking the wait through
    // a stop callback: libstdc++ removes such a callback through a semaphore that can miss its
    // wake-up (GCC bug 98033), which hangs both threads for good.
    while (reserved_ + bytes > total_) {
        if (stop.stop_requested()) {
            reservation.outcome_ = Reservation::Outcome::Stopped;
            return reservation;
        }
        const auto now = std::chrono::steady_clock::now();
        if (decodes_ > 0) {
            idleSince = std::chrono::steady_clock::time_point::max();
        } else if (idleSince == std::chrono::steady_clock::time_point::max()) {
            idleSince = now;
        } else if (now - idleSince >= kHolderGrace) {
            reservation.outcome_ = Reservation::Outcome::TooLarge;
            return reservation;
        }
        freed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (stop.stop_requested()) {
        reservation.outcome_ = Reservation::Outcome::Stopped;
        return reservation;
    }
    addLocked(bytes);
    ++decodes_;
    reservation.budget_ = this;
    reservation.bytes_ = bytes;
    reservation.decoding_ = true;
    reservation.outcome_ = Reservation::Outcome::Granted;
    return reservation;
}

std::int64_t MemoryBudget::reserved() const {
    const std::lock_guard lock(mutex_);
    return reserved_;
}

std::int64_t MemoryBudget::peak() const {
    const std::lock_guard lock(mutex_);
    return peak_;
}

void MemoryBudget::resetPeak() {
    const std::lock_guard lock(mutex_);
    peak_ = reserved_;
}

}  // namespace pictures
