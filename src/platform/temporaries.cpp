// The tracked files in fixed slots that a signal handler can read: the path
// is written before the slot is marked ready, and the handler only ends the
// running child and unlinks.
#include "platform/temporaries.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace kolm::platform {

namespace {

constexpr int SLOTS = 16;

struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being written, 2 ready
    int dirfd = AT_FDCWD;
    char path[PATH_MAX];
};
Slot slots[SLOTS];

std::atomic<pid_t> child{0};

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

void remove_ready() {
    for (Slot& s : slots) {
        int ready = 2;
        if (s.state.compare_exchange_strong(ready, 1)) {
            ::unlinkat(s.dirfd, s.path, 0);
            s.state.store(0);
        }
    }
}

// Ends the running child: asked first, killed when it has not ended after
// a second. Only async-signal-safe calls.
void end_child() {
    const pid_t pid = child.exchange(0);
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int k = 0; k < 100; ++k) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
        const timespec tick{0, 10'000'000};
        ::nanosleep(&tick, nullptr);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

extern "C" void on_interrupt(int sig) {
    const int saved = errno;
    end_child();
    remove_ready();
    errno = saved;
    // The handler was reset to the default on entry: die of the signal.
    ::raise(sig);
}

int track(int dirfd, std::string_view path) {
    if (path.empty() || path.size() >= PATH_MAX) return -1;
    for (int k = 0; k < SLOTS; ++k) {
        int free = 0;
        if (!slots[k].state.compare_exchange_strong(free, 1)) continue;
        slots[k].dirfd = dirfd;
        std::memcpy(slots[k].path, path.data(), path.size());
        slots[k].path[path.size()] = '\0';
        slots[k].state.store(2);
        return k;
    }
    return -1;
}

}  // namespace

int track_temporary(std::string_view path) { return track(AT_FDCWD, path); }

int track_temporary_at(int dirfd, std::string_view name) { return track(dirfd, name); }

void forget_temporary(int slot) {
    if (slot < 0 || slot >= SLOTS) return;
    int ready = 2;
    slots[slot].state.compare_exchange_strong(ready, 0);
}

void remove_temporaries() {
    end_child();
    remove_ready();
}

void remove_temporaries_on_interrupt() {
    struct sigaction sa {};
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : INTERRUPTS) {
        struct sigaction old {};
        // A signal the caller's shell ignores (a background job, nohup) stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &sa, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int sig : {SIGPIPE, SIGXFSZ}) ::sigaction(sig, &ignore, nullptr);
}

void hold_interrupts(bool hold) {
    // Nested holds keep the signals blocked until the outermost ends.
    static thread_local int depth = 0;
    static thread_local sigset_t before;
    if (hold && depth++ == 0) {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : INTERRUPTS) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &before);
    } else if (!hold && depth > 0 && --depth == 0) {
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

void set_running_child(pid_t pid) { child.store(pid); }

}  // namespace kolm::platform
