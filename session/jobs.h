// The session's workers: pools of threads of the program's own, and the job a view holds while
// its work runs there (how far it has come, and its one way to stop: std::stop_token).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace session {

// A fixed number of threads taking tasks in the order they were posted. Each kind of work has a
// pool of its own, so that a deletion never waits behind a run of the marks, whatever the number
// of cores.
class WorkerPool {
public:
    explicit WorkerPool(unsigned threads);
    // Drops what has not started, and waits for what has.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);
    // Waits until nothing runs or waits (for tests and benchmarks).
    void waitForIdle();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    unsigned running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Told on the work's thread how far it has come, as the job is (a progress dialog); false
// stops the job.
using Observer = std::function<bool(std::size_t done, std::size_t total)>;

// One piece of work as its view sees it while it runs. The work tells it how far it has come
// (`report`, which answers false once the job is to stop); the view reads that and may stop it.
class Job {
public:
    void stop() { stop_.request_stop(); }
    std::stop_token token() const { return stop_.get_token(); }
    bool stopRequested() const { return stop_.stop_requested(); }

    // Told by the work before each step: `done` of `total` steps are done. False once the job
    // has been asked to stop: the work ends there, keeping what it did.
    bool report(std::size_t done, std::size_t total) {
        done_ = done;
        total_ = total;
        if (observer_ && !observer_(done, total)) {
            stop();
        }
        return !stop_.stop_requested();
    }
    // report() as the file engine takes its progress.
    Observer reporter() {
        return [this](std::size_t done, std::size_t total) { return report(done, total); };
    }
    std::size_t done() const { return done_; }
    std::size_t total() const { return total_; }
    // The outcome has been handed to the view.
    bool finished() const { return finished_; }

private:
    friend class Jobs;
    std::stop_source stop_;
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> finished_{false};
    Observer observer_;
};
using JobHandle = std::shared_ptr<Job>;

// Hands a call to the view's thread, queued behind what that thread is doing: an outcome never
// arrives inside the code that started its job.
using Deliver = std::function<void(std::function<void()>)>;

// Runs work on a pool and delivers its outcome through `deliver`.
class Jobs {
public:
    explicit Jobs(Deliver deliver) : deliver_(std::move(deliver)) {}

    template <class Outcome>
    JobHandle run(WorkerPool& pool, std::function<Outcome(Job&)> work,
                  std::function<void(Outcome)> done, Observer observer = {}) {
        auto job = std::make_shared<Job>();
        job->observer_ = std::move(observer);
        ++pending_;
        pool.post([this, job, work = std::move(work), done = std::move(done)]() mutable {
            auto outcome = std::make_shared<Outcome>(work(*job));
            deliver_([this, job, outcome, done = std::move(done)] {
                job->finished_ = true;
                --pending_;
                if (done) {
                    done(std::move(*outcome));
                }
            });
        });
        return job;
    }

    // Jobs whose outcome has not been handed over yet.
    int pending() const { return pending_; }

private:
    Deliver deliver_;
    std::atomic<int> pending_{0};
};

}  // namespace session
