/*
 * Sets up and drives one command run in a temporary program directory. The constructor writes
 * TEST.SCH and points the state at it; run writes DATA.TXT and calls the command with the scripted
 * host; the accessors then read the host's report and the directory.
 */
#include "support/CommandRun.h"

#include "base/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace venqor::test {

CommandRun::CommandRun(std::string_view schema)
{
    dir.write("TEST.SCH", schema);
    state = DefaultMainState(dir.path());
    state.schema = Cp1251View("TEST");
    state.registerLocation = registerDir();
    state.dataFile = dir.path() / "DATA.TXT";
    host.saveFile = dir.path() / "OUT.TXT";
}

std::vector<std::string> CommandRun::run(CommandFunction command, const std::string& data)
{
    // DATA.TXT is written again on each run, so one CommandRun can run commands over different
    // data.
    state.dataFile = dir.write("DATA.TXT", data);
    result = command(state, host);
    return host.reportLines();
}

std::vector<std::string> CommandRun::findings() const
{
    const std::vector<std::string> report = host.reportLines();
    // The start and end lines carry the scripted host's fixed clock, so they can be matched
    // exactly.
    const auto begin = std::find(report.begin(), report.end(), " Начало  10.20.30 45");
    const auto end = std::find(report.begin(), report.end(), " Конец   10.20.30 45");
    EXPECT_NE(begin, report.end());
    EXPECT_NE(end, report.end());
    if (begin == report.end() || end == report.end())
        return report;
    // Only the lines strictly between the two markers are returned.
    return { begin + 1, end };
}

std::string CommandRun::lastSummary() const
{
    return Cp1251ToUtf8(host.report.PlainLines().back());
}

std::vector<std::string> CommandRun::files() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // directory_iterator yields names in no set order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace venqor::test
