// The user's actions for the dialogs of a headless run, as event scripts.
#pragma once

#include <cstdlib>
#include <string>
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

}  // namespace kolm::testing
