// Files of this run that must not outlive a stop: the staged outputs and
// pages, the file list and the conversion's temporary files. Each is tracked
// while it exists, by path or by its name in a folder held open; a fatal
// stop of the program and an interruption (SIGINT, SIGTERM, SIGHUP) remove
// every tracked file, so no half-written output and no file list is left
// behind. A program started for the run (the conversion program) is ended
// first.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace kolm::platform {

// Tracks a file this run created; the slot to forget it by, or -1 when no
// slot is free or the path is too long (the file is then not removed at a
// stop, never anything else).
int track_temporary(std::string_view path);

// The same for the name `name` in the folder open as `dirfd` (which stays
// open while the file is tracked): the file is removed from that folder
// wherever it has been moved since.
int track_temporary_at(int dirfd, std::string_view name);

// The file is gone or kept under its final name: no longer removed at a stop.
void forget_temporary(int slot);

// Removes every tracked file and forgets it (a stop of the program).
void remove_temporaries();

// SIGINT, SIGTERM and SIGHUP (a closed terminal) end the running program
// of the run, remove the tracked files, then end the program by the same
// signal, so the shell sees how it ended. SIGPIPE and SIGXFSZ are ignored:
// a write into a closed pipe or past the file-size limit then fails like
// any other write, and the run reports it.
void remove_temporaries_on_interrupt();

// The signals the handler above ends the program on, blocked (true) or
// unblocked again around a step that must not be cut between two actions
// (a name tracked and its file created).
void hold_interrupts(bool hold);

// A program started for the run and not yet waited for (0: none): it is
// ended (SIGTERM, then SIGKILL after a second) before the files are
// removed at a stop.
void set_running_child(pid_t pid);

}  // namespace kolm::platform
