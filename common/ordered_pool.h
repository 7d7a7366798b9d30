// SPDX-License-Identifier: GPL-3.0-or-later
// Work on a pool of threads with the results taken in order: items are
// handed over one by one, worked on by up to `jobs` threads at once, and
// finished on the thread that hands them over, in the order they came. The
// run's outcome (what is written where, what is reported) is then that of one
// thread, whatever the number of threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vantrel {

// The number of threads "as many as the machine has" stands for (jobs <= 0).
inline int JobsFor(int jobs) {
  if (jobs > 0) return jobs;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores ? int(std::min(cores, 64u)) : 1;
}

template <class Item>
class OrderedPool {
 public:
  // work(item, worker) runs on a worker thread (worker: 0 .. jobs - 1, one
  // item at a time each); done(item) on the caller's thread, in
  // the order of Submit, and returns false to stop the run (items not yet
  // begun are dropped, none is finished after it). With one job, work and
  // done run inside Submit. At most 2 × jobs items are held at once.
  OrderedPool(int jobs, std::function<void(Item&, int)> work, std::function<bool(Item&)> done)
      : jobs_(JobsFor(jobs)), work_(std::move(work)), done_(std::move(done)) {
    if (jobs_ == 1) return;
    // Threads the system will not give (no memory left for a stack): the run
    // goes on with those it has, or on the caller's thread.
    try {
      for (int i = 0; i < jobs_; ++i) threads_.emplace_back([this, i] { Run(i); });
    } catch (const std::system_error&) {
    }
    if (threads_.size() <= 1) {
      Stop();
      jobs_ = 1;
      quit_ = false;
    } else {
      jobs_ = int(threads_.size());
    }
  }
  ~OrderedPool() {
    try {
      Stop();
    } catch (...) {
    }
  }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // Hands an item over; false once the run has stopped (the item is dropped).
  // Rethrows what a worker threw.
  bool Submit(Item item) {
    if (stopped_) return false;
    if (jobs_ == 1) {
      work_(item, 0);
      if (!done_(item)) stopped_ = true;
      return !stopped_;
    }
    std::unique_lock lock(mutex_);
    slots_.push_back(std::make_unique<Slot>(std::move(item)));
    work_ready_.notify_one();
    // Finish what is ready; wait while too many items are held.
    Drain(lock, size_t(2 * jobs_) - 1);
    return !stopped_;
  }

  // Waits until every item handed over is finished (or the run stopped).
  // Rethrows what a worker threw.
  void Finish() {
    if (jobs_ == 1) return;
    std::unique_lock lock(mutex_);
    Drain(lock, 0);
  }

  bool stopped() const { return stopped_; }
  int jobs() const { return jobs_; }

 private:
  struct Slot {
    explicit Slot(Item i) : item(std::move(i)) {}
    Item item;
    enum { kWaiting, kRunning, kReady } state = kWaiting;
  };

  // Finishes ready items at the head, in order, waiting for the head while
  // more than `keep` items are held.
  void Drain(std::unique_lock<std::mutex>& lock, size_t keep) {
    for (;;) {
      if (failure_) {
        const std::exception_ptr e = failure_;
        failure_ = nullptr;
        stopped_ = true;
        DropWaiting();
        lock.unlock();
        Stop();
        std::rethrow_exception(e);
      }
      if (slots_.empty()) return;
      Slot& head = *slots_.front();
      if (head.state != Slot::kReady) {
        if (slots_.size() <= keep) return;
        ready_.wait(lock);
        continue;
      }
      std::unique_ptr<Slot> slot = std::move(slots_.front());
      slots_.pop_front();
      lock.unlock();
      const bool go_on = done_(slot->item);
      slot.reset();
      lock.lock();
      if (!go_on) {
        stopped_ = true;
        DropWaiting();
        // Items running now end unfinished: wait for them, drop them.
        ready_.wait(lock, [&] {
          return failure_ ||
                 std::none_of(slots_.begin(), slots_.end(), [](const auto& s) { return s->state == Slot::kRunning; });
        });
        slots_.clear();
        failure_ = nullptr;
        return;
      }
    }
  }

  void DropWaiting() {
    std::erase_if(slots_, [](const auto& s) { return s->state == Slot::kWaiting; });
  }

  void Run(int worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot* next = nullptr;
      work_ready_.wait(lock, [&] {
        if (quit_) return true;
        for (auto& s : slots_)
          if (s->state == Slot::kWaiting) {
            next = s.get();
            return true;
          }
        return false;
      });
      if (!next) return;
      next->state = Slot::kRunning;
      lock.unlock();
      std::exception_ptr thrown;
      try {
        work_(next->item, worker);
      } catch (...) {
        thrown = std::current_exception();
      }
      lock.lock();
      next->state = Slot::kReady;
      if (thrown && !failure_) failure_ = thrown;
      ready_.notify_all();
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      DropWaiting();
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
    threads_.clear();
  }

  int jobs_;
  std::function<void(Item&, int)> work_;
  std::function<bool(Item&)> done_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_ready_, ready_;
  std::deque<std::unique_ptr<Slot>> slots_;
  std::exception_ptr failure_;
  bool quit_ = false;
  bool stopped_ = false;
};

}  // namespace vantrel
