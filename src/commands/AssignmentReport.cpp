/*
 * Writes the number assignment's report lines into the shared document, numbering each with the
 * run's current LinesRead; error lines also raise the run's ErrorCount.
 */
#include "commands/AssignmentReport.h"

#include "report/ReportDocument.h"
#include "run/RunReport.h"

namespace venqor {

void AssignmentReport::AddErrorLine(const FindingFacts& facts, Cp1251View text)
{
    // The counter starts at 0 for a run, so only the first error brings the header.
    if (++counters_.ErrorCount == 1) {
        document_.SetBold(true);
        document_.AppendLine(RunReport::ColumnHeader());
        document_.SetBold(false);
    }
    // The colour goes back to WindowText after the line, so later lines are not red.
    document_.SetColor(ReportColor::Red);
    document_.AppendLine(NumberedLine(document_, counters_.LinesRead, facts, text));
    document_.SetColor(ReportColor::WindowText);
}

void AssignmentReport::AddNoteLine(const FindingFacts& facts, Cp1251View text)
{
    document_.AppendLine(NumberedLine(document_, counters_.LinesRead, facts, text));
}

} // namespace venqor
