// Event-script replay for modal dialogs.
#include "platform/headless.h"

#include <charconv>
#include <cstdio>

#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/text_units.h"

namespace kolm::platform::headless {

namespace {

// The replay queue. Events and sources grow and shrink together, so one index k names both an
// event and the script it came from; next points at the first event not yet taken, and every event
// before it has been replayed or checked.
struct Script {
    std::vector<Event> events;
    std::vector<std::string> sources;  // per event: the script it came from
    std::size_t next = 0;
    int32_t failures = 0;
    bool overwrite = false;
};
// The run's one script state: reset() replaces it whole, and each function below reads or advances
// it.
Script script;

// Spaces and tabs go from both ends, and a trailing carriage return too, so a script saved with
// CRLF line ends parses like one with LF: "  click 5\r" becomes "click 5".
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// First blank-delimited word of s, removed from s.
std::string_view take_word(std::string_view& s) {
    // The blanks after the word are dropped as well, so s starts at the next word. For "text 12  a
    // b", the word is "text" and s becomes "12  a b"; blanks inside the value stay.
    std::size_t n = 0;
    while (n < s.size() && s[n] != ' ' && s[n] != '\t') ++n;
    std::string_view w = s.substr(0, n);
    s.remove_prefix(n);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return w;
}

// The whole word must be a decimal int32_t: "12x" fails because parsing stops before the end, and
// a number out of range fails with result_out_of_range. from_chars takes a leading '-' but not a
// '+'.
bool to_int(std::string_view w, int32_t& v) {
    if (w.empty()) return false;
    auto r = std::from_chars(w.data(), w.data() + w.size(), v);
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// Only a is folded to lower case (ASCII A-Z), so b must be passed in lower case; "CLICK" matches
// "click".
bool lower_equals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        if (c != b[i]) return false;
    }
    return true;
}

// stdout is flushed first, so the stderr line comes after what was already printed.
void log_line(std::string_view text) {
    std::fflush(stdout);
    end_progress();
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
}

std::string where(std::size_t k) {
    const Event& e = script.events[k];
    if (e.line == 0) return "kolm: " + script.sources[k] + ": ";
    return "kolm: " + script.sources[k] + " line " + std::to_string(e.line) + ": ";
}

void fail(std::size_t k, std::string_view what) {
    ++script.failures;
    log_line(where(k) + std::string(what));
}

// Gives the word the script uses for the kind; "?" is reached only for a value outside the enum.
const char* verb(EventKind k) {
    switch (k) {
        case EventKind::click: return "click";
        case EventKind::text: return "text";
        case EventKind::type: return "type";
        case EventKind::check: return "check";
        case EventKind::select: return "select";
        case EventKind::expect: return "expect";
    }
    return "?";
}

// Why the dialog could not take the event.
std::string refusal(const Dialog& d, const Event& e) {
    // The checks run from the broadest cause to the narrowest, so the first one that holds names
    // the reason. An unknown item is reported only for select, once the control is known to exist
    // and be usable.
    std::string dlg = "dialog " + std::to_string(d.template_id());
    std::string ctl = "control " + std::to_string(e.id);
    if (!d.has_control(e.id)) return std::string(verb(e.kind)) + ": " + dlg + " has no " + ctl;
    if (!d.usable(e.id)) return std::string(verb(e.kind)) + ": " + ctl + " of " + dlg + " is hidden or disabled";
    if (e.kind == EventKind::select) return "select: " + ctl + " of " + dlg + " has no item \"" + e.value + "\"";
    return std::string(verb(e.kind)) + ": " + ctl + " of " + dlg + " does not take this action";
}

}  // namespace

// Lines are counted including blank and comment lines, so errors name the line as it appears in
// the file. Events are pushed to out as they parse, so on a bad line out keeps the earlier ones.
bool parse_script(std::string_view text, std::vector<Event>& out, std::string& error) {
    int32_t lineno = 0;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may have no newline; it is then read to the end.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineno;
        // The length is checked before trimming, so blanks and a carriage return count toward
        // MAX_LINE.
        if (line.size() > MAX_LINE) {
            error = "line " + std::to_string(lineno) + ": longer than " + std::to_string(MAX_LINE) + " characters";
            return false;
        }
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        auto bad = [&](std::string_view why) {
            error = "line " + std::to_string(lineno) + ": " + std::string(why);
            return false;
        };
        std::string_view cmd = take_word(line);
        Event e{EventKind::click, 0, {}, lineno};
        if (lower_equals(cmd, "click")) e.kind = EventKind::click;
        else if (lower_equals(cmd, "text")) e.kind = EventKind::text;
        else if (lower_equals(cmd, "type")) e.kind = EventKind::type;
        else if (lower_equals(cmd, "check")) e.kind = EventKind::check;
        else if (lower_equals(cmd, "select")) e.kind = EventKind::select;
        else if (lower_equals(cmd, "expect")) e.kind = EventKind::expect;
        else return bad("unknown event \"" + std::string(cmd) + "\"");
        std::string_view idw = take_word(line);
        if (!to_int(idw, e.id))
            return bad(e.kind == EventKind::expect ? "expect needs a message code" : "a control id is needed");
        // The value is the already-trimmed rest of the line. Quotes are stripped only when both
        // ends have one: text 3 "  a b " gives "  a b ", while a lone " stays as it is.
        std::string_view value = line;
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        switch (e.kind) {
            case EventKind::click:
            case EventKind::expect:
                // The rest of the line is tested here, not the value, so even "" after the id is
                // rejected.
                if (!line.empty()) return bad("unexpected text after the id");
                break;
            case EventKind::check:
                // Tested after the quotes are stripped, so "1" in quotes is accepted too.
                if (value != "0" && value != "1") return bad("check needs 0 or 1");
                break;
            default:
                break;
        }
        e.value.assign(value);
        out.push_back(std::move(e));
    }
    return true;
}

void reset() { script = Script{}; }

// With 5 events and next at 3, the first 3 are erased, the 2 left move to the front and the new
// ones follow. next becomes 0 so that it still points at the first pending event.
void append_events(std::vector<Event> events, std::string_view source) {
    // Drop what has been replayed, so a long run does not keep old events.
    script.events.erase(script.events.begin(), script.events.begin() + std::ptrdiff_t(script.next));
    script.sources.erase(script.sources.begin(), script.sources.begin() + std::ptrdiff_t(script.next));
    script.next = 0;
    for (Event& e : events) {
        script.events.push_back(std::move(e));
        script.sources.emplace_back(source);
    }
}

bool load_script(std::string_view text, std::string_view source, std::string& error) {
    std::vector<Event> ev;
    if (!parse_script(text, ev, error)) return false;
    append_events(std::move(ev), source);
    return true;
}

std::size_t pending_events() { return script.events.size() - script.next; }

// ended is cleared first; only a click can set it. expect is never performed, so it returns false.
bool perform_on_model(Dialog& d, const Event& e, int32_t& ended) {
    ended = 0;
    switch (e.kind) {
        case EventKind::click: return d.user_click(e.id, ended);
        case EventKind::check: return d.user_check(e.id, e.value == "1");
        case EventKind::text: return d.user_set_text(e.id, e.value);
        case EventKind::type: return d.user_type(e.id, e.value);
        case EventKind::select: return d.user_select(e.id, e.value);
        case EventKind::expect: break;
    }
    return false;
}

// next is advanced before the event runs, so a dialog opened by a callback takes the following
// events and not this one again. It returns 2 once the dialog is no longer loaded and 0 when the
// events run out.
int32_t replay(Dialog& d, const Perform& perform) {
    for (;;) {
        if (!d.loaded()) return 2;
        if (script.next >= script.events.size()) return 0;
        std::size_t k = script.next++;
        const Event e = script.events[k];  // callbacks may append events
        // An expect reached here means its message was not shown before this dialog waited; it is
        // counted as a failure and replay moves on.
        if (e.kind == EventKind::expect) {
            fail(k, "message " + std::to_string(e.id) + " expected, but dialog " + std::to_string(d.template_id()) +
                        " is waiting for the user");
            continue;
        }
        int32_t ended = 0;
        if (!perform(d, e, ended)) fail(k, refusal(d, e));
        if (ended != 0) return ended;
    }
}

// A dialog with a note logs the note instead of the generic line, and an empty note logs nothing;
// the answer is the same either way.
int32_t unattended(const Dialog& d) {
    int32_t answer = d.unattended_answer();
    if (d.has_unattended_note()) {
        if (!d.unattended_note().empty()) log_line("kolm: " + d.unattended_note());
        return answer;
    }
    log_line("kolm: dialog " + std::to_string(d.template_id()) + " \"" + std::string(d.caption()) +
             "\": no more script events, answering " + std::to_string(answer));
    return answer;
}

// 0 from replay means the events ran out, and the dialog then gives its unattended answer.
int32_t run_modal(Dialog& d) {
    const int32_t ended = replay(d, perform_on_model);
    return ended != 0 ? ended : unattended(d);
}

// Every message is logged. Only a pending expect is taken; any other event stays for the next
// dialog. A wrong code is still taken, and counted as a failure.
void message_shown(int32_t code, std::string_view text) {
    log_line("MESSAGE " + std::to_string(code) + ": " + std::string(text));
    if (script.next < script.events.size() && script.events[script.next].kind == EventKind::expect) {
        std::size_t k = script.next++;
        int32_t want = script.events[k].id;
        if (want != code)
            fail(k, "message " + std::to_string(want) + " expected, message " + std::to_string(code) + " shown");
    }
}

void notice(std::string_view text) { log_line(text); }

void set_overwrite(bool on) { script.overwrite = on; }
bool overwrite() { return script.overwrite; }

int32_t failures() { return script.failures; }

// Each event left is counted once, and the total returned includes failures from earlier in the
// run.
int32_t finish() {
    // Events no dialog took, and expectations no message met, are failures
    // of the script like those refused on the way.
    while (script.next < script.events.size()) {
        const std::size_t k = script.next++;
        const Event& e = script.events[k];
        if (e.kind == EventKind::expect)
            fail(k, "message " + std::to_string(e.id) + " expected, but no such message was shown");
        else
            fail(k, std::string(verb(e.kind)) + " " + std::to_string(e.id) + ": no dialog was left to take it");
    }
    return script.failures;
}

}  // namespace kolm::platform::headless
