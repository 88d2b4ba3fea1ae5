// CSV fields as every CSV file of Venqor writes them: RFC 4180 quoting, and no text that a
// spreadsheet would run as a formula.

#include "base/CsvField.h"

#include <gtest/gtest.h>

namespace venqor {
namespace {

TEST(CsvField, QuotingAndTheFormulaGuard)
{
    struct Case {
        const char* edge;
        const char* value;
        const char* text;   // as a text cell
        const char* number; // as a number or date cell
    } cases[] = {
        { "plain", "Иванов", "Иванов", "Иванов" },
        { "empty", "", "", "" },
        { "comma, quotes", "ООО \"Ромашка\", 1", "\"ООО \"\"Ромашка\"\", 1\"", "\"ООО \"\"Ромашка\"\", 1\"" },
        { "line break", "a\nb", "\"a\nb\"", "\"a\nb\"" },
        { "formula", "=1+2", "'=1+2", "=1+2" },
        { "formula with quotes", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\"",
            "\"=HYPERLINK(\"\"http://x\"\")\"" },
        { "plus", "+7 900", "'+7 900", "+7 900" },
        { "minus: a negative number stays in a number cell", "-5", "'-5", "-5" },
        { "at", "@SUM(A1)", "'@SUM(A1)", "@SUM(A1)" },
        { "tab", "\tx", "'\tx", "\tx" },
        { "carriage return", "\rx", "\"'\rx\"", "\"\rx\"" },
        { "a sign later on", "a=b-c", "a=b-c", "a=b-c" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        std::string text;
        AppendCsvText(text, c.value);
        EXPECT_EQ(text, c.text);
        std::string number;
        AppendCsvField(number, c.value);
        EXPECT_EQ(number, c.number);
    }
}

} // namespace
} // namespace venqor
