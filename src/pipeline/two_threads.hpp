// Ordered work on two threads, as the palette pass and the texture stage
// do it: the calling thread (worker 0, the one that prints) and one helper
// (worker 1) each run the same work, taking turns under one lock and waking
// each other through one signal, so that what they print and write comes
// out in the order of one thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace quorl {

class TwoThreads {
public:
    // Runs work(0) here and work(1) on a helper, and returns once both are
    // done. The first exception either throws stops the other (stopped()
    // turns true and every waiter is woken) and comes out of run here.
    template <class Work>
    void run(Work work) {
        std::thread helper([&] { guarded(work, 1); });
        guarded(work, 0);
        helper.join();
        if (failure_) std::rethrow_exception(failure_);
    }

    std::mutex& mutex() { return mutex_; }
    // Whether a thread has failed; with the lock held.
    bool stopped() const { return failure_ != nullptr; }
    // Waits, the lock held, until the other thread reports a change.
    void wait(std::unique_lock<std::mutex>& lock) { changed_.wait(lock); }
    void changed() { changed_.notify_all(); }

private:
    template <class Work>
    void guarded(Work& work, int worker) {
        try {
            work(worker);
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::exception_ptr failure_;
};

}  // namespace quorl
