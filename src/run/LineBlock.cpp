#include "run/LineBlock.h"

#include "base/Errors.h"

#include "scan/ScanCSV.h"
#include "scan/TextFile.h"

#include <cstring>

namespace venqor {

void LineBlock::Read(
    LineScanner& scan, InTextFile& file, std::size_t count, char recordType, const RecordKey& keyOf)
{
    bytes_.clear();
    raw_.clear();
    lines_.clear();
    keys_.clear();
    failure_ = nullptr;
    try {
        for (;;) {
            // Counted before the end is looked for: that look drops a Ctrl-Z at the line's start.
            const std::int64_t passedOver = file.CtrlZPassedOver();
            if (lines_.size() >= count || file.Eof())
                break;
            Line& line = lines_.emplace_back();
            try {
                scan.ReadLineBuf(file);
                line.ctrlZPassedOver = file.CtrlZPassedOver() != passedOver;
            } catch (const Interrupted&) {
                lines_.pop_back(); // a stop ends the block, it is no failure of a line
                throw;
            } catch (const IoError&) {
                lines_.pop_back(); // nor does a file that cannot be read on: every next line
                throw;             // would fail the same way
            } catch (...) {
                line.failure = std::current_exception();
                continue;
            }
            line.start = bytes_.size();
            line.length = scan.LineLen;
            bytes_.append(scan.LineBuf, static_cast<std::size_t>(scan.LineLen) + 1);
            if (scan.Options.KeepRawLine) {
                line.rawStart = raw_.size();
                line.rawLength = scan.RawLine.size();
                raw_ += scan.RawLine;
            }
            if (keyOf && scan.LineBuf[0] == recordType) {
                try {
                    if (keyOf(keys_.emplace_back()))
                        line.key = static_cast<std::ptrdiff_t>(keys_.size() - 1);
                    else
                        keys_.pop_back();
                } catch (...) {
                    keys_.pop_back();
                }
            }
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
}

void LineBlock::Restore(const Line& line, LineScanner& scan) const
{
    std::memcpy(scan.LineBuf, bytes_.data() + line.start, static_cast<std::size_t>(line.length) + 1);
    scan.LineLen = line.length;
    if (scan.Options.KeepRawLine)
        scan.RawLine.assign(raw_, line.rawStart, line.rawLength);
}

} // namespace venqor
