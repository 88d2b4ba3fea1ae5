// The one writer that replaces files, and every kind of output written through it: the
// order of its syncs and rename (seen through its file calls), the mode kept, links followed,
// devices and pipes written directly, and each of its calls failing in turn: reported, and
// nothing left behind.
#include "base/Errors.h"
#include "base/ReplacingFile.h"

#include "app/Settings.h"
#include "engine/TableEngine.h"
#include "report/ReportText.h"
#include "scan/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/RecordedFileCalls.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace venqor {
namespace {

namespace fs = std::filesystem;
using test::FileCallsScope;
using test::RecordedFileCalls;
using test::TempDir;

// The calls that put `target` in place, from the creation of its temporary file (named TEMP)
// to the close of its directory: those on the temporary file and on the directory, writes
// left out. Empty when no temporary file was made for it.
std::vector<std::string> replacement(const std::vector<std::string>& log, const fs::path& target)
{
    const std::string prefix
        = "create " + (target.parent_path() / ("." + target.filename().string())).string();
    const auto created = std::find_if(
        log.begin(), log.end(), [&](const std::string& call) { return call.starts_with(prefix); });
    if (created == log.end())
        return {};
    const std::string temp = created->substr(7);
    const std::string directory = " directory " + target.parent_path().string();
    std::vector<std::string> calls;
    for (auto call = created; call != log.end(); ++call) {
        const std::size_t at = call->find(temp);
        if (call->ends_with(directory))
            calls.push_back(*call);
        else if (at != std::string::npos && !call->starts_with("write "))
            calls.push_back(call->substr(0, at) + "TEMP" + call->substr(at + temp.size()));
    }
    return calls;
}

TEST(ReplacingFile, EveryKindOfOutputIsSyncedBeforeItsRenameAndItsDirectoryAfter)
{
    TempDir dir;
    const std::vector<FieldDef> fields = { { "NAME", FieldType::Text, 10 }, { "BIRTH", FieldType::Date, 0 } };
    const auto table = [&](const std::string& name) {
        const auto database = OpenDatabase(dir.path().string());
        const auto loader = database->load(name, fields, "", {});
        loader->insert();
        loader->setField(0, std::string_view("Ivanov"));
        loader->post();
        loader->commit();
    };
    struct Case {
        const char* output;
        std::string file;
        std::function<void()> write;
    } cases[] = {
        { "a text file (corrected copy, report)", dir.file("copy.txt"),
            [&] {
                OutTextFile out(dir.path() / "copy.txt");
                out.Write("line");
                out.WriteLineEnd();
                out.Commit();
            } },
        { "a saved report", dir.file("report.txt"),
            [&] { SaveReportText(ReportDocument(), dir.file("report.txt")); } },
        { "the settings file", dir.file("venqor.ini"), [&] { WriteSettings(DefaultMainState(dir.path())); } },
        { "a dBASE table", dir.file("t.dbf"), [&] { table("t.dbf"); } },
        { "a CSV table", dir.file("t.csv"), [&] { table("t.csv"); } },
        { "a SQLite table (the register too)", dir.file("T.DB"), [&] { table("T"); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        dir.write(fs::path(c.file).filename().string(), "earlier");
        RecordedFileCalls calls;
        c.write();
        const std::string folder = dir.path().string();
        EXPECT_EQ(replacement(calls.log(), c.file),
            (std::vector<std::string> { "create TEMP", "setMode TEMP", "sync TEMP", "close TEMP",
                "rename TEMP -> " + c.file, "open directory " + folder, "sync directory " + folder,
                "close directory " + folder }));
        EXPECT_NE(test::readFile(c.file), "earlier");
    }
}

std::vector<std::string> namesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& file)
{
    struct stat info { };
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets the process's umask while it lives.
class ProcessUmask {
public:
    explicit ProcessUmask(mode_t mask)
        : previous_(::umask(mask))
    {
    }
    ~ProcessUmask() { ::umask(previous_); }
    ProcessUmask(const ProcessUmask&) = delete;
    ProcessUmask& operator=(const ProcessUmask&) = delete;

    static mode_t current()
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }

private:
    mode_t previous_;
};

// A link in one folder to a file in another: the file is replaced in its own folder, and that
// folder is the one synced after the rename.
TEST(ReplacingFile, ReplacesOnlyWhenCommittedKeepingTheModeAndTheLink)
{
    TempDir dir;
    const fs::path links = dir.path() / "links";
    const fs::path files = dir.path() / "files";
    fs::create_directory(links);
    fs::create_directory(files);
    const std::string target = dir.write("files/out.txt", "earlier");
    ::chmod(target.c_str(), 0640);
    const fs::path link = links / "out.txt";
    fs::create_symlink("../files/out.txt", link);
    {
        ReplacingFile file(link);
        file.write("new", 3);
        EXPECT_TRUE(fs::equivalent(file.path().parent_path(), files));
        EXPECT_EQ(test::readFile(target), "earlier");
        // Destroyed without commit(): abandoned.
    }
    EXPECT_EQ(test::readFile(target), "earlier");
    EXPECT_EQ(namesIn(files), std::vector<std::string> { "out.txt" });

    RecordedFileCalls calls;
    ReplacingFile file(link);
    file.write("new", 3);
    file.commit();
    EXPECT_EQ(test::readFile(target), "new");
    EXPECT_EQ(modeOf(target), 0640);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(namesIn(links), std::vector<std::string> { "out.txt" });
    EXPECT_EQ(namesIn(files), std::vector<std::string> { "out.txt" });
    std::vector<std::string> synced;
    for (const std::string& call : calls.log())
        if (call.starts_with("sync directory "))
            synced.push_back(call.substr(15));
    ASSERT_EQ(synced.size(), 1u);
    EXPECT_TRUE(fs::equivalent(synced[0], files)) << synced[0];
}

// Each new file gets 0666 less the umask; reading the umask must leave it as it was, or the
// next new file (of this process) gets another mode.
TEST(ReplacingFile, NewFilesGetTheModeTheUmaskLeavesAndTheUmaskStays)
{
    const ProcessUmask mask(027);
    TempDir dir;
    for (const char* name : { "first.txt", "second.txt" }) {
        SCOPED_TRACE(name);
        ReplacingFile file(dir.path() / name);
        file.commit();
        EXPECT_EQ(modeOf(dir.path() / name), 0640);
        EXPECT_EQ(ProcessUmask::current(), 027);
    }
}

// The process's umask as the kernel tells it, without setting it.
mode_t umaskSeen()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    return 07777;
}

// The writer beside another thread (a save beside a run): reading the umask must never
// change it, not even for a moment, or a file the other thread creates then comes out 0666.
TEST(ReplacingFile, NewFilesKeepTheUmaskAsItIsForEveryOtherThread)
{
    const ProcessUmask mask(027);
    TempDir dir;
    std::atomic<bool> writing { true };
    int otherSaw = 0; // times the other thread saw another umask
    std::thread other([&] {
        while (writing.load())
            otherSaw += umaskSeen() != 027;
    });
    for (int i = 0; i < 1000; ++i) {
        ReplacingFile file(dir.path() / std::to_string(i));
        file.commit();
    }
    writing = false;
    other.join();
    EXPECT_EQ(otherSaw, 0);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(modeOf(entry.path()), 0640) << entry.path().filename();
    EXPECT_EQ(ProcessUmask::current(), 027);
}

TEST(ReplacingFile, AFailureLeavesTheEarlierFileAndNoTemporaryFile)
{
    struct Case {
        const char* edge;
        std::function<void(const TempDir&)> write;
    } cases[] = {
        { "a write beyond the disk's room",
            [](const TempDir& dir) {
                const test::FileSizeLimit limit(1000);
                ReplacingFile file(dir.path() / "out.txt");
                const std::string block(600, 'n');
                file.write(block.data(), block.size());
                file.write(block.data(), block.size());
                file.commit();
            } },
        { "a rename that fails",
            [](const TempDir& dir) {
                ReplacingFile file(dir.path() / "out.txt");
                file.write("new", 3);
                FileCalls calls = CurrentFileCalls();
                calls.rename = [](const char*, const char*) {
                    errno = EXDEV;
                    return -1;
                };
                const FileCallsScope failingRename(calls);
                file.commit();
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        TempDir dir;
        const std::string target = dir.write("out.txt", "earlier");
        try {
            c.write(dir);
            ADD_FAILURE() << "no failure";
        } catch (const IoError& error) {
            EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
        }
        EXPECT_EQ(test::readFile(target), "earlier");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "out.txt" });
    }
}

// Each call of the writer in turn fails, once, with a real failure (not EINTR or EAGAIN,
// which it retries), until a write meets no failure. A failure before the rename leaves the
// earlier file as it was (or no file); only the directory's calls come after it, and then the
// new file is in place whole. Every failure is reported with the target's name, but those of
// the directory's close and of the search for a dead process's leftovers, which lose
// nothing. No temporary file is ever left.
TEST(ReplacingFile, EachCallThatFailsIsReportedAndLeavesAWholeFileAndNoTemporaryFile)
{
    const ProcessUmask mask(022);
    const struct Case {
        const char* output;
        bool earlier;     // a file 0640 "earlier" is there
        bool throughLink; // named by a link in another folder
    } cases[] = {
        { "a file replaced", true, false },
        { "a new file", false, false },
        { "a file replaced through a link into another folder", true, true },
    };
    for (const Case& c : cases)
        for (const int error : { EIO, ENOSPC })
            for (int n = 1;; ++n) {
                TempDir dir;
                const fs::path links = dir.path() / "links";
                const fs::path files = dir.path() / "files";
                fs::create_directory(links);
                fs::create_directory(files);
                const fs::path file = files / "out.txt";
                if (c.earlier) {
                    dir.write("files/out.txt", "earlier");
                    ::chmod(file.c_str(), 0640);
                }
                const fs::path target = c.throughLink ? links / "out.txt" : file;
                if (c.throughLink)
                    fs::create_symlink("../files/out.txt", target);

                std::string reported;
                std::string failed;
                {
                    RecordedFileCalls calls;
                    calls.failCall(n, error);
                    try {
                        ReplacingFile out(target);
                        out.write("new", 3);
                        out.commit();
                    } catch (const IoError& failure) {
                        reported = failure.what();
                    }
                    failed = calls.failed();
                }
                SCOPED_TRACE(std::string(c.output) + ", " + std::strerror(error) + ", call "
                    + std::to_string(n) + ": " + failed);
                if (failed.empty()) { // every call has failed once
                    EXPECT_EQ(reported, "");
                    EXPECT_EQ(test::readFile(file.string()), "new");
                    break;
                }
                // The search for a dead process's leftovers and the close of the directory
                // lose nothing when they fail.
                const bool harmless = failed.starts_with("list ") || failed.starts_with("close directory ");
                if (harmless)
                    EXPECT_EQ(reported, "");
                else
                    EXPECT_NE(reported.find('"' + target.string() + '"'), std::string::npos) << reported;
                const bool inPlace
                    = failed.starts_with("list ") || failed.find(" directory ") != std::string::npos;
                if (inPlace || c.earlier) {
                    EXPECT_EQ(test::readFile(file.string()), inPlace ? "new" : "earlier");
                    EXPECT_EQ(modeOf(file), c.earlier ? 0640 : 0644);
                    EXPECT_EQ(namesIn(files), std::vector<std::string> { "out.txt" });
                } else {
                    EXPECT_EQ(namesIn(files), std::vector<std::string> {});
                }
                EXPECT_EQ(namesIn(links),
                    c.throughLink ? std::vector<std::string> { "out.txt" } : std::vector<std::string> {});
                EXPECT_EQ(fs::is_symlink(target), c.throughLink);
            }
}

// A write that a signal interrupts, or that a pipe or a device cannot take yet, goes on.
TEST(ReplacingFile, AWriteInterruptedOrNotTakenYetGoesOn)
{
    for (const int error : { EINTR, EAGAIN }) {
        SCOPED_TRACE(std::strerror(error));
        TempDir dir;
        RecordedFileCalls calls;
        ReplacingFile file(dir.path() / "out.txt");
        calls.failCall(1, error);
        file.write("new", 3);
        file.commit();
        EXPECT_EQ(calls.failed(), "write " + file.path().string());
        EXPECT_EQ(test::readFile(dir.file("out.txt")), "new");
    }
}

TEST(ReplacingFile, APipeIsWrittenDirectlyAndADirectoryOrALoopOfLinksIsRefused)
{
    TempDir dir;
    const std::string fifo = dir.file("printer");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = test::readFile(fifo); });
    {
        ReplacingFile file(fifo);
        EXPECT_TRUE(file.direct());
        file.write("page", 4);
        file.commit();
    }
    reader.join();
    EXPECT_EQ(received, "page");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "printer" });

    EXPECT_THROW(ReplacingFile file(dir.path()), IoError);
    EXPECT_THROW(ReplacingFile file(dir.path() / "missing" / "out.txt"), IoError);
    fs::create_symlink("loop.b", dir.path() / "loop.a");
    fs::create_symlink("loop.a", dir.path() / "loop.b");
    EXPECT_THROW(ReplacingFile file(dir.path() / "loop.a"), IoError);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "loop.a"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "loop.b"));
}

TEST(ReplacingFile, ASignalHandlerRemovesTheTemporaryFilesOfOutputsNotInPlace)
{
    TempDir dir;
    for (int i = 0; i < 100; ++i) { // outputs put in place, and abandoned, are forgotten
        ReplacingFile done(dir.path() / ("done" + std::to_string(i)));
        if (i % 2 == 0)
            done.commit();
    }
    for (int i = 0; i < 100; i += 2)
        fs::remove(dir.path() / ("done" + std::to_string(i)));
    dir.write("out.txt", "earlier");
    ReplacingFile first(dir.path() / "out.txt");
    ReplacingFile second(dir.path() / "other.txt");
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);
    RemoveTemporaryFiles();
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "out.txt" });
    EXPECT_EQ(test::readFile(dir.file("out.txt")), "earlier");
}

// The temporary files a process killed outright left beside an output (SIGKILL, a power
// cut) are removed by the next writer of that output; those of a process still at work, of
// another host, of another output, and names that only look alike stay.
TEST(ReplacingFile, TheNextWriterRemovesTheTemporaryFilesOfADeadProcess)
{
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string alive = std::to_string(getppid());
    const std::string gone = std::to_string(dead);

    TempDir dir;
    dir.write("out.txt", "earlier");
    const std::vector<std::string> kept = {
        ".other.txt.venqor-" + gone + "@" + host + "-aaaaaa", // another output
        ".out.txt.venqor-" + alive + "@" + host + "-bbbbbb",  // a writer still at work
        ".out.txt.venqor-" + gone + "@elsewhere-cccccc",      // another host's
        ".out.txt.venqor-" + gone + "x@" + host + "-dddddd",  // no process number
        ".out.txt.venqor-dddddd",                             // an older program's
    };
    const std::string leftover = ".out.txt.venqor-" + gone + "@" + host + "-eeeeee";
    for (const std::string& name : kept)
        dir.write(name, "kept");
    dir.write(leftover, "left by a killed run");

    ReplacingFile out(dir.path() / "out.txt");
    out.write("new", 3);
    out.commit();

    std::vector<std::string> expected = kept;
    expected.push_back("out.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
    EXPECT_EQ(test::readFile(dir.file("out.txt")), "new");
}

} // namespace
} // namespace venqor
