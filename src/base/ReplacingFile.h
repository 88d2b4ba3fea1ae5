#pragma once

#include <cstddef>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace venqor {

// The platform's file calls of ReplacingFile, the one place where Venqor replaces files, and
// of the data file's reader (and so the one place to port): every call the writer makes on a
// file, a link, a directory or the process's umask, and every open, wait and read of the
// reader, goes through here. Each fails as the system call does (-1 and errno).
struct FileCalls {
    int (*linkStatus)(const char* path, struct stat* info); // lstat
    ssize_t (*readLink)(const char* path, char* buffer, std::size_t size);
    int (*status)(const char* path, struct stat* info); // stat: through links
    int (*makeTemporary)(char* pattern);                // mkstemp: creates and opens a new file
    int (*open)(const char* path, int flags);
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*wait)(pollfd* fds, nfds_t count, int timeoutMs); // poll
    mode_t (*readMask)();                                  // the umask, left as it is
    int (*setMode)(int fd, mode_t mode);                   // fchmod
    int (*sync)(int fd);                                   // fsync
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*remove)(const char* path); // unlink
    // The names in a directory (opendir, readdir, closedir), each given to `visit`; -1 when
    // it cannot be read.
    int (*listDirectory)(const char* path, void (*visit)(const char* name, void* context), void* context);
    int (*signalProcess)(pid_t process, int signal); // kill
};

// The calls in use: the system's. They are process-wide only so that a test can put
// recording or failing calls in their stead (and the previous ones back); the program never
// changes them.
FileCalls& CurrentFileCalls();

// A file written as a whole that takes the place of `target` only once it is complete and
// on the disk, so that after a failure, a stop or a power cut either the earlier file or the
// whole new one is there. The bytes go to a temporary file beside the target, which commit()
// syncs, renames over the target (keeping the mode of the file it replaces) and makes
// durable by syncing the directory; without commit() the temporary file is removed and an
// earlier file of that name is left as it was. Through a symbolic link the file it names is
// replaced and the link stays. A device or a pipe (a printer port, /dev/stdout) is written
// directly. Failures are IoErrors naming the target, among them a link that cannot be read
// and a file whose status cannot be known (a loop of links): neither is written.
//
// The temporary file's name says whose it is (".NAME.venqor-PID@HOST-XXXXXX"): the
// temporary files of the same target that a process of this host left when it was killed
// outright (SIGKILL, a power cut) are removed when the next writer of the target starts.
//
// A library that writes a file by its name (SQLite, shapelib, a PDF printer) writes path()
// and closes it before commit().
class ReplacingFile {
public:
    explicit ReplacingFile(const std::filesystem::path& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The file the user named, and the one that is written.
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& path() const { return written_; }
    bool direct() const { return direct_; }

    // Appends bytes; a write interrupted by a signal, or one a pipe or a device cannot take
    // yet, goes on, unless a stop is requested (Interrupted). IoError with the cause.
    void write(const char* data, std::size_t size);
    // Puts the file in place (see above); IoError when it cannot, after which the temporary
    // file is gone and an earlier file is as it was.
    void commit();

private:
    void discard() noexcept;

    std::filesystem::path target_;   // as named
    std::filesystem::path replaced_; // the file renamed over: the target, or what its links name
    std::filesystem::path written_;
    int fd_ = -1;
    int slot_ = -1; // in the list of temporary files that a signal handler removes
    bool direct_ = false;
    bool committed_ = false;
};

// Removes the temporary file of every ReplacingFile not yet committed or destroyed. Safe in
// a signal handler, for a program about to end without running its destructors.
void RemoveTemporaryFiles() noexcept;

} // namespace venqor
