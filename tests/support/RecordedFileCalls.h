#pragma once

#include "base/ReplacingFile.h"

#include <string>
#include <vector>

namespace venqor::test {

// Puts other file calls in the writer's place while it lives, and the previous ones back
// when it goes, however its scope is left.
class FileCallsScope {
public:
    explicit FileCallsScope(const FileCalls& calls)
        : previous_(CurrentFileCalls())
    {
        CurrentFileCalls() = calls;
    }
    ~FileCallsScope() { CurrentFileCalls() = previous_; }
    FileCallsScope(const FileCallsScope&) = delete;
    FileCallsScope& operator=(const FileCallsScope&) = delete;

private:
    FileCalls previous_;
};

// The writer's file calls recorded while the object lives, made through the calls in place
// when it was made: each as its member of FileCalls and the file it concerns, the path it was
// given or the one its descriptor was opened on ("create /d/.out.txt.venqor-AbC123",
// "sync /d/.out.txt.venqor-AbC123", "rename /d/.out.txt.venqor-AbC123 -> /d/out.txt",
// "open directory /d", "readMask 22"). One may live at a time.
class RecordedFileCalls {
public:
    RecordedFileCalls();
    RecordedFileCalls(const RecordedFileCalls&) = delete;
    RecordedFileCalls& operator=(const RecordedFileCalls&) = delete;
    ~RecordedFileCalls();

    // Makes the n-th call from now on (the first is 1) fail with `error`, once, instead of
    // being made. readMask, which cannot fail, is not counted.
    void failCall(int n, int error);

    const std::vector<std::string>& log() const;
    // The call made to fail, as the log has it; empty while its turn has not come.
    const std::string& failed() const;

private:
    FileCallsScope scope_;
};

} // namespace venqor::test
