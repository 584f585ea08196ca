// The user's actions for the dialogs of a headless run, as event scripts.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"

namespace kolm::testing {

// Queues the events of TEXT for the dialogs; a script that does not parse
// ends the test program.
inline void script(const std::string& text) {
    std::vector<platform::headless::Event> ev;
    std::string error;
    if (!platform::headless::parse_script(text, ev, error)) std::abort();
    platform::headless::append_events(std::move(ev), "test");
}

// Lines of an event script for the control ids of ui/resource.h. A value
// goes in quotes, so it reaches the control as it stands, blanks and all.
namespace ev {
inline std::string click(int32_t id) { return "click " + std::to_string(id) + "\n"; }
inline std::string text(int32_t id, std::string_view value) {
    return "text " + std::to_string(id) + " \"" + std::string(value) + "\"\n";
}
inline std::string type(int32_t id, std::string_view value) {
    return "type " + std::to_string(id) + " \"" + std::string(value) + "\"\n";
}
inline std::string select(int32_t id, std::string_view item) {
    return "select " + std::to_string(id) + " \"" + std::string(item) + "\"\n";
}
inline std::string check(int32_t id, bool on) { return "check " + std::to_string(id) + (on ? " 1\n" : " 0\n"); }
// The numbered message that must be on the screen now.
inline std::string expect(int32_t message) { return "expect " + std::to_string(message) + "\n"; }
}  // namespace ev

}  // namespace kolm::testing
