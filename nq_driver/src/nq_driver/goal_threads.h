// The threads that carry out trajectory goals. They are kept, not detached, so that
// the node can wait for every one of them before it and the player go away. What a
// thread's work throws (a refusal of the ROS layer, say) ends that work, never the
// process: it is reported and the thread ends.
#ifndef NQ_DRIVER_GOAL_THREADS_H
#define NQ_DRIVER_GOAL_THREADS_H

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class GoalThreads {
public:
    using Report = std::function<void(const std::string& what)>;
    explicit GoalThreads(Report report) : report_(std::move(report)) {}
    GoalThreads(const GoalThreads&) = delete;
    GoalThreads& operator=(const GoalThreads&) = delete;
    ~GoalThreads() { stop_and_join(); }

    // Runs work on a thread of its own; threads that have ended are joined first. Once
    // stopping, nothing more starts (false): a late thread would outlive the wait for all.
    bool start(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_.load()) return false;
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        threads_.push_back(Entry{std::thread([this, work = std::move(work), done] {
                                     try {
                                         work();
                                     } catch (const std::exception& e) {
                                         report_(e.what());
                                     } catch (...) {
                                         report_("an exception of unknown type");
                                     }
                                     done->store(true);
                                 }),
                                 done});
        return true;
    }

    // Tells the threads to end (see stopping()) and waits until every one has.
    void stop_and_join() {
        std::list<Entry> all;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_.store(true);
            all.swap(threads_);
        }
        for (auto& e : all) e.thread.join();
    }

    // True once the owner is going away: a thread must end without waiting further.
    bool stopping() const { return stopping_.load(); }

private:
    const Report report_;
    std::atomic<bool> stopping_{false};
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::list<Entry> threads_;
};

#endif  // NQ_DRIVER_GOAL_THREADS_H
