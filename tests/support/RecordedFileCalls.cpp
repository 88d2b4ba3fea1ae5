/*
 * Installs replacement file calls that forward to the calls in place beforehand, append one text
 * entry per call to a log, and can make one chosen call fail with a given errno instead of running
 * it. The installed lambdas capture nothing, so all their state lives in the single file-scope
 * Recording they reach directly. RecordedFileCalls resets that state and installs the lambdas
 * through FileCallsScope when constructed. failCall arms the counter, and the destructor clears
 * the active flag so that another recording may start.
 */
#include "support/RecordedFileCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <stdexcept>

namespace venqor::test {

namespace {

// The seam holds plain functions, so the recording calls find what they record here.
struct Recording {
    bool active = false;
    // Taken from CurrentFileCalls() before the scope swaps in the recording lambdas, so forwarded
    // calls reach the previous calls and not the recorders themselves.
    FileCalls made {}; // the calls that do the work
    std::vector<std::string> log;
    // Filled by opened() from successful open and makeTemporary results; a reused descriptor
    // number simply overwrites its earlier name.
    std::map<int, std::string> files; // what each descriptor was opened on
    int counted = 0;                  // calls that can fail, since failCall()
    int failAt = 0;                   // none when 0
    // The errno a failed call leaves behind, as given to failCall.
    int error = 0;
    std::string failed;
};
Recording recording;

// Makes a call, or fails it when its turn has come, and logs it as `entry(result)` names it.
template <typename Call, typename Entry> auto recorded(Call call, Entry entry)
{
    // The counter only moves while a failure is armed, because && short-circuits. Example: after
    // failCall(2, ENOSPC) the first counted call makes counted 1 and runs, the second makes it 2
    // and fails, and the third makes it 3, so it never matches again and the failure happens once.
    const bool fails = recording.failAt > 0 && ++recording.counted == recording.failAt;
    // A failing call is never made at all, so it has no side effect, and it returns -1 as the
    // call's own type (int or ssize_t).
    const auto result = fails ? -1 : call();
    // errno is read straight after the call, before building the log entry, which allocates
    // strings and may change errno.
    const int error = fails ? recording.error : errno;
    // The entry is built after the call, so makeTemporary's pattern already holds the generated
    // name and opened() sees the returned descriptor.
    recording.log.push_back(entry(result));
    if (fails)
        recording.failed = recording.log.back();
    // Restores the call's errno, or the injected one, so the caller sees it and not whatever the
    // logging left behind.
    errno = error;
    return result;
}

std::string fileOf(int fd)
{
    // operator[] inserts an empty name for a descriptor not opened through these calls, so such
    // calls log as, for example, "close " with nothing after it.
    return recording.files[fd];
}

// Notes what a new descriptor was opened on, and returns it.
std::string opened(int fd, const std::string& file)
{
    // A failed open returns a negative descriptor and is not remembered, but its log entry still
    // names the file.
    if (fd >= 0)
        recording.files[fd] = file;
    return file;
}

// Builds the digits from the lowest three bits upward. The do-while makes a mask of 0 give "0",
// and 022 gives "22".
std::string octal(mode_t mode)
{
    std::string digits;
    do
        digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7)));
    while ((mode >>= 3) != 0);
    return digits;
}

FileCalls recordingCalls()
{
    // Only one recording may be active, because every recorder shares the one Recording.
    if (recording.active)
        throw std::logic_error("file calls recorded twice at once");
    // Clears the log, the descriptor names and any armed failure left from an earlier recording.
    recording = Recording {};
    recording.active = true;
    recording.made = CurrentFileCalls();
    return {
        .linkStatus =
            [](const char* path, struct stat* info) {
                return recorded([&] { return recording.made.linkStatus(path, info); },
                    [&](int) { return "linkStatus " + std::string(path); });
            },
        .readLink =
            [](const char* path, char* buffer, std::size_t size) {
                return recorded([&] { return recording.made.readLink(path, buffer, size); },
                    [&](ssize_t) { return "readLink " + std::string(path); });
            },
        .status =
            [](const char* path, struct stat* info) {
                return recorded([&] { return recording.made.status(path, info); },
                    [&](int) { return "status " + std::string(path); });
            },
        .makeTemporary =
            [](char* pattern) {
                return recorded([&] { return recording.made.makeTemporary(pattern); },
                    [&](int fd) { return "create " + opened(fd, pattern); });
            },
        .open =
            [](const char* path, int flags) {
                // Descriptors opened with O_DIRECTORY keep the "directory " prefix in their
                // remembered name, so a later sync on one logs as "sync directory /d".
                const std::string kind = (flags & O_DIRECTORY) != 0 ? "directory " : "";
                return recorded([&] { return recording.made.open(path, flags); },
                    [&](int fd) { return "open " + opened(fd, kind + path); });
            },
        .read =
            [](int fd, void* buffer, std::size_t size) {
                return recorded([&] { return recording.made.read(fd, buffer, size); },
                    [&](ssize_t) { return "read " + fileOf(fd); });
            },
        .write =
            [](int fd, const void* data, std::size_t size) {
                return recorded([&] { return recording.made.write(fd, data, size); },
                    [&](ssize_t) { return "write " + fileOf(fd); });
            },
        .wait =
            [](pollfd* fds, nfds_t count, int timeoutMs) {
                return recorded([&] { return recording.made.wait(fds, count, timeoutMs); },
                    [&](int) { return count > 0 ? "wait " + fileOf(fds[0].fd) : std::string("wait"); });
            },
        .readMask =
            [] {
                // Goes around recorded(), so readMask is neither counted nor ever made to fail.
                const mode_t mask = recording.made.readMask();
                recording.log.push_back("readMask " + octal(mask));
                return mask;
            },
        .setMode =
            [](int fd, mode_t mode) {
                return recorded([&] { return recording.made.setMode(fd, mode); },
                    [&](int) { return "setMode " + fileOf(fd); });
            },
        .sync =
            [](int fd) {
                return recorded(
                    [&] { return recording.made.sync(fd); }, [&](int) { return "sync " + fileOf(fd); });
            },
        .close =
            [](int fd) {
                return recorded(
                    [&] { return recording.made.close(fd); }, [&](int) { return "close " + fileOf(fd); });
            },
        .rename =
            [](const char* from, const char* to) {
                return recorded([&] { return recording.made.rename(from, to); },
                    [&](int) { return "rename " + std::string(from) + " -> " + to; });
            },
        .remove =
            [](const char* path) {
                return recorded([&] { return recording.made.remove(path); },
                    [&](int) { return "remove " + std::string(path); });
            },
        .listDirectory =
            [](const char* path, void (*visit)(const char*, void*), void* context) {
                return recorded([&] { return recording.made.listDirectory(path, visit, context); },
                    [&](int) { return "list " + std::string(path); });
            },
        .signalProcess =
            [](pid_t process, int signal) {
                return recorded([&] { return recording.made.signalProcess(process, signal); },
                    [&](int) { return "signal " + std::to_string(process) + " " + std::to_string(signal); });
            },
    };
}

} // namespace

// recordingCalls() runs before scope_ is built, so a second live recording throws before any calls
// are replaced.
RecordedFileCalls::RecordedFileCalls()
    : scope_(recordingCalls())
{
}

RecordedFileCalls::~RecordedFileCalls()
{
    // Clears only the flag. scope_ is destroyed after this body and puts the previous calls back,
    // while the log stays in place until the next recording resets it.
    recording.active = false;
}

void RecordedFileCalls::failCall(int n, int error)
{
    // Counting restarts here, so n counts from this call of failCall and not from the start of the
    // recording.
    recording.counted = 0;
    recording.failAt = n;
    recording.error = error;
}

const std::vector<std::string>& RecordedFileCalls::log() const
{
    return recording.log;
}

const std::string& RecordedFileCalls::failed() const
{
    // Set only when the armed call fails, so it stays empty if fewer than n counted calls are
    // made.
    return recording.failed;
}

} // namespace venqor::test
