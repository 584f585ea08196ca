// Paths and directory listings on a POSIX file system.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace kolm::platform {

namespace {

// Only blanks are dropped, not tabs or newlines; "a.txt  " gives "a.txt".
std::string_view drop_padding(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// ENOTDIR is grouped with ENOENT because a path through a non-directory names nothing.
// ENAMETOOLONG is reported like a too long pattern.
FsError from_errno(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR: return FsError::no_such_file;
        case ENOMEM: return FsError::out_of_memory;
        case EINVAL:
        case ENAMETOOLONG: return FsError::invalid_argument;
        default: return FsError::other;
    }
}

}  // namespace

PathParts split_path(std::string_view path) {
    path = drop_padding(path);
    PathParts p;
    std::size_t slash = path.rfind('/');
    // base is where the final component starts: 0 when there is no slash.
    std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    p.dir.assign(path.substr(0, base));
    std::string_view file = path.substr(base);
    // The search for a dot covers only the last component, so a dot in the directory never splits.
    // For "dir/A.SAO.421" the dot is at 5, giving "A.SAO" and ".421".
    std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        p.name.assign(file);
    } else {
        p.name.assign(file.substr(0, dot));
        p.ext.assign(file.substr(dot));
    }
    return p;
}

std::string folder_name(std::string_view dir) {
    std::string d(dir);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    std::size_t slash = d.rfind('/');
    std::string last = slash == std::string::npos ? d : d.substr(slash + 1);
    // An ordinary last component is returned without touching the file system; only "", "." and
    // ".." need realpath.
    if (!last.empty() && last != "." && last != "..") return last;
    if (d == "/") return d;
    // realpath with a null buffer allocates the resolved path, which is freed below; it fails for
    // a missing folder.
    char* real = ::realpath(d.empty() ? "." : d.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string r(real);
    std::free(real);
    slash = r.rfind('/');
    // The root stays "/"; otherwise the text after the last slash is returned, so a resolved
    // "/x/y" gives "y".
    return r == "/" ? r : r.substr(slash + 1);
}

int read_text_file(std::string_view path, std::size_t limit, std::string& text) {
    text.clear();
    const int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // Falling back to EIO keeps the returned error nonzero even if errno is 0.
    if (fd < 0) return errno ? errno : EIO;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    char buf[65536];
    // The loop reads until end of file (k is 0) or an error; an interrupted read is retried.
    while (err == 0) {
        const ssize_t k = ::read(fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) err = errno;
        if (k <= 0) break;
        // The limit is checked before appending. With a limit of 100, 80 bytes held and 30 read,
        // the result is EFBIG; a text of exactly the limit is accepted.
        if (text.size() + std::size_t(k) > limit) err = EFBIG;
        else text.append(buf, std::size_t(k));
    }
    ::close(fd);
    // On any error the partial text is discarded, so the caller gets either the whole file or
    // nothing.
    if (err != 0) text.clear();
    return err;
}

std::string working_directory() {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) return {};
    std::string r(cwd);
    std::free(cwd);
    return r;
}

bool file_exists(std::string_view path) {
    std::string s(drop_padding(path));
    struct stat st;
    // stat follows links, so a link to a file counts and a dangling link does not.
    return !s.empty() && ::stat(s.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool is_directory(std::string_view path) {
    std::string s(drop_padding(path));
    struct stat st;
    return !s.empty() && ::stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool delete_file(std::string_view path) {
    std::string s(drop_padding(path));
    return !s.empty() && ::unlink(s.c_str()) == 0;
}

DirListing::DirListing(std::string_view pattern) {
    pattern = drop_padding(pattern);
    if (pattern.empty() || pattern.size() >= PATH_MAX) {
        error_ = FsError::invalid_argument;
        return;
    }
    std::size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string_view::npos ? std::string(".") : std::string(pattern.substr(0, slash + 1));
    std::string match(slash == std::string_view::npos ? pattern : pattern.substr(slash + 1));
    // "*" and "*.*" skip fnmatch, so names without a dot also match "*.*".
    const bool all = match == "*.*" || match == "*";
    if (match.empty()) {
        error_ = FsError::invalid_argument;
        return;
    }
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) {
        error_ = from_errno(errno);
        return;
    }
    started_ = true;
    const int fd = ::dirfd(d);
    for (;;) {
        // errno is cleared before each readdir so that a null return can tell the end (errno 0)
        // from a failure.
        errno = 0;
        struct dirent* de = ::readdir(d);
        if (de == nullptr) {
            if (errno != 0) error_ = from_errno(errno);
            break;
        }
        const char* name = de->d_name;
        if (!all && ::fnmatch(match.c_str(), name, 0) != 0) continue;
        DirEntry e{name, 0, name[0] == '.', false, false};
        struct stat st;
        // fstatat follows links relative to the open directory, so no full path has to be built
        // for each entry.
        if (::fstatat(fd, name, &st, 0) == 0) {
            e.directory = S_ISDIR(st.st_mode);
            e.system = !e.directory && !S_ISREG(st.st_mode);
            if (S_ISREG(st.st_mode)) e.size = int64_t(st.st_size);
        } else {
            e.system = true;  // a link to nothing
        }
        entries_.push_back(std::move(e));
    }
    ::closedir(d);
    // The comparison uses std::string's operator<, which is byte order, so "B" sorts before "a".
    std::sort(entries_.begin(), entries_.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

bool DirListing::next(DirEntry& e) {
    // no_such_file is set only when no earlier error was recorded, so a read failure from the
    // constructor stays visible.
    if (next_ >= entries_.size()) {
        if (error_ == FsError::none) error_ = FsError::no_such_file;
        return false;
    }
    e = entries_[next_++];
    return true;
}

}  // namespace kolm::platform
