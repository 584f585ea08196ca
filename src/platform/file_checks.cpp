// Same-file test by device and inode; directory probe by exclusive create.
#include "platform/file_checks.h"

#include "platform/temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>
#include <string>

namespace kolm::platform {

// lstat is used first so that a link is seen as a link; stat is called only for a link, and when
// it fails the target is missing. Otherwise st then holds the target's mode, so a link to a
// directory reports directory.
NameKind name_kind(std::string_view path) {
    const std::string p(path);
    struct stat st {};
    if (p.empty() || ::lstat(p.c_str(), &st) != 0) return NameKind::none;
    if (S_ISLNK(st.st_mode) && ::stat(p.c_str(), &st) != 0) return NameKind::dangling;
    if (S_ISREG(st.st_mode)) return NameKind::regular;
    if (S_ISDIR(st.st_mode)) return NameKind::directory;
    return NameKind::special;
}

std::optional<FileId> file_id(std::string_view path) {
    struct stat st {};
    // stat follows links, so a link and its target give the same id.
    if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

int create_unique_at(int dirfd, std::string_view stem, std::string& name, int* slot) {
    // The digits array has 62 symbols, and pick() % 62 chooses each of the six characters, so each
    // stem and process id has 62^6 possible names.
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::minstd_rand pick(seed());
    // No interruption between the name being tracked and the file made.
    if (slot != nullptr) hold_interrupts(true);
    int fd = -1, err = EEXIST;
    // The loop retries only while the open fails with EEXIST, at most 100 times. Any other error
    // ends the loop with fd -1 and that error kept in err.
    for (int attempt = 0; attempt < 100 && fd < 0 && err == EEXIST; ++attempt) {
        name.assign(stem);
        name += '.';
        name += std::to_string(::getpid());
        name += '-';
        for (int k = 0; k < 6; ++k) name += digits[pick() % (sizeof digits - 1)];
        // The name is tracked before openat, so the slot exists from the moment the file can
        // exist. On failure the slot is forgotten, so a later stop does not remove a name this
        // call did not create.
        if (slot != nullptr) *slot = track_temporary_at(dirfd, name);
        // With O_EXCL and O_NOFOLLOW, an existing name, a link included, makes the open fail
        // instead of being opened.
        fd = ::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        err = fd < 0 ? errno : 0;
        if (fd < 0 && slot != nullptr) {
            forget_temporary(*slot);
            *slot = -1;
        }
    }
    if (slot != nullptr) hold_interrupts(false);
    // errno is set from err last, so the caller sees the open's result whatever the calls after
    // openat left in errno.
    errno = err;
    return fd;
}

int create_unique(std::string_view stem, std::string& path, int* slot) {
    return create_unique_at(AT_FDCWD, stem, path, slot);
}

int rename_at(int dirfd, const std::string& from, const std::string& to, bool replace) {
    // A plain renameat replaces any existing target in one step; the result is 0 or errno.
    if (replace) return ::renameat(dirfd, from.c_str(), dirfd, to.c_str()) == 0 ? 0 : errno;
    if (::renameat2(dirfd, from.c_str(), dirfd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL or ENOSYS mean the flag or the call is not supported here. Any other error, EEXIST
    // included, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the no-replace rename: a new link never replaces.
    if (::linkat(dirfd, from.c_str(), dirfd, to.c_str(), 0) != 0) return errno;
    ::unlinkat(dirfd, from.c_str(), 0);
    return 0;
}

int open_folder(std::string_view dir) {
    // An empty dir means the working directory, opened as ".".
    const std::string d = dir.empty() ? std::string(".") : std::string(dir);
    return ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool same_file(std::string_view a, std::string_view b) {
    struct stat sa {}, sb {};
    // If either stat fails, the result is false, so a path that does not exist yet never matches
    // another.
    if (::stat(std::string(a).c_str(), &sa) != 0 || ::stat(std::string(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool can_create_in(std::string_view dir, std::string_view prefix) {
    std::string path(dir);
    path += prefix;
    path += ".XXXXXX";
    // mkstemp replaces the six X's in place with a unique suffix and creates the file exclusively.
    // For example, dir "out/" and prefix ".k" probe "out/.k.XXXXXX".
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

bool name_taken(std::string_view path) {
    struct stat st {};
    // lstat is used instead of stat, so a link that points nowhere still counts as taken.
    return !path.empty() && ::lstat(std::string(path).c_str(), &st) == 0;
}

long long regular_file_size(std::string_view path) {
    struct stat st {};
    // stat follows links; a directory, a device or a missing name gives -1.
    if (path.empty() || ::stat(std::string(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

bool name_fits(std::string_view path) {
    if (path.empty() || path.size() >= PATH_MAX) return false;
    const std::size_t slash = path.rfind('/');
    // The directory keeps its trailing slash, so "a/b.svg" checks "a/". A bare name is checked
    // against the working directory.
    const std::string dir = slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash + 1));
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The limit comes from the file system holding dir, so it can differ from folder to folder.
    long max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    if (max <= 0) max = NAME_MAX;  // no limit given, or the directory is missing
    return name.size() <= std::size_t(max);
}

}  // namespace kolm::platform
