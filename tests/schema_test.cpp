/*
 * Tests the loader of schema files that describe record layouts, the field list it fills,
 * FieldValue, which cuts one field out of a scanned line, and the date converter YmdToDmy.
 * SchemaTest writes each schema text to a temporary file and loads it with LoadSchema into a
 * TFieldList, and fieldsOf copies the list's items into comparable Field values. The cases pin
 * down how field lines are parsed: keyword prefix, type names, widths, offsets and saturation,
 * line ends, the limits on field count and name length, and what a failed load leaves in the list.
 */
#include "base/Errors.h"
#include "scan/FldLists.h"
#include "scan/ScanCSV.h"
#include "scan/Schema.h"
#include "support/Samples.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <vector>

namespace venqor {
namespace {

using test::TempDir;

// A comparable and printable copy of one TFieldItem, so that whole lists can be compared with
// EXPECT_EQ and shown when a check fails.
struct Field {
    std::string name;
    int kind;
    int start, stop;

    friend bool operator==(const Field&, const Field&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Field& f)
    {
        return os << "{" << f.name << " " << f.kind << " " << f.start << ".." << f.stop << "}";
    }
};
using Fields = std::vector<Field>;

// Copies only the first Count items, so the spare items beyond Count take no part in comparisons.
Fields fieldsOf(const TFieldList& list)
{
    Fields fields;
    for (int i = 0; i < list.Count; ++i) {
        const TFieldItem& item = list.Items[i];
        fields.push_back({ std::string(item.name()), item.Kind, item.Start, item.Stop });
    }
    return fields;
}

class SchemaTest : public ::testing::Test {
protected:
    // Each load rewrites TEST.SCH in the same directory, so every case sees only its own content.
    TFieldList load(std::string_view content)
    {
        TFieldList list;
        LoadSchema(dir.write("TEST.SCH", content), list);
        return list;
    }

    TempDir dir;
};

const char* const SampleSchema = "[SAMPLE]\r\n"
                                 "FILETYPE = FIXED\r\n"
                                 "CHARSET = CYRR\r\n"
                                 "Field1 = STRNUM,CHAR,14,00,00\r\n"
                                 "Field2 = FAM,CHAR,40,00,14\r\n"
                                 "Field3 = BIRTH,DATE,10,00,54\r\n";

TEST_F(SchemaTest, SampleSchema)
{
    // Stop is the offset plus the width: FAM at offset 14 with width 40 gives 14..54. CHAR maps to
    // fkText and DATE to fkDate.
    const TFieldList list = load(SampleSchema);
    EXPECT_EQ(fieldsOf(list),
        (Fields { { "STRNUM", fkText, 0, 14 }, { "FAM", fkText, 14, 54 }, { "BIRTH", fkDate, 54, 64 } }));
    EXPECT_TRUE(list.Fixed);
    EXPECT_TRUE(list.Cyrillic);
}

TEST_F(SchemaTest, FieldLines)
{
    // From the cases: a field line is a keyword, a separator, then name, type, width, a skipped
    // value and offset. A missing or non-integer offset counts as 0, as does a bad width, so
    // "X,CHAR,W,0,9" gives 9..9. A negative width puts stop below start (9 - 5 = 4), values past
    // int saturate at INT_MAX, and only ASCII letters are upper-cased.
    const struct Case {
        const char* name;
        std::string line;
        Fields fields;
    } cases[] = {
        { "lower case", "field = birth, date, 10, 00, 54", { { "BIRTH", fkDate, 54, 64 } } },
        { "long integer", "Field1 = N,LONG INTEGER,5,0,1", { { "N", fkInteger, 1, 6 } } },
        { "long int", "Field1 = N,long int,5,0,1", { { "N", fkInteger, 1, 6 } } },
        { "number", "Field1 = N,NUMBER,5,0,1", { { "N", fkInteger, 1, 6 } } },
        { "integer", "Field1 = N,Integer,5,0,1", { { "N", fkInteger, 1, 6 } } },
        { "longint", "Field1 = N,LONGINT,5,0,1", { { "N", fkInteger, 1, 6 } } },
        { "int", "Field1 = N,INT,5,0,1", { { "N", fkInteger, 1, 6 } } },
        { "float", "Field1 = S,FLOAT,10,02,214", { { "S", fkFloat, 214, 224 } } },
        { "unlisted type is text", "Field1 = B,BOOLEAN,1,0,3", { { "B", fkText, 3, 4 } } },
        { "no equals sign", "FIELD1 STRNUM,CHAR,14,00,00", {} },
        { "keyword only has to begin the word", "FIELDS = X,CHAR,2,0,7", { { "X", fkText, 7, 9 } } },
        { "keyword must begin the word", "MYFIELD = X,CHAR,2,0,7", {} },
        { "missing offset", "Field1 = X,CHAR,5,0", { { "X", fkText, 0, 5 } } },
        { "offset not an integer", "Field1 = X,CHAR,5,0,1.5", { { "X", fkText, 0, 5 } } },
        { "missing width counts as zero", "Field1 = X,CHAR", { { "X", fkText, 0, 0 } } },
        { "width not an integer counts as zero", "Field1 = X,CHAR,W,0,9", { { "X", fkText, 9, 9 } } },
        { "punctuation before an item is skipped", "Field1 = X;CHAR;5;0;9", { { "X", fkText, 9, 14 } } },
        { "cyrillic name is not upper-cased", "Field1 = \xF4\xe0\xec,CHAR,3,0,0",
            { { "\xF4\xE0\xEC", fkText, 0, 3 } } },
        { "quoted name", "Field1 = \"a b\",CHAR,3,0,0", { { "A B", fkText, 0, 3 } } },
        { "negative width", "Field1 = X,CHAR,-5,0,9", { { "X", fkText, 9, 4 } } },
        { "huge numbers saturate", "Field1 = X,CHAR,99999999999,0,99999999999",
            { { "X", fkText, INT_MAX, INT_MAX } } },
        { "comment", "; Field1 = X,CHAR,5,0,0", {} },
    };
    // Each case loads its single line as a whole schema, so the expected list holds at most one
    // field.
    for (const Case& c : cases)
        EXPECT_EQ(fieldsOf(load(c.line)), c.fields) << c.name;
}

TEST_F(SchemaTest, FileTypeAndCharset)
{
    // Unlike the field keyword, FILETYPE and CHARSET must make up the whole first word, and their
    // value is the second token whatever stands between. Without these lines a list is fixed and
    // not Cyrillic, and a later line overrides an earlier one.
    const struct Case {
        const char* name;
        std::string content;
        bool fixed, cyrillic;
    } cases[] = {
        { "lower case values", "filetype = fixed\ncharset = cyrr\n", true, true },
        { "ascii", "CHARSET = ascii\n", true, false },
        { "no lines", "Field1 = X,CHAR,1,0,0\n", true, false },
        { "delimited", "FILETYPE = DELIMITED\n", false, false },
        { "value is the second token whatever the first", "CHARSET : CYRR\n", true, true },
        { "keyword must be the whole word", "CHARSETS = CYRR\n", true, false },
        { "last line wins", "CHARSET = CYRR\nCHARSET = ASCII\n", true, false },
    };
    for (const Case& c : cases) {
        const TFieldList list = load(c.content);
        EXPECT_EQ(list.Fixed, c.fixed) << c.name;
        EXPECT_EQ(list.Cyrillic, c.cyrillic) << c.name;
    }
}

TEST_F(SchemaTest, LineEnds)
{
    // CR, LF and CR LF must all give the same two fields; empty lines are skipped, and a Ctrl-Z
    // byte is just a line that holds no field.
    const Fields two { { "A", fkText, 0, 1 }, { "B", fkText, 1, 2 } };
    const struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        { "crlf", "Field1 = A,CHAR,1,0,0\r\nField2 = B,CHAR,1,0,1\r\n" },
        { "lf", "Field1 = A,CHAR,1,0,0\nField2 = B,CHAR,1,0,1\n" },
        { "cr", "Field1 = A,CHAR,1,0,0\rField2 = B,CHAR,1,0,1\r" },
        { "mixed, empty lines, no final end", "\r\n\nField1 = A,CHAR,1,0,0\r\r\nField2 = B,CHAR,1,0,1" },
        { "ctrl-z is no end", "Field1 = A,CHAR,1,0,0\n\x1A\nField2 = B,CHAR,1,0,1\n" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldsOf(load(c.content)), two) << c.name;
}

TEST_F(SchemaTest, ReadWithoutRecoding)
{
    // A code page 866 byte in a name stays as it is.
    EXPECT_EQ(fieldsOf(load("Field1 = \x82,CHAR,1,0,0\n")), (Fields { { "\x82", fkText, 0, 1 } }));
}

TEST_F(SchemaTest, AtMost126Fields)
{
    // 130 field lines are written, but only the first MaxFieldCount are kept, in file order; the
    // later lines are dropped rather than overwriting earlier ones.
    std::string content = "[BIG]\n";
    for (int i = 1; i <= 130; ++i)
        content += "Field" + std::to_string(i) + " = F" + std::to_string(i) + ",CHAR,1,0," + std::to_string(i)
            + "\n";
    const TFieldList list = load(content);
    ASSERT_EQ(list.Count, MaxFieldCount);
    EXPECT_EQ(list.Items[0].name(), "F1");
    EXPECT_EQ(list.Items[125].name(), "F126");
    EXPECT_EQ(FindField(list, "F127"), -1);
    EXPECT_EQ(list.Items[126].name(), ""); // the spare items stay cleared
}

TEST_F(SchemaTest, ThousandsOfLines)
{
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += "; comment line " + std::to_string(i) + " with, commas and \"quotes\r\n";
    content += std::string(5000, 'x') + "\r\n"; // longer than the line buffer
    content += "Field1 = LAST,DATE,10,0,100\r\n";
    // 5000 comment lines with commas and an unmatched quote, plus a 5000-byte line, must not
    // disturb parsing of the field that follows them.
    EXPECT_EQ(fieldsOf(load(content)), (Fields { { "LAST", fkDate, 100, 110 } }));
}

TEST_F(SchemaTest, LongNamesAreCutTo31)
{
    const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD";
    const TFieldList list = load("Field1 = " + name40 + ",CHAR,3,0,0\n");
    ASSERT_EQ(list.Count, 1);
    // A stored name keeps only its first 31 bytes.
    EXPECT_EQ(list.Items[0].name(), name40.substr(0, 31));
    // The full 40-byte name finds the item while a 30-byte prefix does not, so FindField compares
    // on the first 31 bytes of the name it is given.
    EXPECT_EQ(FindField(list, name40), 0);
    EXPECT_EQ(FindField(list, name40.substr(0, 30)), -1);
}

TEST_F(SchemaTest, MissingFileRaisesIoErrorAndLeavesTheListEmpty)
{
    // Both a missing file and a path that names a directory must fail.
    for (const std::string& path : { dir.file("NONE.SCH"), dir.path().string() }) {
        // The list starts out holding three fields, so the test can see that the failing load
        // empties it.
        TFieldList list = load(SampleSchema);
        ASSERT_EQ(list.Count, 3);
        try {
            LoadSchema(path, list);
            ADD_FAILURE() << "no error for " << path;
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // After the failure the list is as ClearFields leaves it: empty, fixed and not Cyrillic.
        EXPECT_EQ(list.Count, 0);
        EXPECT_TRUE(list.Fixed);
        EXPECT_FALSE(list.Cyrillic);
    }
}

TEST_F(SchemaTest, ShippedSchemasDefineTheNumberField)
{
    int seen = 0;
    // Every .SCH file in the samples directory must load and define STRNUM; the check on seen
    // keeps an empty or wrong directory from passing.
    for (const auto& entry : std::filesystem::directory_iterator(test::SourceFile("samples"))) {
        if (entry.path().extension() != ".SCH")
            continue;
        ++seen;
        TFieldList list;
        LoadSchema(entry.path().string(), list);
        EXPECT_GE(FindField(list, "STRNUM"), 0) << entry.path();
    }
    EXPECT_GT(seen, 0);
}

TEST(FieldList, InsertAndFind)
{
    TFieldList list;
    ClearFields(list);
    AddField(list, "B", fkText, 0, 1);
    TFieldItem item {};
    item.setName("A");
    InsertField(list, item, -5); // before the start counts as 0
    item.setName("D");
    InsertField(list, item, 99); // past the end counts as Count
    item.setName("C");
    InsertField(list, item, 2);
    AppendField(list, item); // names need not be unique
    // InsertField and AppendField store the item as given, so kind 0 and bounds 0..0 come from the
    // zero-initialised item; only AddField sets them.
    EXPECT_EQ(fieldsOf(list),
        (Fields {
            { "A", 0, 0, 0 }, { "B", fkText, 0, 1 }, { "C", 0, 0, 0 }, { "D", 0, 0, 0 }, { "C", 0, 0, 0 } }));
    // FindField returns the first match, index 2 rather than 4, and compares exactly, so different
    // case, a trailing blank and the empty name all fail to match.
    EXPECT_EQ(FindField(list, "C"), 2);
    EXPECT_EQ(FindField(list, "c"), -1);
    EXPECT_EQ(FindField(list, "C "), -1);
    EXPECT_EQ(FindField(list, ""), -1);

    // Once the list is full, InsertField leaves it unchanged: FULL is not added and no item is
    // pushed out.
    while (list.Count < MaxFieldCount)
        AppendField(list, item);
    item.setName("FULL");
    InsertField(list, item, 0);
    EXPECT_EQ(list.Count, MaxFieldCount);
    EXPECT_EQ(list.Items[0].name(), "A");
    EXPECT_EQ(FindField(list, "FULL"), -1);

    // ClearFields also resets Fixed to true and blanks the item names.
    ClearFields(list);
    EXPECT_EQ(list.Count, 0);
    EXPECT_TRUE(list.Fixed);
    EXPECT_EQ(list.Items[0].name(), "");
}

TEST(FieldList, FindDoesNotMatchLowerCase)
{
    TFieldList list;
    AddField(list, "STRNUM", fkText, 0, 14);
    // Lookup does not fold case, so the lower-case name is not found.
    EXPECT_EQ(FindField(list, "strnum"), -1);
    EXPECT_EQ(FindField(list, "STRNUM"), 0);
}

TEST(FieldValueTest, CutsByPosition)
{
    // From the cases: FieldValue takes bytes start..stop clipped to the line, keeps leading
    // blanks, and trims trailing blanks and control bytes. A field that is empty, reversed or
    // wholly past the line gives an empty value, and a start before the line is clipped to 0.
    const struct Case {
        const char* name;
        std::string line;
        int start, stop;
        std::string result;
    } cases[] = {
        { "line shorter than the field", "ABCDEFGHIJKLMNOPQ   ", 14, 54, "OPQ" },
        { "leading blanks stay", "abc  de  x", 3, 9, "  de" },
        { "control bytes trimmed", std::string("ab \t\x01\0", 6), 0, 6, "ab" },
        // Padding is dropped eight bytes at a time: where a word holds a character, it stays.
        { "long padding", "Ivanov" + std::string(27, ' '), 0, 40, "Ivanov" },
        { "a high byte in the last word", "abc" + std::string(10, ' ') + "\xA0" + std::string(7, ' '), 0, 40,
            "abc" + std::string(10, ' ') + "\xA0" },
        { "a high byte before eight blanks", "ab\xE0" + std::string(16, ' '), 0, 40, "ab\xE0" },
        { "an exclamation mark among blanks", std::string(9, ' ') + "!" + std::string(9, '\t'), 0, 40,
            std::string(9, ' ') + "!" },
        { "wholly past the line", "abc", 5, 10, "" },
        { "empty field", "abc", 1, 1, "" },
        { "reversed field", "abcdef", 5, 2, "" },
        { "starts before the line", "ABCDEF", -3, 2, "AB" },
        { "at the 32-bit limits", "abc", INT_MAX, INT_MAX, "" },
        { "widest", "abc", INT_MIN, INT_MAX, "" },
    };
    // One scanner is reused, with SetLineBuf replacing its line for each case.
    LineScanner line;
    for (const Case& c : cases) {
        line.SetLineBuf(c.line);
        TFieldList list;
        AddField(list, "F", fkText, c.start, 0);
        // Stop is assigned directly, so a reversed value or one at the int limits can be set.
        list.Items[0].Stop = c.stop;
        EXPECT_EQ(FieldValue(line, list, 0).bytes(), c.result) << c.name;
    }
}

TEST(FieldValueTest, HighBytesAreNotTrimmed)
{
    LineScanner line;
    // The bytes 0xA0 and 0xFF count as characters, so only the trailing blank is trimmed.
    line.SetLineBuf("ab\xA0\xFF ");
    TFieldList list;
    AddField(list, "F", fkText, 0, 10);
    EXPECT_EQ(FieldValue(line, list, 0).bytes(), "ab\xA0\xFF");
}

TEST(YmdToDmy, Texts)
{
    // YmdToDmy reads fixed positions whatever the separators: the day from positions 8–9, the
    // month from 5–6 and the year from 0–3, joined with points. For example, " 1950-03-15" gives
    // day "-1", month "-0" and year " 195". A blank text, a leading control byte or a blank day
    // gives an empty result.
    const struct Case {
        const char* name;
        std::string src, dst;
    } cases[] = {
        { "iso", "1985-03-07", "07.03.1985" },
        { "points", "1985.03.07", "07.03.1985" },
        { "slashes", "1985/03/07", "07.03.1985" },
        { "more than ten characters", "1985-03-07T10:00", "07.03.1985" },
        { "empty", "", "" },
        { "single blank", " ", "" },
        { "ten blanks", "          ", "" },
        { "control character first",
            "\x01"
            "985-03-07",
            "" },
        { "no separators", "19850307", ".30.1985" },
        { "year and month only", "1985-03", ".03.1985" },
        { "blank day", "1985-03-  ", "" },
        { "one character", "1", "..1" },
        { "shifted right by a leading blank", " 1950-03-15", "-1.-0. 195" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(YmdToDmy(c.src), c.dst) << c.name;
}

} // namespace
} // namespace venqor
