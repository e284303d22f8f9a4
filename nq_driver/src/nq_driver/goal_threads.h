// The threads that carry out trajectory goals. They are kept, not detached, so that
// the node can wait for every one of them before it and the player go away.
#ifndef NQ_DRIVER_GOAL_THREADS_H
#define NQ_DRIVER_GOAL_THREADS_H

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class GoalThreads {
public:
    GoalThreads() = default;
    GoalThreads(const GoalThreads&) = delete;
    GoalThreads& operator=(const GoalThreads&) = delete;
    ~GoalThreads() { stop_and_join(); }

    // Runs work on a thread of its own; threads that have ended are joined first.
    void start(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back(Entry{std::thread([work = std::move(work), done] {
                                     work();
                                     done->store(true);
                                 }),
                                 done});
    }

    // Tells the threads to end (see stopping()) and waits until every one has.
    void stop_and_join() {
        stopping_.store(true);
        std::list<Entry> all;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            all.swap(threads_);
        }
        for (auto& e : all) e.thread.join();
    }

    // True once the owner is going away: a thread must end without waiting further.
    bool stopping() const { return stopping_.load(); }

private:
    std::atomic<bool> stopping_{false};
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::list<Entry> threads_;
};

#endif  // NQ_DRIVER_GOAL_THREADS_H
