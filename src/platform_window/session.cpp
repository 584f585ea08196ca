// Calls into the main thread, the action queue, the end of the run.
#include "platform_window/session.h"

#include <FL/Fl.H>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/console.h"
#include "platform/exit_status.h"

namespace kolm::window {

namespace {

// One request handed to the event loop; fn points at the caller's function, which stays alive
// because call() waits until done is set. ran stays false when the function was skipped.
struct Call {
    const std::function<void()>* fn;
    bool done = false;
    bool ran = false;
};

struct Calls {
    std::mutex m;
    std::condition_variable cv;
};
// One mutex and condition variable serve every pending call; each waiter checks only its own done
// flag.
Calls calls;

// On the main thread, from the event loop.
void run_call(void* p) {
    Call* c = static_cast<Call*>(p);
    // Checked on the main thread, so a quit asked after the call was queued still skips fn, and
    // call() returns false.
    const bool run = !session().quitting();
    if (run) (*c->fn)();
    {
        std::lock_guard<std::mutex> l(calls.m);
        c->ran = run;
        c->done = true;
    }
    calls.cv.notify_all();
}

}  // namespace

Session& session() {
    static Session s;
    return s;
}

void Session::start(bool scripted) {
    std::lock_guard<std::mutex> l(m_);
    actions_.clear();
    quit_ = false;
    ended_ = false;
    status_ = 0;
    scripted_ = scripted;
}

void Session::post(Action a) {
    {
        std::lock_guard<std::mutex> l(m_);
        actions_.push_back(std::move(a));
    }
    cv_.notify_all();
}

bool Session::has_actions(uint64_t window) {
    std::lock_guard<std::mutex> l(m_);
    for (const Action& a : actions_)
        if (a.window == window) return true;
    return false;
}

void Session::request_quit() {
    {
        std::lock_guard<std::mutex> l(m_);
        quit_ = true;
    }
    cv_.notify_all();
}

bool Session::ended() {
    std::lock_guard<std::mutex> l(m_);
    return ended_;
}

int Session::status() {
    std::lock_guard<std::mutex> l(m_);
    return status_;
}

bool Session::call(const std::function<void()>& fn) {
    if (quitting()) return false;
    Call c{&fn};
    // The toolkit's queue of calls is bounded: wait for room.
    while (Fl::awake(run_call, &c) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::unique_lock<std::mutex> l(calls.m);
    // The Call lives on this stack, so the wait must last until run_call has finished with it.
    calls.cv.wait(l, [&] { return c.done; });
    return c.ran;
}

bool Session::next_action(uint64_t window, Action& a, bool wait) {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
        // Actions for other windows are popped and discarded here.
        while (!actions_.empty()) {
            Action next = std::move(actions_.front());
            actions_.pop_front();
            if (next.window == window) {
                a = std::move(next);
                return true;
            }
        }
        // A quit is honoured only after the queue is empty; stop never returns.
        if (quit_) {
            l.unlock();
            stop(exit_status::WINDOW_CLOSED);
        }
        if (!wait) return false;
        // Woken by post or request_quit.
        cv_.wait(l);
    }
}

void Session::check_quit() {
    if (quitting()) stop(exit_status::WINDOW_CLOSED);
}

void Session::stop(int status) {
    platform::run_stop_actions();
    std::fflush(stdout);
    std::fflush(stderr);
    // Fl::awake in finished wakes the main loop, which polls ended().
    finished(status);
    // Nothing of the program runs any more; the main thread ends the process.
    for (;;) ::pause();
}

void Session::finished(int status) {
    {
        std::lock_guard<std::mutex> l(m_);
        ended_ = true;
        status_ = status;
    }
    Fl::awake();
}

}  // namespace kolm::window
