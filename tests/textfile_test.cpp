/*
 * Tests the text file reader's rules for end of line and end of file across source chunk sizes. A
 * CR ends a line, one LF after it is skipped, and a lone LF is data. A Ctrl-Z followed by data is
 * dropped and counted, while one followed only by line ends ends the file. Other tests cover the
 * block buffer interface and error messages that name the path. For the writer, they check CR LF
 * line ends, that the earlier file is replaced only on Commit with its permissions kept and no
 * leftover files, and that failures name the file.
 */
#include "base/Errors.h"
#include "scan/TextFile.h"
#include "support/FileSizeLimit.h"
#include "support/ScanFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace venqor {
namespace {

using test::ChunkedSource;
using test::readFile;
using test::StringSink;
using test::TempDir;

// What the text file rules make of a byte stream: each step of Eof / Eoln / ReadByte /
// SkipLineEnd written as a letter, so that a whole walk is compared at once.
//   'E' end of file, '|' end of line (then SkipLineEnd), a byte as itself otherwise.
std::string walk(const std::string& bytes, std::size_t chunk)
{
    InTextFile file(std::make_unique<ChunkedSource>(bytes, chunk), "walk.txt");
    std::string steps;
    // The guard caps a walk at 1000 steps, so a reader that stops advancing yields a string ending
    // in "..." instead of hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        if (file.Eof()) {
            steps += 'E';
            return steps;
        }
        if (file.Eoln()) {
            steps += '|';
            // SkipLineEnd consumes the CR and at most one LF, so the walk records a line end as a
            // single '|'.
            file.SkipLineEnd();
        } else {
            steps += file.ReadByte();
        }
    }
    return steps + "...";
}

TEST(InTextFile, EndOfFileAndEndOfLineRules)
{
    const struct Case {
        const char* name;
        std::string bytes, steps;
    } cases[] = {
        { "empty", "", "E" },
        { "crlf", "a\r\nb\r\n", "a|b|E" },
        { "no final line end", "a\r\nb", "a|bE" },
        { "lone cr", "a\rb", "a|bE" },
        { "lone lf is a byte", "a\nb", "a\nbE" },
        { "only one lf is skipped", "a\r\n\nb", "a|\nbE" },
        { "lf cr", "a\n\rb", "a\n|bE" },
        { "ctrl-z with data after it is dropped",
            "ab\x1A"
            "cd",
            "abcdE" },
        { "ctrl-z first, data after it",
            "\x1A"
            "ab",
            "abE" },
        { "ctrl-z after cr, only line ends after it", "a\r\x1A\n", "a|E" },
        { "ctrl-z and line ends to the end", "a\x1A\r\n\x1A\n\r", "aE" },
        { "nul bytes are data", std::string("a\0\r\n\0", 5), std::string("a\0|\0E", 5) },
    };
    // Chunks of 1, 2 and 1 MiB split CR LF pairs and Ctrl-Z marks across source reads; every
    // chunking must give the same walk.
    for (const Case& c : cases)
        for (const std::size_t chunk : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 1 } << 20 })
            EXPECT_EQ(walk(c.bytes, chunk), c.steps) << c.name << ", chunks of " << chunk;
}

// A Ctrl-Z followed by data is dropped and counted, wherever the blocks of the file end; one
// followed by line ends only, however many blocks they fill, is the end of the file.
TEST(InTextFile, ACtrlZWithDataAfterItIsCountedAndOneAtTheEndIsNot)
{
    const struct Case {
        const char* name;
        std::string bytes;
        std::int64_t passedOver;
        std::size_t bytesRead; // bytes taken before the end
    } cases[] = {
        { "two joined files",
            "a\r\n\x1A"
            "b\r\n\x1A",
            1, 6 },
        { "two marks in a row",
            "a\x1A\x1A"
            "b",
            2, 2 },
        { "line ends over blocks of the source after the mark",
            "a\x1A" + std::string(InTextFile::BlockSize / 2, '\n'), 0, 1 },
        { "data after more than a block of line ends",
            "a\x1A" + std::string(InTextFile::BlockSize + 10, '\n') + "b", 1, InTextFile::BlockSize + 12 },
    };
    // ReadByte alone is used, so line-end bytes are counted as read. Example for "two joined
    // files": a, CR, LF, b, CR, LF make 6 bytes; the inner Ctrl-Z is dropped and counted once, and
    // the final one ends the file. With more than a block of LFs followed by "b", 1 + (BlockSize +
    // 10) + 1 bytes are read.
    for (const Case& c : cases) {
        // A chunk of 4096 places the line ends after the mark on different source reads from the
        // block boundaries.
        for (const std::size_t chunk : { std::size_t { 1 }, std::size_t { 4096 }, std::size_t { 1 } << 20 }) {
            SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
            InTextFile file(std::make_unique<ChunkedSource>(c.bytes, chunk), "joined.txt");
            std::size_t read = 0;
            while (!file.Eof()) {
                file.ReadByte();
                ++read;
            }
            EXPECT_EQ(read, c.bytesRead);
            EXPECT_EQ(file.CtrlZPassedOver(), c.passedOver);
        }
    }
}

TEST(InTextFile, SkipLineEndConsumesTheRestOfTheLine)
{
    // At the start of a line, SkipLineEnd discards "abc" as well as the CR LF.
    InTextFile file(MemorySource("abc\r\ndef"), "data.txt");
    file.SkipLineEnd();
    EXPECT_EQ(file.ReadByte(), 'd');
}

TEST(InTextFile, BufferedBlocks)
{
    InTextFile file(std::make_unique<ChunkedSource>("abcdef", 4), "data.txt");
    EXPECT_TRUE(file.buffered().empty());
    // fill reads from the source only when the buffer is empty and returns false once the source
    // is exhausted.
    ASSERT_TRUE(file.fill());
    EXPECT_EQ(file.buffered(), "abcd");
    file.consume(3);
    EXPECT_EQ(file.buffered(), "d");
    EXPECT_TRUE(file.fill()); // bytes still buffered: nothing read
    EXPECT_EQ(file.buffered(), "d");
    file.consume(1);
    // The source gives at most 4 bytes per read, so only the remaining "ef" arrives.
    ASSERT_TRUE(file.fill());
    EXPECT_EQ(file.buffered(), "ef");
    file.consume(2);
    EXPECT_FALSE(file.fill());
    EXPECT_TRUE(file.Eof());
}

TEST(InTextFile, ReadsAFileLargerThanOneBlock)
{
    TempDir dir;
    std::string bytes;
    // Numbered CR LF lines until the content passes three blocks, so reading crosses several block
    // boundaries and gives back every byte, line ends included.
    for (std::size_t i = 0; bytes.size() < 3 * InTextFile::BlockSize; ++i)
        bytes += std::to_string(i) + "\r\n";
    const std::string path = dir.write("big.txt", bytes);
    EXPECT_EQ(FileSize(path), bytes.size());
    InTextFile file(path);
    std::string read;
    while (!file.Eof())
        read += file.ReadByte();
    EXPECT_EQ(read, bytes);
}

TEST(InTextFile, MissingOrUnreadableFilesNameThePath)
{
    TempDir dir;
    const std::string missing = dir.file("missing.txt");
    // Both a missing file and the directory itself must fail, in the constructor and in FileSize
    // alike, with the path in the message.
    for (const std::string& path : { missing, dir.path().string() }) {
        try {
            InTextFile file(path);
            ADD_FAILURE() << "opened " << path;
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        try {
            FileSize(path);
            ADD_FAILURE() << "size of " << path;
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

TEST(OutTextFile, WritesLinesWithCrLf)
{
    TempDir dir;
    const std::string path = dir.file("out.txt");
    OutTextFile file(path);
    file.Write("ab");
    file.WriteLineEnd();
    file.Write('c');
    file.Write(std::string(200000, 'x')); // larger than the buffer
    file.WriteLineEnd();
    file.Commit();
    EXPECT_EQ(readFile(path), "ab\r\nc" + std::string(200000, 'x') + "\r\n");
}

// A sink that fails after N bytes: the failure names the file, wherever it happens.
TEST(OutTextFile, FailingSinkNamesTheFile)
{
    const struct Case {
        const char* name;
        std::size_t failAfter;
        bool failClose;
        std::size_t written; // bytes before the failure
    } cases[] = {
        { "fails on the first write", 0, false, 0 },
        { "fails inside a later block", 100000, false, 100000 },
        { "fails at close", std::string::npos, true, 300000 },
    };
    // 3000 writes of 100 bytes make 300000 bytes. With failAfter npos the sink never fails a
    // write, so all of them reach it before the failing close.
    for (const Case& c : cases) {
        std::string out;
        bool failed = false;
        try {
            OutTextFile file(std::make_unique<StringSink>(out, c.failAfter, c.failClose), "REPORT.TXT");
            for (int i = 0; i < 3000; ++i)
                file.Write(std::string(100, 'z'));
            file.Commit();
        } catch (const IoError& e) {
            failed = true;
            EXPECT_NE(std::string(e.what()).find("\"REPORT.TXT\""), std::string::npos)
                << c.name << ": " << e.what();
        }
        EXPECT_TRUE(failed) << c.name;
        EXPECT_EQ(out.size(), c.written) << c.name;
    }
}

TEST(OutTextFile, KeepsTheEarlierFileUntilCommit)
{
    TempDir dir;
    // The 0640 mode set next must survive the replacement made by Commit.
    const std::string path = dir.write("out.txt", "earlier");
    ::chmod(path.c_str(), 0640);
    {
        OutTextFile file(path);
        file.Write(std::string(100000, 'n'));
        EXPECT_EQ(readFile(path), "earlier");
        // Destroyed without Commit: abandoned.
    }
    EXPECT_EQ(readFile(path), "earlier");
    // A single entry means the abandoned output left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    {
        OutTextFile file(path);
        file.Write("new");
        file.Commit();
    }
    EXPECT_EQ(readFile(path), "new");
    // 0640 is owner read and write plus group read.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
            | std::filesystem::perms::group_read);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

using test::FileSizeLimit;

TEST(OutTextFile, KeepsTheEarlierFileAfterAWriteFailure)
{
    TempDir dir;
    const std::string path = dir.write("out.txt", "earlier");
    std::string message;
    {
        // The 1102 bytes written (500, CR LF, 600) are more than the 1000 given to FileSizeLimit,
        // so a write or the Commit throws inside this scope.
        const FileSizeLimit limit(1000);
        try {
            OutTextFile file(path);
            file.Write(std::string(500, 'n'));
            file.WriteLineEnd();
            file.Write(std::string(600, 'n'));
            file.Commit();
        } catch (const IoError& e) {
            message = e.what();
        }
    }
    // The message quotes the target path, not any temporary name.
    EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
    EXPECT_EQ(readFile(path), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OutTextFile, CannotCreateNamesTheFile)
{
    TempDir dir;
    // The parent directory does not exist, so creating the output fails at construction.
    const std::string path = dir.file("no-such-dir/out.txt");
    try {
        OutTextFile file(path);
        ADD_FAILURE() << "created " << path;
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace venqor
