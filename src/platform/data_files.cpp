// Data-file lookup with a letter-case fallback, file identities, and whole-block binary reads and writes.
#include "platform/data_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kolm::platform {

namespace {

// Folds only the ASCII capitals A to Z; every other byte, including those of multibyte names, has
// to match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares byte by byte after folding, so "Data.BIN" matches "data.bin", while names of different
// lengths never match.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// stat follows symbolic links, so a link to a regular file counts as regular here; is_link below
// uses lstat to see the link itself.
bool is_regular(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_link(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A change within this time of the moment of looking may keep the time
// stamp: file-system clocks tick in jiffies, or in whole (even two) seconds
// where the stamps carry no fraction.
constexpr int64_t FINE_TICK_NS = 50'000'000;
// Used when both time stamps carry no nanoseconds.
constexpr int64_t COARSE_TICK_NS = 2'000'000'000;

// Nanoseconds since the epoch.
int64_t ns_of(int64_t sec, int64_t nsec) { return sec * 1'000'000'000 + nsec; }

// find_data_file; CERTAIN false when an entry of the name is a symbolic link
// to no regular file, which may become one without the directory changing.
std::string resolve(std::string_view name, bool& certain) {
    // Set first, so that each return below leaves it defined; an empty name stays certain.
    certain = true;
    std::string exact(name);
    if (name.empty()) return {};
    // An exact regular file wins before any directory scan.
    if (is_regular(exact)) return exact;
    // A name with a directory part is looked up as given only.
    if (name.find('/') != std::string_view::npos) {
        certain = false;
        return {};
    }
    std::string found;
    // readdir gives entries in no fixed order, so the byte-order choice below makes the result
    // independent of it.
    if (DIR* dir = ::opendir(".")) {
        while (const dirent* e = ::readdir(dir)) {
            std::string_view entry(e->d_name);
            if (!same_ignoring_case(entry, name)) continue;
            const std::string path(entry);
            if (!is_regular(path)) {
                // A link to no regular file (dangling, or to a directory) can start to point at
                // one while the directory's entries stay the same, so a kept result could go
                // stale.
                if (is_link(path)) certain = false;
                continue;
            }
            // For "data.bin" with entries "DATA.BIN" and "Data.bin", "DATA.BIN" wins because 'A'
            // (0x41) sorts before 'a' (0x61).
            if (found.empty() || entry < found) found = entry;
        }
        ::closedir(dir);
    } else {
        // An unreadable directory gives an empty result that is not kept.
        certain = false;
    }
    return found;
}

}  // namespace

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    // SETTLED is not compared; it says only how far the stamps can be trusted.
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime_sec == b.mtime_sec &&
           a.mtime_nsec == b.mtime_nsec && a.ctime_sec == b.ctime_sec && a.ctime_nsec == b.ctime_nsec;
}

bool file_identity(const std::string& path, FileIdentity& id, bool& regular) {
    // Reset first, so a failed stat leaves size -1 and settled false.
    id = FileIdentity{};
    regular = false;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    regular = S_ISREG(st.st_mode);
    id.dev = uint64_t(st.st_dev);
    id.ino = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.mtime_sec = int64_t(st.st_mtim.tv_sec);
    id.mtime_nsec = int64_t(st.st_mtim.tv_nsec);
    id.ctime_sec = int64_t(st.st_ctim.tv_sec);
    id.ctime_nsec = int64_t(st.st_ctim.tv_nsec);
    // Stamps with no fraction at all suggest a file system counting whole seconds, so the
    // two-second tick applies.
    const int64_t tick = (id.mtime_nsec != 0 || id.ctime_nsec != 0) ? FINE_TICK_NS : COARSE_TICK_NS;
    const int64_t at = ns_of(now.tv_sec, now.tv_nsec);
    // With the fine tick, a stamp 30 ms before now gives age 30,000,000 < 50,000,000, so it is not
    // far; stamps ahead of the clock count as far only a whole tick ahead.
    auto far = [&](int64_t sec, int64_t nsec) {
        const int64_t age = at - ns_of(sec, nsec);
        return age >= tick || age <= -tick;
    };
    id.settled = far(id.mtime_sec, id.mtime_nsec) && far(id.ctime_sec, id.ctime_nsec);
    return true;
}

std::string working_folder() {
    // The buffer doubles on ERANGE from 4096; the last size tried is 2 MiB (the first above 1 <<
    // 20), after which "." is returned.
    std::string path(4096, '\0');
    for (;;) {
        // c_str() stops at the terminating NUL, dropping the unused rest of the buffer.
        if (::getcwd(path.data(), path.size()) != nullptr) return path.c_str();
        if (errno != ERANGE || path.size() > (1u << 20)) return ".";
        path.resize(path.size() * 2);
    }
}

std::string find_data_file(std::string_view name) {
    bool certain;
    return resolve(name, certain);
}

const std::string& find_data_file(std::string_view name, DataFileLookup& lookup) {
    FileIdentity dir;
    bool regular;
    // The directory is examined before the scan, so an entry changed during the scan leaves a
    // stored identity that the next call finds different.
    const bool have_dir = file_identity(".", dir, regular);
    if (lookup.kept && have_dir && same_identity(dir, lookup.dir)) return lookup.path;
    bool certain;
    lookup.path = resolve(name, certain);
    // An unsettled directory could change within one tick and keep its identity, so its result is
    // looked up again next time.
    lookup.dir = dir;
    // Entries created or removed from now on change the directory's identity.
    lookup.kept = have_dir && certain && dir.settled;
    return lookup.path;
}

int read_file_bytes(const std::string& path, unsigned char* buf, std::size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno != 0 ? errno : ENOENT;
    // With N 0 nothing is read and 0 is returned.
    const std::size_t got = std::fread(buf, 1, n, f);
    const int err = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(f);
    if (err != 0) return err;
    // A short read without a stream error means the file ended early.
    return got == n ? 0 : -1;
}

int read_whole_file(const std::string& path, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno != 0 ? errno : ENOENT;
    unsigned char chunk[8192];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const int err = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(f);
    // On error the caller never sees partial contents.
    if (err != 0) bytes.clear();
    return err;
}

int write_file_bytes(const std::string& path, const unsigned char* buf, std::size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return errno != 0 ? errno : EACCES;
    int err = 0;
    if (std::fwrite(buf, 1, n, f) != n) err = errno != 0 ? errno : EIO;
    // fclose flushes the buffered data and may be where the write fails; the first error is the
    // one returned.
    if (std::fclose(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
    return err;
}

}  // namespace kolm::platform
