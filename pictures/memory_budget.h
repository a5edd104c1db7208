// The one memory budget of the process's pictures: every decode reserves what it will hold at
// its peak before it starts, and a rendition that is kept keeps its share for as long as anyone
// holds it, the window's cache and the compare view alike.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace pictures {

// What the pictures of the whole process may hold at once: the files being decoded, the
// decoders' working memory, the renditions on the way and every rendition kept. One decode of
// the most a decode may take (kDecodeLimitBytes) fits beside everything the window and the
// compare view keep, so a decode that fits a decode's bound never waits for long.
inline constexpr std::int64_t kProcessPictureBytes = 640ll << 20;

class MemoryBudget {
public:
    // A share of the budget, given back when it goes. Move-only.
    class Reservation {
    public:
        enum class Outcome { Granted, TooLarge, Stopped };

        Reservation() = default;
        ~Reservation() { release(); }
        Reservation(Reservation&& other) noexcept { *this = std::move(other); }
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;

        Outcome outcome() const { return outcome_; }
        bool granted() const { return budget_ != nullptr; }
        std::int64_t bytes() const { return bytes_; }
        // Grows to `bytes` if that fits now, without waiting; false (and unchanged) otherwise.
        bool tryGrowTo(std::int64_t bytes);
        // Gives back all but `bytes` of the share, the decode going on.
        void shrinkTo(std::int64_t bytes) { change(bytes, false); }
        // Keeps only `bytes` of the share: what a decode leaves once its working memory is freed.
        // The share then stands for a rendition held rather than a decode under way.
        void keepOnly(std::int64_t bytes) { change(bytes, true); }
        void release();

    private:
        friend class MemoryBudget;
        void change(std::int64_t bytes, bool decoded);
        MemoryBudget* budget_ = nullptr;
        std::int64_t bytes_ = 0;
        bool decoding_ = false;
        Outcome outcome_ = Outcome::Stopped;
    };

    explicit MemoryBudget(std::int64_t totalBytes) : total_(totalBytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // The budget of the process, kProcessPictureBytes.
    static MemoryBudget& Process();

    // A share of `bytes` for a decode. Given at once when it fits. More than the whole budget
    // never fits: TooLarge at once. Otherwise it waits for decodes under way to give their
    // memory back, until `stop` is requested (Stopped); when no decode is under way and what is
    // held still leaves too little, nothing would ever give it back in time: TooLarge.
    Reservation reserve(std::int64_t bytes, const std::stop_token& stop);

    std::int64_t total() const { return total_; }
    std::int64_t reserved() const;
    // The most reserved at once since the last resetPeak (for tests and benchmarks).
    std::int64_t peak() const;
    void resetPeak();

private:
    void releaseLocked(Reservation& reservation);
    void addLocked(std::int64_t bytes);

    const std::int64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::int64_t reserved_ = 0;
    std::int64_t peak_ = 0;
    int decodes_ = 0;  // shares that stand for a decode under way
};

}  // namespace pictures
