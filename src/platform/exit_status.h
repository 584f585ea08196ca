// Exit statuses of kolm: the one table of the program. It sits at the
// ground because every layer ends the process with one: a stop of the
// program (platform), a closed window (platform_window), the command line
// (ui), the run (run) and main (apps). `kolm --help` prints the table, and a
// test holds the README's copy to it.
#pragma once

namespace kolm::exit_status {

inline constexpr int OK = 0;             // every input file processed, every output written
inline constexpr int STOPPED = 1;        // a stop of the program, or a fatal error (messages 22, 23)
inline constexpr int BAD_OPTIONS = 2;    // bad command line or script, or nothing to run
inline constexpr int SCRIPT = 3;         // script events or expectations that did not match
inline constexpr int WINDOW_CLOSED = 4;  // the window closed during the run
inline constexpr int REFUSED = 5;        // the entries were refused, then EXIT: nothing processed
inline constexpr int NO_RECORD = 6;      // no record reached the inversion
inline constexpr int SKIPPED = 7;        // input files or records skipped
inline constexpr int WRITE_FAILED = 8;   // an output could not be written

struct Entry {
    int code;
    const char* meaning;
};

// The meanings as the user reads them.
inline constexpr Entry TABLE[] = {
    {OK, "every input file processed and every output written (or EXIT chosen without an error message)"},
    {STOPPED, "program stopped, or the run ended by a fatal error (messages 22, 23)"},
    {BAD_OPTIONS, "bad options or script, or nothing to run (no display and no options; --window without a "
                  "display or without the window built)"},
    {SCRIPT, "script events or expectations that did not match the dialogs"},
    {WINDOW_CLOSED, "window closed during the run"},
    {REFUSED, "the run ended on an error message: the entries were refused, then EXIT; nothing was processed"},
    {NO_RECORD, "no record reached the inversion"},
    {SKIPPED, "input files or records were skipped"},
    {WRITE_FAILED, "an output file, a plot page or the summary lines could not be written"},
};

// When several apply, the first of these that applies is given.
inline constexpr int PRECEDENCE[] = {STOPPED, SCRIPT, WRITE_FAILED, NO_RECORD, SKIPPED};

// Of two statuses that both apply, the one given: the earlier in
// PRECEDENCE, and one outside it only when the other is OK.
constexpr int first_of(int a, int b) {
    for (int code : PRECEDENCE)
        if (a == code || b == code) return code;
    return a != OK ? a : b;
}

}  // namespace kolm::exit_status
