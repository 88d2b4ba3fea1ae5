/*
 * Turns the recorded report's plain lines from Windows-1251 into UTF-8 for readable test
 * comparisons.
 */
#include "support/ScriptedHost.h"

#include "base/CodePage.h"

namespace venqor::test {

std::vector<std::string> ScriptedHost::reportLines() const
{
    std::vector<std::string> lines;
    for (const Cp1251String& line : report.PlainLines())
        lines.push_back(Cp1251ToUtf8(line));
    return lines;
}

} // namespace venqor::test
