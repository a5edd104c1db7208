/*
 * Runs posted tasks on a fixed set of threads, taking them in the order posted. One mutex guards
 * the queue, the stopping flag and the count of running tasks. Destruction drops tasks not yet
 * started and waits for running ones.
 */
#include "session/jobs.h"

namespace session {

WorkerPool::WorkerPool(unsigned threads) {
    threads_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

WorkerPool::~WorkerPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::post(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerPool::waitForIdle() {
    std::unique_lock lock(mutex_);
    // A task taken is off the queue but still running, so an empty queue alone does not mean idle.
    idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (stopping_) {
            return;
        }
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        ++running_;
        // Unlocked, so the task can itself post and other threads can take theirs.
        lock.unlock();
        task();
        task = nullptr;  // what it holds goes on this thread, not under the lock
        lock.lock();
        --running_;
        if (tasks_.empty() && running_ == 0) {
            idle_.notify_all();
        }
    }
}

}  // namespace session
