/*
 * Checks that SetFieldText writes a field's text into the scanner's line buffer left-aligned,
 * padded with blanks and cut to the field's width, keeping the terminating zero. It also checks
 * that PadLineBuf only lengthens a line and stops at MaxLineLen, and what RecordLength gives for
 * an empty and a two-field list.
 */
#include "commands/SetFieldText.h"

#include "scan/ScanCSV.h"

#include <gtest/gtest.h>

#include <string>

namespace venqor {
namespace {

TEST(SetFieldText, WritesLeftAlignedBlankPaddedAndCutToTheField)
{
    TFieldList fields;
    AddField(fields, "A", fkText, 2, 4);
    // EDGE starts two bytes before MaxLineLen, so only its first two bytes lie inside the buffer;
    // the last block of the test writes to it.
    AddField(fields, "EDGE", fkText, MaxLineLen - 2, 10); // reaches beyond the line buffer
    struct Case {
        const char* name;
        int field;
        std::string text;
        std::string line; // LineBuf up to LineLen afterwards
    } cases[] = {
        { "shorter text is padded", 0, "xy", "01xy  6789" },
        { "longer text is cut", 0, "abcdefg", "01abcd6789" },
        { "empty text blanks the field", 0, "", "01    6789" },
        { "exact width", 0, "wxyz", "01wxyz6789" },
    };
    LineScanner line;
    for (const Case& c : cases) {
        // Each case starts from the same ten bytes, and field A covers positions 2 to 5: "xy"
        // becomes "xy  " there, while bytes 0–1 and 6–9 stay as they were.
        line.SetLineBuf("0123456789");
        SetFieldText(line, fields, c.field, c.text);
        EXPECT_EQ(std::string(line.LineBuf, line.LineLen), c.line) << c.name;
        EXPECT_EQ(line.LineBuf[line.LineLen], 0) << c.name;
    }

    line.SetLineBuf("0123456789");
    // Asking for 100 bytes past the maximum stops at MaxLineLen, which puts EDGE's start inside
    // the line for the write below.
    PadLineBuf(line, MaxLineLen + 100);
    EXPECT_EQ(line.LineLen, MaxLineLen);
    SetFieldText(line, fields, 1, "abcdefghij");
    // Of "abcdefghij" only "ab" lands, at MaxLineLen − 2 and MaxLineLen − 1; the rest would fall
    // past the line.
    EXPECT_EQ(std::string(line.LineBuf + MaxLineLen - 2, 2), "ab");
    EXPECT_EQ(line.LineBuf[MaxLineLen], 0); // the terminating byte stays
}

TEST(SetFieldText, PadLineBufFillsWithBlanksOnlyWhenShorter)
{
    LineScanner line;
    line.SetLineBuf("abc");
    PadLineBuf(line, 6);
    EXPECT_EQ(std::string(line.LineBuf, line.LineLen), "abc   ");
    EXPECT_EQ(line.LineBuf[6], 0);
    // A target shorter than the line leaves it at 6 bytes rather than cutting it.
    PadLineBuf(line, 4);
    EXPECT_EQ(line.LineLen, 6);

    TFieldList fields;
    EXPECT_EQ(RecordLength(fields), 0);
    AddField(fields, "A", fkText, 0, 5);
    AddField(fields, "B", fkText, 10, 3);
    // 13 is where B ends (offset 10 + width 3), not the sum of the widths, 8, so the gap before B
    // counts.
    EXPECT_EQ(RecordLength(fields), 13);
}

} // namespace
} // namespace venqor
