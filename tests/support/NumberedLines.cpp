/*
 * Checks a command's findings against its report. NumberedLines parses the report's numbered
 * lines, PublishedFindingKinds reads the finding codes from README.md, and
 * ExpectFindingsAreTheNumberedLines pairs the host's findings with those lines in order.
 */
#include "support/NumberedLines.h"

#include "base/CodePage.h"
#include "support/CommandRun.h"
#include "support/Samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace venqor::test {

std::vector<std::pair<std::int64_t, std::string>> NumberedLines(const std::vector<std::string>& report)
{
    std::vector<std::pair<std::int64_t, std::string>> numbered;
    for (const std::string& line : report) {
        // A line that is empty or holds only blanks has no number.
        const std::size_t digits = line.find_first_not_of(' ');
        if (digits == std::string::npos)
            continue;
        const std::size_t end = line.find_first_not_of("0123456789", digits);
        // The digits must be followed by a blank and end at column 5 or later: "   12 x" (digits
        // at 3 and 4) gives 12 and "x", while "12 x" ends at 2 and is skipped, as is a line of
        // digits alone.
        if (end == digits || end == std::string::npos || end < 5 || line[end] != ' ')
            continue;
        // The message is everything after the single blank, with any further blanks kept.
        numbered.emplace_back(std::stoll(line.substr(digits, end - digits)), line.substr(end + 1));
    }
    return numbered;
}

std::vector<std::string> PublishedFindingKinds()
{
    // The rows "| `code` | ..." of the table that follows "The codes of `kind`".
    std::istringstream readme(readFile(SourceFile("README.md")));
    std::vector<std::string> kinds;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("The codes of `kind`")) {
            inTable = true;
        } else if (inTable && line.starts_with("| `")) {
            // The code is the text from column 3 up to the next backtick: "| `abc` | ..." gives
            // abc.
            kinds.push_back(line.substr(3, line.find('`', 3) - 3));
        } else if (inTable && !kinds.empty() && !line.starts_with('|')) {
            break;
        }
    }
    EXPECT_FALSE(kinds.empty()) << "README.md lists no finding kinds";
    return kinds;
}

void ExpectFindingsAreTheNumberedLines(const CommandRun& run)
{
    const auto numbered = NumberedLines(run.host.reportLines());
    const std::vector<Finding>& findings = run.host.report.findings();
    const std::vector<std::string> published = PublishedFindingKinds();
    // ASSERT stops the test here when the counts differ, before the loop could index past the
    // shorter list.
    ASSERT_EQ(findings.size(), numbered.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].line, numbered[i].first) << i;
        // A finding keeps its message in Windows-1251 while the report lines are UTF-8, hence the
        // conversion.
        EXPECT_EQ(Cp1251ToUtf8(findings[i].message), numbered[i].second) << i;
        EXPECT_NE(std::find(published.begin(), published.end(), findings[i].kind), published.end())
            << i << ": the kind " << findings[i].kind << " is not one README.md publishes";
    }
    EXPECT_EQ(run.host.report.dataFile(), run.state.dataFile);
}

} // namespace venqor::test
