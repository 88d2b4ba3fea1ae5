/*
 * Tests the line layer of LineScanner. ReadLineBuf splits the bytes of an InTextFile into lines by
 * CR, CR LF, optional LF and Ctrl-Z rules, can recode high bytes through OemToAnsiTable, and keeps
 * each line NUL-terminated in LineBuf with LineLen no larger than MaxLineLen. Most tests go
 * through the fixture's readLines, which calls ReadLineBuf until Eof and checks the buffer's shape
 * after every call. The same bytes are fed at several chunk sizes, so line ends and Ctrl-Z checks
 * that straddle two reads are covered as well. The remaining tests cover SetLineBuf, CopyLineBuf,
 * upper-casing, WriteLineBufOem and the two recode tables.
 */
#include "base/CodePage.h"
#include "scan/RecodeTables.h"
#include "scan/ScanCSV.h"
#include "support/ScanFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace venqor {
namespace {

using test::ChunkedSource;
using test::StringSink;

// Builds the string from LineLen bytes rather than stopping at the first NUL, so NUL bytes inside
// a line survive into the comparison.
std::string lineBuf(const LineScanner& scan)
{
    return std::string(scan.LineBuf, scan.LineLen);
}

// One LineScanner serves every readLines call in a test, so Options set before a call stay in
// force for later calls until they are changed again.
class LineBufTest : public ::testing::Test {
protected:
    // Every line of `bytes` as the reader gives it, checking the buffer's shape on the way.
    std::vector<std::string> readLines(const std::string& bytes, std::size_t chunk)
    {
        // The chunk size sets how the bytes are split into reads. The lines must come out the same
        // whatever the split.
        InTextFile file(std::make_unique<ChunkedSource>(bytes, chunk), "data.txt");
        std::vector<std::string> lines;
        // Loops on Eof rather than on a line count. An empty file therefore yields no lines, and a
        // final CR LF adds no empty line after the last one, as the cases below expect.
        while (!file.Eof()) {
            scan.ReadLineBuf(file);
            EXPECT_GE(scan.LineLen, 0);
            EXPECT_LE(scan.LineLen, MaxLineLen);
            // The byte after the line must be NUL even when LineLen equals MaxLineLen, so LineBuf
            // holds at least MaxLineLen + 1 bytes.
            EXPECT_EQ(scan.LineBuf[scan.LineLen], 0);
            lines.push_back(lineBuf(scan));
        }
        return lines;
    }

    LineScanner scan;
};

using Lines = std::vector<std::string>;

// With LfEndsLine off, only CR or CR LF ends a line and a lone LF is kept in the text. With it on,
// LF also ends a line, and LF followed by CR LF still counts as a single end.
TEST_F(LineBufTest, LineEndAndFileEndRules)
{
    // Each case lists the lines expected from its bytes. For example, CR LF LF after "ab" gives
    // "ab" and then a line starting with LF, because only one LF directly after a CR is swallowed.
    // CR CR LF gives an empty middle line, because the first CR ends "ab" and the CR LF then ends
    // an empty line.
    struct Case {
        const char* name;
        std::string bytes;
        bool lfEndsLine;
        Lines lines;
    } cases[] = {
        { "crlf lines", "ab\r\ncd\r\n", false, { "ab", "cd" } },
        { "last line without its end", "ab\r\ncd", false, { "ab", "cd" } },
        { "empty file", "", false, {} },
        { "empty lines", "\r\n\r\n", false, { "", "" } },
        { "lone cr ends a line", "ab\rcd", false, { "ab", "cd" } },
        { "cr cr lf is an empty line between", "ab\r\r\ncd", false, { "ab", "", "cd" } },
        { "only one lf after cr is skipped", "ab\r\n\ncd", false, { "ab", "\ncd" } },
        { "lone lf is stored", "ab\ncd\n", false, { "ab\ncd\n" } },
        { "lf ends the line when asked", "ab\ncd\n", true, { "ab", "cd" } },
        { "crlf still ends the line with lf on", "ab\r\ncd", true, { "ab", "cd" } },
        { "lf then crlf is one line end", "ab\n\r\ncd", true, { "ab", "cd" } },
        { "lf lf is an empty line with lf on", "ab\n\ncd", true, { "ab", "", "cd" } },
        // A Ctrl-Z ends the file only where nothing but line ends follows it; one with data
        // after it (files joined by DOS copy) is dropped and the reading goes on.
        { "ctrl-z with data after it is dropped, the line goes on",
            "abc\x1A"
            "def\r\nghi\r\n",
            false, { "abcdef", "ghi" } },
        { "ctrl-z between two joined files",
            "ab\r\n\x1A"
            "cd\r\n",
            false, { "ab", "cd" } },
        { "ctrl-z right after cr, data after it", "ab\r\x1A\ncd", false, { "ab", "cd" } },
        { "ctrl-z followed by line ends only is the end", "ab\r\n\x1A\r\n\x1A\n", false, { "ab" } },
        { "ctrl-z ending the last line", "ab\x1A", false, { "ab" } },
        { "nul bytes are characters", std::string("a\0b\r\n\0\r\n", 8), false,
            { std::string("a\0b", 3), std::string(1, '\0') } },
        { "control characters are stored", "\t\x01\x1F\r\n", false, { "\t\x01\x1F" } },
    };
    for (const Case& c : cases) {
        // 1 << 20 is larger than any input here, so that pass reads each file in one piece. Sizes
        // 1 and 2 split CR LF pairs, and the bytes after a Ctrl-Z, across separate reads.
        for (const std::size_t chunk : { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 1 } << 20 }) {
            // Set on every pass because the fixture's scanner is reused from case to case.
            scan.Options.LfEndsLine = c.lfEndsLine;
            EXPECT_EQ(readLines(c.bytes, chunk), c.lines) << c.name << ", chunks of " << chunk;
        }
    }
}

// Puts each stop sequence before every byte of a text that mixes ASCII runs with high bytes. Then
// it checks that the stop is handled the same way at each position and that the bytes around it
// are recoded.
TEST_F(LineBufTest, StopsAnywhereInALongLine)
{
    // Long enough to be read eight bytes at a time: ASCII runs and code page 866 letters.
    const std::string text = "\x8E"
                             "123-456-789 01 \x88\xA2\xA0\xAD\xAE\xA2 Ivanov \x88\xA2\xA0\xAD 01.02.1990";
    // Builds the expected form of a piece: every byte from 0x80 up is replaced by its
    // OemToAnsiTable entry, and ASCII is left as it is.
    const auto recoded = [](std::string oem) {
        for (char& c : oem)
            if (static_cast<unsigned char>(c) >= 0x80)
                c = static_cast<char>(OemToAnsiTable[static_cast<unsigned char>(c) - 0x80]);
        return oem;
    };
    // endsLine says whether the sequence splits the line in two. When it does not, `stored` is
    // what the sequence leaves inside the line: the byte itself for a control character or a lone
    // LF, and nothing for a Ctrl-Z with data after it.
    struct Stop {
        const char* name;
        std::string bytes;
        bool lfEndsLine;
        bool endsLine;
        std::string stored;
    } stops[] = {
        { "cr lf", "\r\n", false, true, "" },
        { "lf with lf on", "\n", true, true, "" },
        { "lf stored", "\n", false, false, "\n" },
        { "ctrl-z with data after it", "\x1A", false, false, "" },
        { "control character", "\x01", false, false, "\x01" },
    };
    // RecodeOem is on for every stop, which is why the expectations go through `recoded`.
    scan.Options.RecodeOem = true;
    for (const Stop& stop : stops) {
        scan.Options.LfEndsLine = stop.lfEndsLine;
        // `at` stays below text.size(), so at least one text byte always follows the stop. A
        // Ctrl-Z placed last would be followed only by the closing CR LF and would end the file
        // instead of being dropped.
        for (std::size_t at = 0; at < text.size(); ++at) {
            const std::string before = recoded(text.substr(0, at));
            const std::string after = recoded(text.substr(at));
            // For CR LF at position 3, the expected result is two lines: the recoded first three
            // bytes, then the recoded rest. For a control byte at 3, it is one line with that byte
            // at index 3.
            const Lines expected
                = stop.endsLine ? Lines { before, after } : Lines { before + stop.stored + after };
            // The closing CR LF ends the last line. Chunks of 5 make the read boundaries fall at
            // different distances from the stop as `at` moves.
            const std::string bytes = text.substr(0, at) + stop.bytes + text.substr(at) + "\r\n";
            for (const std::size_t chunk : { std::size_t { 5 }, std::size_t { 1 } << 20 })
                EXPECT_EQ(readLines(bytes, chunk), expected)
                    << stop.name << " at " << at << ", chunks of " << chunk;
        }
    }
}

// The line repeats the alphabet, so a cut at the wrong place shows up as a different letter. The
// line after it must come back whole: the rest of an overlong line is skipped up to its CR LF
// instead of being returned as more lines.
TEST_F(LineBufTest, OverlongLinesKeepTheirFirst2047Characters)
{
    std::string pattern;
    for (int i = 0; i < 100000; ++i)
        pattern += static_cast<char>('a' + i % 26);
    // The lengths lie just around MaxLineLen and far above it. line.substr(0, MaxLineLen) is the
    // whole line whenever the line is no longer than the limit.
    for (const int length : { 2046, 2047, 2048, 3000, 100000 }) {
        const std::string line = pattern.substr(0, length);
        for (const std::size_t chunk : { std::size_t { 7 }, std::size_t { 1 } << 20 }) {
            const Lines lines = readLines(line + "\r\nnext\r\n", chunk);
            ASSERT_EQ(lines.size(), 2u) << length;
            EXPECT_EQ(lines[0], line.substr(0, MaxLineLen)) << length;
            EXPECT_EQ(lines[1], "next") << length;
        }
    }
}

// The Ctrl-Z as the last byte ends the file, so Eof is set after the first line. A further
// ReadLineBuf must leave an empty, NUL-terminated buffer, not the previous "ab".
TEST_F(LineBufTest, ReadingAtTheEndGivesAnEmptyLine)
{
    InTextFile file(MemorySource("ab\x1A"), "data.txt");
    scan.ReadLineBuf(file);
    ASSERT_TRUE(file.Eof());
    scan.ReadLineBuf(file);
    EXPECT_EQ(scan.LineLen, 0);
    EXPECT_EQ(scan.LineBuf[0], 0);
}

// Checks single recodings with RecodeOem on and off. Then it checks that every byte from 0x80 to
// 0xFF is replaced by its table entry.
TEST_F(LineBufTest, RecodingFromCodePage866)
{
    struct Case {
        const char* name;
        std::string oem;
        bool recode;
        std::string line;
    } cases[] = {
        { "header marker",
            "\x82"
            "3.0",
            true,
            "\xC2"
            "3.0" },
        { "not recoded when off",
            "\x82"
            "3.0",
            false,
            "\x82"
            "3.0" },
        { "box drawing becomes a minus", "\xC4", true, "-" },
        { "numero sign", "\xFC", true, "\xB9" },
        { "yo", "\xF0\xF1", true, "\xA8\xB8" },
        { "ascii unchanged", "Abc 123", true, "Abc 123" },
    };
    for (const Case& c : cases) {
        scan.Options.RecodeOem = c.recode;
        // A CR LF is added so each input reads as exactly one line.
        EXPECT_EQ(readLines(c.oem + "\r\n", 1 << 20), Lines { c.line }) << c.name;
    }

    // Every high byte goes through the table.
    std::string all;
    for (int b = 0x80; b < 0x100; ++b)
        all += static_cast<char>(b);
    scan.Options.RecodeOem = true;
    // No byte from 0x80 up is a CR, LF or Ctrl-Z, and the file has no line end, so all 128 bytes
    // form a single line at their own offsets.
    const Lines lines = readLines(all, 1 << 20);
    ASSERT_EQ(lines.size(), 1u);
    for (int b = 0x80; b < 0x100; ++b)
        EXPECT_EQ(static_cast<unsigned char>(lines[0][b - 0x80]), OemToAnsiTable[b - 0x80]) << b;
}

// The two tables, row by row as the line layer defines them.
TEST(RecodeTables, EveryRow)
{
    // Each Range maps the bytes first through last by adding offset. For example, OEM 0x80 in the
    // first range must map to 0xC0.
    struct Range {
        int first, last, offset;
    };
    const Range oemRanges[] = { { 0x80, 0xAF, 0x40 }, { 0xB0, 0xBF, 0 }, { 0xE0, 0xEF, 0x10 } };
    for (const Range& r : oemRanges)
        for (int b = r.first; b <= r.last; ++b)
            EXPECT_EQ(OemToAnsiTable[b - 0x80], b + r.offset) << std::hex << b;
    // Rows 0xC0 to 0xDF have no common offset, so they are compared with this explicit table,
    // indexed by b - 0xC0.
    const std::uint8_t boxes[32] = { 0x2D, 0x2D, 0x2D, 0x7C, 0x2D, 0x7C, 0x7C, 0x7C, 0x3D, 0x3D, 0x3D, 0x3D,
        0x7C, 0x3D, 0x7C, 0x3D, 0x2D, 0x3D, 0x2D, 0x2D, 0x3D, 0x3D, 0x2D, 0x7C, 0x7C, 0x2D, 0x2D, 0x58, 0x78,
        0x7C, 0x7C, 0x5E };
    for (int b = 0xC0; b <= 0xDF; ++b)
        EXPECT_EQ(OemToAnsiTable[b - 0x80], boxes[b - 0xC0]) << std::hex << b;
    // The last sixteen rows are likewise compared with an explicit table, indexed by b - 0xF0.
    const std::uint8_t tail[16]
        = { 0xA8, 0xB8, 0x2F, 0x5C, 0x2F, 0x5C, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xB9, 0x24, 0xBE, 0xFF };
    for (int b = 0xF0; b <= 0xFF; ++b)
        EXPECT_EQ(OemToAnsiTable[b - 0x80], tail[b - 0xF0]) << std::hex << b;

    // The ranges leave out 0xA8, 0xB8 and 0xB9, which are checked one by one below.
    const Range ansiRanges[] = { { 0x80, 0x9F, 0x40 }, { 0xA0, 0xA7, 0x10 }, { 0xA9, 0xAF, 0x10 },
        { 0xB0, 0xB7, 0x40 }, { 0xBA, 0xBF, 0x40 }, { 0xC0, 0xEF, -0x40 }, { 0xF0, 0xFF, -0x10 } };
    for (const Range& r : ansiRanges)
        for (int b = r.first; b <= r.last; ++b)
            EXPECT_EQ(AnsiToOemTable[b - 0x80], b + r.offset) << std::hex << b;
    EXPECT_EQ(AnsiToOemTable[0xA8 - 0x80], 0xF0);
    EXPECT_EQ(AnsiToOemTable[0xB8 - 0x80], 0xF1);
    EXPECT_EQ(AnsiToOemTable[0xB9 - 0x80], 0xFC);
}

// Cp866ToUtf8 and Cp1251ToUtf8 serve as the reference: the OEM form and the ANSI form must decode
// to the same UTF-8 text. Converting back with OemToAnsi must then give the original bytes.
TEST(RecodeTables, LettersMatchTheSystemMapping)
{
    // А..я, Ё, ё and № in Windows-1251 go to code page 866 and back as the system maps them.
    std::string ansi;
    for (int b = 0xC0; b < 0x100; ++b)
        ansi += static_cast<char>(b);
    ansi += "\xA8\xB8\xB9";
    std::string oem;
    for (const char c : ansi)
        oem += AnsiToOem(c);
    EXPECT_EQ(Cp866ToUtf8(oem), Cp1251ToUtf8(Cp1251View(ansi)));
    std::string back;
    for (const char c : oem)
        back += OemToAnsi(c);
    EXPECT_EQ(back, ansi);
}

// SetLineBuf keeps at most MaxLineLen - 1 bytes of its text, writes the terminator after them, and
// resets the scan position state whatever it held before.
TEST_F(LineBufTest, SetLineBufCutsAt2046AndRewinds)
{
    // Non-default scan values are set first, so the reset can be seen.
    scan.ScanPos = 5;
    scan.AtLineEnd = true;
    scan.SetLineBuf(std::string(3000, 'x'));
    EXPECT_EQ(scan.LineLen, MaxLineLen - 1);
    EXPECT_EQ(scan.LineBuf[MaxLineLen - 1], 0);
    EXPECT_EQ(scan.ScanPos, -1);
    EXPECT_EQ(scan.ScanChar, ' ');
    EXPECT_FALSE(scan.AtLineEnd);

    // The terminator must be written at the new length, 3, over a byte left from the longer text.
    scan.SetLineBuf("abc");
    EXPECT_EQ(lineBuf(scan), "abc");
    EXPECT_EQ(scan.LineBuf[3], 0);
}

// Positions start at 1. The result is the part of the range from start to start + count - 1 that
// lies inside the line. So start -1 with count 4 covers -1 through 2 and yields "ab", and zero or
// negative counts yield nothing. The INT_MAX and INT_MIN cases check that forming the range does
// not wrap around.
TEST_F(LineBufTest, CopyLineBuf)
{
    struct Case {
        const char* name;
        int start, count;
        std::string result;
    } cases[] = {
        { "from the start", 1, 3, "abc" },
        { "to the end of the line", 4, 10, "def" },
        { "just past the end", 7, 1, "" },
        { "far past the end", INT_MAX, INT_MAX, "" },
        { "count zero", 2, 0, "" },
        { "negative count", 2, -5, "" },
        { "start before the line takes what lies inside", -1, 4, "ab" },
        { "wholly before the line", INT_MIN, 5, "" },
    };
    scan.SetLineBuf("abcdef");
    for (const Case& c : cases)
        EXPECT_EQ(scan.CopyLineBuf(c.start, c.count), c.result) << c.name;

    // A count above 2047 counts as 2047.
    InTextFile file(MemorySource(std::string(3000, 'y')), "data.txt");
    // 3000 bytes with no line end; ReadLineBuf keeps the first MaxLineLen of them.
    scan.ReadLineBuf(file);
    EXPECT_EQ(scan.CopyLineBuf(1, INT_MAX).size(), static_cast<std::size_t>(MaxLineLen));
    // From position 2, only MaxLineLen - 1 bytes remain, whatever the count asked.
    EXPECT_EQ(scan.CopyLineBuf(2, 3000).size(), static_cast<std::size_t>(MaxLineLen - 1));
    // Position MaxLineLen is the last stored byte, because positions start at 1.
    EXPECT_EQ(scan.CopyLineBuf(MaxLineLen, 1), "y");
}

// The cases check the edges of each range. Backquote and brace sit just outside a to z, the digit
// and NUL must pass unchanged, and 0xB8, 0xB9 and 0xDF probe the bytes near the high ranges.
TEST(UpperCyr, Bytes)
{
    struct Case {
        const char* name;
        unsigned char in, out;
    } cases[] = {
        { "a", 'a', 'A' },
        { "z", 'z', 'Z' },
        { "capital stays", 'Q', 'Q' },
        { "backquote", '`', '`' },
        { "brace", '{', '{' },
        { "digit", '5', '5' },
        { "a cyrillic", 0xE0, 0xC0 },
        { "ya", 0xFF, 0xDF },
        { "capital ya stays", 0xDF, 0xDF },
        { "yo", 0xB8, 0xA8 },
        { "capital yo stays", 0xA8, 0xA8 },
        { "numero", 0xB9, 0xB9 },
        { "nul", 0, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<unsigned char>(UpperCyr(static_cast<char>(c.in))), c.out) << c.name;
}

// The text goes through Utf8ToCp1251 so the buffer holds single-byte letters. The result is
// converted back to UTF-8 only for the comparison.
TEST_F(LineBufTest, UpperLineBufKeepsTheTerminator)
{
    scan.SetLineBuf(Utf8ToCp1251("ёлка abc №5").bytes());
    scan.UpperLineBuf();
    EXPECT_EQ(Cp1251ToUtf8(Cp1251View(lineBuf(scan))), "ЁЛКА ABC №5");
    EXPECT_EQ(scan.LineBuf[scan.LineLen], 0);
}

// Compares UpperLineBuf byte by byte with UpperCyr over bytes 1 to 255. The text is shifted by 0
// to 7 leading bytes, so each byte lands at every offset within a group of eight and also in a
// short tail.
TEST_F(LineBufTest, UpperLineBufAsUpperCyrAtEveryPlace)
{
    // Every byte, at every place of the eight that the line is cased at once, and in the tail.
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    for (std::size_t shift = 0; shift < 8; ++shift) {
        const std::string text = std::string(shift, 'x') + bytes;
        scan.SetLineBuf(text);
        scan.UpperLineBuf();
        std::string expected;
        for (const char c : text)
            expected += UpperCyr(c);
        EXPECT_EQ(lineBuf(scan), expected) << shift;
        EXPECT_EQ(scan.LineBuf[scan.LineLen], 0) << shift;
    }
}

// From the cases: output stops at LineLen or at the first NUL, tabs and other bytes below 0x20
// become blanks, 0x7F is kept, and CR LF always follows, even for an empty line.
TEST_F(LineBufTest, WriteLineBufOem)
{
    struct Case {
        const char* name;
        std::string line;
        std::string written;
    } cases[] = {
        { "recoded, tab as blank", "\xA8\xE6\x09\x31", "\xF0\xA6\x20\x31\r\n" },
        { "empty line", "", "\r\n" },
        { "stops at an inner nul", std::string("ab\0cd", 5), "ab\r\n" },
        { "control characters as blanks", "\x01\x1F\x7F", "  \x7F\r\n" },
    };
    for (const Case& c : cases) {
        // Written in code page 866 whatever RecodeOem says.
        for (const bool recode : { true, false }) {
            scan.Options.RecodeOem = recode;
            std::string out;
            {
                // The file is created, committed and destroyed inside this block, so `out` is
                // compared only after the writer is gone.
                OutTextFile file(std::make_unique<StringSink>(out), "out.txt");
                scan.SetLineBuf(c.line);
                scan.WriteLineBufOem(file);
                file.Commit();
            }
            EXPECT_EQ(out, c.written) << c.name;
        }
    }
}

TEST_F(LineBufTest, CopyKeepsTheBytesLeftAsRead)
{
    // Code page 866 with ASCII runs and a box-drawing line that reads as minus signs: bytes
    // left as they were go out as read, a changed one recoded, wherever it lies; so is one
    // changed into the very byte that was read there.
    const std::string oem = "\x8E"
                            "123-456-789 64 \xC4\xC4 Ivanov  \x88\xA2\xA0\xAD  \xF0 tail 01.02.1990";
    // Uses a separate scanner without KeepRawLine to learn how WriteLineBufOem writes one letter.
    // The expectation therefore follows the writer instead of repeating the table.
    const auto recoded = [](char letter) {
        LineScanner alone;
        std::string out;
        OutTextFile file(std::make_unique<StringSink>(out), "out.txt");
        alone.SetLineBuf(std::string(1, letter));
        alone.WriteLineBufOem(file);
        file.Commit();
        return out.front();
    };
    scan.Options.RecodeOem = true;
    scan.Options.KeepRawLine = true;
    // When `changed` equals oem.size(), no byte is changed and the output must equal the input
    // exactly.
    for (std::size_t changed = 0; changed <= oem.size(); ++changed) {
        for (const bool intoTheRawByte : { false, true }) {
            InTextFile in(MemorySource(oem + "\r\n"), "in.txt");
            scan.ReadLineBuf(in);
            std::string expected = oem + "\r\n";
            if (changed < oem.size()) {
                // Puts either the raw byte read at that place, or 'Z' ('Y' where 'Z' is already
                // there), so that the new byte usually differs from what LineBuf holds.
                const char letter = intoTheRawByte ? oem[changed] : scan.LineBuf[changed] == 'Z' ? 'Y' : 'Z';
                // At ASCII places the raw byte equals the byte in LineBuf, so writing it back
                // changes nothing and the pair is skipped. At high bytes it differs, and the write
                // must then recode it like any other changed byte.
                if (letter == scan.LineBuf[changed])
                    continue; // no change
                scan.LineBuf[changed] = letter;
                expected[changed] = recoded(letter);
            }
            std::string out;
            OutTextFile file(std::make_unique<StringSink>(out), "out.txt");
            scan.WriteLineBufOem(file);
            file.Commit();
            EXPECT_EQ(out, expected) << "changed at " << changed
                                     << (intoTheRawByte ? " into the byte read" : "");
        }
    }
}

// Uses the fixture's default options. The line is compared as Windows-1251 text after reading, so
// recoding on read is expected without setting RecodeOem.
TEST_F(LineBufTest, ReadAndWriteRoundTripLetters)
{
    // A record line in code page 866 comes back byte for byte.
    const std::string oem = "\x8E\x88\xA2\xA0\xAD\xAE\xA2 \x88\xA2\xA0\xAD \xF0\xF1 123-456-789 64";
    InTextFile in(MemorySource(oem + "\r\n"), "in.txt");
    scan.ReadLineBuf(in);
    EXPECT_EQ(Cp1251ToUtf8(Cp1251View(lineBuf(scan))), "ОИванов Иван Ёё 123-456-789 64");
    std::string out;
    OutTextFile file(std::make_unique<StringSink>(out), "out.txt");
    scan.WriteLineBufOem(file);
    file.Commit();
    EXPECT_EQ(out, oem + "\r\n");
}

} // namespace
} // namespace venqor
