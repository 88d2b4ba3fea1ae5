/*
 * Edits a scanner's fixed-width current line in place. RecordLength gives the record length (the
 * Stop of the last field), PadLineBuf blanks a short line out to it, and only then does
 * SetFieldText overwrite a field's columns, because SetFieldText never moves LineLen.
 */
#include "commands/SetFieldText.h"

#include "scan/ScanCSV.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace venqor {

void SetFieldText(LineScanner& line, const TFieldList& fields, int index, std::string_view text)
{
    assert(index >= 0 && index < fields.Count);
    const TFieldItem& item = fields.Items[index];
    // Clamping keeps the write inside the buffer and the width never negative: Start 5 with Stop 3
    // gives width 0, so nothing is written.
    const int start = std::clamp(item.Start, 0, MaxLineLen);
    const int stop = std::clamp(item.Stop, start, MaxLineLen);
    const auto width = static_cast<std::size_t>(stop - start);
    const std::size_t count = std::min(text.size(), width);
    std::memmove(line.LineBuf + start, text.data(), count); // the text may come from the line
    std::memset(line.LineBuf + start + count, ' ', width - count);
}

int RecordLength(const TFieldList& fields)
{
    // An empty schema gives 0, and PadLineBuf then leaves every line as it is.
    return fields.Count > 0 ? fields.Items[fields.Count - 1].Stop : 0;
}

void PadLineBuf(LineScanner& line, int length)
{
    length = std::min(length, MaxLineLen);
    if (line.LineLen >= length)
        return;
    std::memset(line.LineBuf + line.LineLen, ' ', static_cast<std::size_t>(length - line.LineLen));
    line.LineLen = length;
    line.LineBuf[length] = 0;
}

} // namespace venqor
