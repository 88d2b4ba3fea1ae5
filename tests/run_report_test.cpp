// The line numbers of the report writers and the counts of the summary, from the first
// line to beyond what 32 bits hold.

#include "app/MainState.h"
#include "commands/AssignmentReport.h"
#include "report/ReportDocument.h"
#include "run/ProcessingRun.h"
#include "run/RunReport.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace venqor {
namespace {

// One row of the parameterised test: the line count fed to the writers and the exact text expected
// before each numbered line.
struct NumberCase {
    const char* name;
    std::int64_t line;
    const char* number; // as the report writes it
};

// Numbers are right-aligned to five characters as %5 would print them, and wider values widen the
// column without being cut; the last two values exceed the signed and the unsigned 32-bit range.
const NumberCase numberCases[] = {
    { "one_digit_right_aligned", 7, "    7" },
    { "five_digits_fill_the_column", 99999, "99999" },
    { "six_digits_widen_it", 100000, "100000" },
    { "beyond_32_bits", 2147483653, "2147483653" },
    { "beyond_32_unsigned_bits", 5000000000, "5000000000" },
};

class LineNumbers : public testing::TestWithParam<NumberCase> { };

TEST_P(LineNumbers, EveryWriterNumbersItsLineAsPrintfWould)
{
    const NumberCase& c = GetParam();
    ReportDocument document;
    RunCounters counters;
    // LinesRead is the number each writer prints, so all three numbered lines carry it.
    counters.LinesRead = c.line;
    RunReport report(document, counters);
    report.AddNoteLine({ "note-kind" }, Cp1251View("note"));
    report.AddErrorLine({ "error-kind", Cp1251View("123-456-789 64") }, Cp1251View("error"));
    AssignmentReport assignment(document, counters);
    assignment.AddNoteLine({ "assigned-kind" }, Cp1251View("assigned"));
    const std::string number = c.number;
    // The expected output shows an empty line and the column header before the note, the header
    // again before the error, and no header before the assignment line.
    EXPECT_EQ(document.PlainLines(),
        (std::vector<Cp1251String> { Cp1251String(), Cp1251String(RunReport::ColumnHeader()),
            Cp1251String(number + " note"), Cp1251String(RunReport::ColumnHeader()),
            Cp1251String(number + " E: error"), Cp1251String(number + " assigned") }));
    // Each numbered line is a finding: its line, its kind and what follows its number.
    EXPECT_EQ(document.findings(),
        (std::vector<Finding> { { c.line, "note-kind", {}, {}, {}, Cp1251String("note") },
            { c.line, "error-kind", Cp1251String("123-456-789 64"), {}, {}, Cp1251String("E: error") },
            { c.line, "assigned-kind", {}, {}, {}, Cp1251String("assigned") } }));
}

INSTANTIATE_TEST_SUITE_P(Cases, LineNumbers, testing::ValuesIn(numberCases),
    [](const testing::TestParamInfo<NumberCase>& row) { return row.param.name; });

// Counters set beyond 32 bits must come out whole in the summary line the run sends to the host.
TEST(RunCounters, TheSummaryCountsBeyond32Bits)
{
    const test::TempDir dir;
    TMainState state = DefaultMainState(dir.path());
    test::ScriptedHost host;
    ProcessingRun run(state, host);
    RunCounters& counters = run.Counters();
    // 4294967301 exceeds the unsigned 32-bit range, and 2147483648 is one past the signed 32-bit
    // maximum.
    counters.LinesRead = 4294967301;
    counters.HeaderCount = 2147483648;
    counters.RecordCount = 2147483649;
    counters.BenefitCount = 3;
    run.SummaryLine();
    EXPECT_EQ(host.reportLines().back(),
        "Прочитано 4294967301 строк, найдено заголовков: 2147483648, записей: 2147483649, льгот: 3");
}

} // namespace
} // namespace venqor
