#include "base/ReplacingFile.h"

#include "base/Errors.h"
#include "base/LeftoverTemporaries.h"
#include "base/Stop.h"
#include "base/SystemReason.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace venqor {

namespace fs = std::filesystem;

namespace {

int openFile(const char* path, int flags)
{
    return ::open(path, flags, 0666);
}

int listDirectory(const char* path, void (*visit)(const char* name, void* context), void* context)
{
    DIR* directory = ::opendir(path);
    if (directory == nullptr)
        return -1;
    while (const dirent* entry = ::readdir(directory))
        visit(entry->d_name, context);
    ::closedir(directory);
    return 0;
}

// The process's umask. The kernel tells it in /proc/self/status; only umask() itself can
// read it elsewhere, by setting it and putting it back, which leaves it 0 for a moment: a
// file another thread creates meanwhile would get the wrong mode, so those two calls are
// taken one thread at a time.
mode_t readUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    static std::mutex settingIt;
    const std::lock_guard lock(settingIt);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

FileCalls systemCalls {
    .linkStatus = ::lstat,
    .readLink = ::readlink,
    .status = ::stat,
    .makeTemporary = ::mkstemp,
    .open = openFile,
    .read = ::read,
    .write = ::write,
    .wait = ::poll,
    .readMask = readUmask,
    .setMode = ::fchmod,
    .sync = ::fsync,
    .close = ::close,
    .rename = ::rename,
    .remove = ::unlink,
    .listDirectory = listDirectory,
    .signalProcess = ::kill,
};

// The temporary files not yet put in place, for a signal handler to remove: fixed slots,
// since a handler may not allocate or lock.
struct TemporarySlot {
    std::atomic<bool> used { false };
    char path[4096] = {};
};
std::array<TemporarySlot, 32> temporaries;

int keepTemporary(const std::string& path)
{
    if (path.size() >= sizeof temporaries[0].path)
        return -1;
    for (std::size_t i = 0; i < temporaries.size(); ++i) {
        bool expected = false;
        TemporarySlot& slot = temporaries[i];
        if (slot.used.load() || !slot.used.compare_exchange_strong(expected, true))
            continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        return static_cast<int>(i);
    }
    return -1; // not removed by a signal handler; the destructor still does it
}

void forgetTemporary(int slot)
{
    if (slot >= 0)
        temporaries[static_cast<std::size_t>(slot)].used.store(false);
}

std::string cause()
{
    return SystemReason(errno);
}

[[noreturn]] void fail(std::string_view what, const fs::path& target, const std::string& why)
{
    throw IoError(std::string(what) + " \"" + target.string() + "\": " + why);
}

// Whether a failed look at a name says that there is no such file.
bool missing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The status of `file` through its links; none when there is no such file. IoError when it
// cannot be known, so that nothing is taken for what it may not be.
std::optional<struct stat> statusOf(const fs::path& file, std::string_view what, const fs::path& target)
{
    struct stat info { };
    if (CurrentFileCalls().status(file.c_str(), &info) == 0)
        return info;
    if (!missing(errno))
        fail(what, target, cause());
    return std::nullopt;
}

// What the symbolic link `link` holds.
fs::path readLink(const fs::path& link, const fs::path& target)
{
    std::string text(256, '\0');
    for (;;) {
        const ssize_t n = CurrentFileCalls().readLink(link.c_str(), text.data(), text.size());
        if (n < 0)
            fail("не удается создать", target, cause());
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2); // perhaps cut short: read it again with more room
    }
}

// The file a name stands for once its symbolic links are followed (a link to a missing file
// names the file it would create). IoError when a link cannot be read, so that a link is
// never replaced by the file meant for what it names.
fs::path followLinks(const fs::path& name)
{
    FileCalls& calls = CurrentFileCalls();
    fs::path file = name;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info { };
        if (calls.linkStatus(file.c_str(), &info) != 0) {
            if (!missing(errno))
                fail("не удается создать", name, cause());
            break;
        }
        if (!S_ISLNK(info.st_mode))
            break;
        const fs::path link = readLink(file, name);
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
    return file; // still a link after 40: a loop, which the status of the file then reports
}

// The mode a new file gets: 0666 less the umask.
mode_t newFileMode()
{
    return 0666 & ~CurrentFileCalls().readMask();
}

// Makes a rename or a new name in `directory` durable. File systems that cannot sync a
// directory (EINVAL) keep it durable by other means.
void syncDirectory(const fs::path& directory, const fs::path& target)
{
    FileCalls& calls = CurrentFileCalls();
    const int fd
        = calls.open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("не удается надежно записать на диск", target, cause());
    if (calls.sync(fd) != 0 && errno != EINVAL) {
        const std::string why = cause();
        calls.close(fd);
        fail("не удается надежно записать на диск", target, why);
    }
    calls.close(fd);
}

} // namespace

FileCalls& CurrentFileCalls()
{
    return systemCalls;
}

ReplacingFile::ReplacingFile(const fs::path& target)
    : target_(target)
    , replaced_(followLinks(target))
{
    FileCalls& calls = CurrentFileCalls();
    const std::optional<struct stat> status = statusOf(replaced_, "не удается создать", target_);
    if (status && S_ISDIR(status->st_mode))
        fail("не удается создать", target_, "это папка");
    if (status && !S_ISREG(status->st_mode)) {
        // A device or a pipe: written as it is, never replaced. It is opened without
        // blocking, so that a pipe nobody reads yet (ENXIO) or a busy device is waited for
        // where a stop request is seen.
        direct_ = true;
        written_ = replaced_;
        for (;;) {
            fd_ = calls.open(written_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd_ >= 0)
                break;
            const int error = errno;
            if (error != EINTR && error != ENXIO)
                fail("не удается открыть", target_, cause());
            ThrowIfStopRequested();
            if (error == ENXIO)
                calls.wait(nullptr, 0, StopLookEveryMs);
        }
        return;
    }
    RemoveLeftoverTemporaries(replaced_);
    std::string pattern = TemporaryPattern(replaced_);
    fd_ = calls.makeTemporary(pattern.data());
    if (fd_ < 0)
        fail("не удается создать", target_, cause());
    written_ = pattern;
    slot_ = keepTemporary(pattern);
}

ReplacingFile::~ReplacingFile()
{
    if (!committed_)
        discard();
}

void ReplacingFile::discard() noexcept
{
    FileCalls& calls = CurrentFileCalls();
    if (fd_ >= 0)
        calls.close(std::exchange(fd_, -1));
    if (!direct_ && !written_.empty()) {
        calls.remove(written_.c_str());
        forgetTemporary(std::exchange(slot_, -1));
    }
}

void ReplacingFile::write(const char* data, std::size_t size)
{
    FileCalls& calls = CurrentFileCalls();
    while (size > 0) {
        const ssize_t n = calls.write(fd_, data, size);
        if (n < 0) {
            const int error = errno;
            if (error != EINTR && error != EAGAIN)
                fail("не удается записать", target_, cause());
            // A signal, or a pipe or device that takes no more for now: wait where a stop
            // request ends the job.
            ThrowIfStopRequested();
            if (error == EAGAIN) {
                pollfd ready { fd_, POLLOUT, 0 };
                calls.wait(&ready, 1, StopLookEveryMs);
            }
            continue;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void ReplacingFile::commit()
{
    FileCalls& calls = CurrentFileCalls();
    try {
        if (committed_)
            fail("не удается записать", target_, "файл уже дописан");
        if (direct_) {
            if (calls.close(std::exchange(fd_, -1)) != 0)
                fail("не удается записать", target_, cause());
            committed_ = true;
            return;
        }
        const std::optional<struct stat> earlier = statusOf(replaced_, "не удается записать", target_);
        const mode_t mode = earlier ? earlier->st_mode & 07777 : newFileMode();
        if (calls.setMode(fd_, mode) != 0 || calls.sync(fd_) != 0)
            fail("не удается записать", target_, cause());
        if (calls.close(std::exchange(fd_, -1)) != 0)
            fail("не удается записать", target_, cause());
        if (calls.rename(written_.c_str(), replaced_.c_str()) != 0)
            fail("не удается заменить", target_, cause());
        forgetTemporary(std::exchange(slot_, -1));
        committed_ = true;
    } catch (...) {
        discard();
        throw;
    }
    syncDirectory(replaced_.parent_path(), target_);
}

void RemoveTemporaryFiles() noexcept
{
    for (TemporarySlot& slot : temporaries)
        if (slot.used.load())
            CurrentFileCalls().remove(slot.path);
}

} // namespace venqor
