// What a folder holds, to compare before and after a run.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/slurp.h"

namespace kolm::testing {

// Every name under a folder with what it is: a file's bytes, a link's
// target, a FIFO, a folder.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    Snapshot s;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        const std::string name = p.lexically_relative(root).string();
        const fs::file_status st = fs::symlink_status(p);
        if (fs::is_symlink(st)) s[name] = "link to " + fs::read_symlink(p).string();
        else if (fs::is_directory(st)) s[name] = "folder";
        else if (fs::is_fifo(st)) s[name] = "fifo";
        else s[name] = slurp(p);
    }
    return s;
}

}  // namespace kolm::testing
