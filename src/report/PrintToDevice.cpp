/*
 * Prints report lines to a printer port as pages. Paging counts lines and decides where each page
 * starts. PrintToDevice writes form feeds, headers and lines for the pages in the chosen range,
 * while CountPages runs the same paging without writing, so that PagesOutsideRange can tell when a
 * range would print nothing. The options are read from edit texts by parseEditInteger, which
 * throws ConvertError on anything but a whole integer. The vector and device-name overloads wrap
 * the core overload: they turn a vector into a ReportLineSource or open and commit an OutTextFile
 * around it.
 */
#include "report/PrintToDevice.h"

#include "base/Errors.h"
#include "scan/RecodeTables.h"

#include <charconv>

namespace venqor {

namespace {

constexpr char FormFeed = 12;
constexpr std::size_t HeaderIndent = 30;
constexpr long long HeaderLines = 2; // the page number and an empty line

// The integer value of an edit's text: an optional sign and decimal digits, blanks around
// them allowed.
int parseEditInteger(std::string_view text, std::string_view what)
{
    std::string_view digits = text;
    while (!digits.empty() && digits.front() == ' ')
        digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ')
        digits.remove_suffix(1);
    // std::from_chars accepts a minus sign but not a plus, so a leading plus is stripped here.
    const bool plus = digits.starts_with('+');
    if (plus)
        digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // This rejects an empty text, a sign after the plus ("+-3"), a value outside int (from_chars
    // reports result_out_of_range) and trailing characters: "12a" stops parsing at 'a', so end
    // falls short of the text's end.
    if (digits.empty() || (plus && digits.front() == '-') || error != std::errc()
        || end != digits.data() + digits.size())
        throw ConvertError(std::string(what) + " \"" + std::string(text) + "\" не целое число");
    return value;
}

// The pages of the printer port: NlinesMax lines each, headers included, or none when
// NlinesMax is 0 or less; a line that begins with a form feed ends its page and is not
// printed.
class Paging {
public:
    explicit Paging(long long nlinesMax)
        : nlinesMax_(nlinesMax)
    {
    }

    static bool PageBreakMark(std::string_view line) { return !line.empty() && line.front() == FormFeed; }

    // Takes the next line; true when a new page starts with it.
    bool StartsPage(std::string_view line)
    {
        // Wide counters: a page-break mark sets the count beyond NlinesMax for any NlinesMax.
        lineCount_ = PageBreakMark(line) ? nlinesMax_ + 1 : lineCount_ + 1;
        // With NlinesMax 62, the first page takes lines counted 1..62 because it has no header,
        // and the 63rd line starts page 2. A form-feed line forces the count over the limit, so
        // the mark itself becomes the first line of the new page.
        if (nlinesMax_ <= 0 || lineCount_ <= nlinesMax_)
            return false;
        ++page_;
        // The count restarts at 3, made of the two header lines and the line that opened the page,
        // so a later page takes 59 more lines before the next break.
        lineCount_ = HeaderLines + 1;
        return true;
    }
    long long Page() const { return page_; }

private:
    long long nlinesMax_;
    // Counting starts at page 1, so a report with no breaks, even an empty one, has one page.
    long long page_ = 1;
    long long lineCount_ = 0;
};

void writeHeader(OutTextFile& device, long long page)
{
    // The two line ends finish the page-number line and then make the empty line.
    device.Write(std::string(HeaderIndent, ' '));
    device.Write(std::to_string(page));
    device.WriteLineEnd();
    device.WriteLineEnd();
}

} // namespace

int DevicePrintOptions::ParseNlinesMax(std::string_view text)
{
    return text.empty() ? DefaultNlinesMax : parseEditInteger(text, "строк на странице");
}

void DevicePrintOptions::SetPages(bool all, std::string_view firstText, std::string_view lastText)
{
    // When all is true the texts are not parsed at all. Otherwise both are parsed before either
    // field is assigned, so a failing last-page text leaves firstPage untouched.
    if (!all) {
        const int first = parseEditInteger(firstText, "первая страница");
        const int last = parseEditInteger(lastText, "последняя страница");
        firstPage = first;
        lastPage = last;
    }
    allPages = all;
}

void PrintToDevice(const ReportLineSource& next, OutTextFile& device, const DevicePrintOptions& options)
{
    const auto printed = [&](long long page) {
        // Lines of pages outside the range are still counted, so page numbers match those of a
        // full print.
        return options.allPages || (options.firstPage <= page && page <= options.lastPage);
    };
    Paging paging(options.NlinesMax);
    bool endsWithFormFeed = false;
    for (std::string fullLine; next(fullLine);) {
        const std::string_view line = std::string_view(fullLine).substr(0, MaxPrintedLine);
        if (paging.StartsPage(line)) {
            // The form feed that ends a page is written only when that page was printed, and a
            // header only when the new page is. With range 3..4, pages 1 and 2 write nothing and
            // the output opens with page 3's header.
            if (printed(paging.Page() - 1)) {
                device.Write(FormFeed);
                endsWithFormFeed = true;
            }
            if (printed(paging.Page())) {
                // Lines are printed only on printed pages, and every printed page after the first
                // starts with a header, so the flag stays true only when nothing follows the last
                // form feed.
                endsWithFormFeed = false;
                writeHeader(device, paging.Page());
            }
        }
        if (!Paging::PageBreakMark(line) && printed(paging.Page())) {
            for (const char c : line)
                device.Write(AnsiToOem(c));
            device.WriteLineEnd();
        }
    }
    // This avoids a second form feed right after a page-ending one.
    if (options.formFeed && !endsWithFormFeed)
        device.Write(FormFeed);
}

long long CountPages(const ReportLineSource& next, int NlinesMax)
{
    Paging paging(NlinesMax);
    for (std::string line; next(line);)
        paging.StartsPage(line);
    // After the last line the current page number is the page count; with NlinesMax 0 or less it
    // stays 1.
    return paging.Page();
}

std::optional<long long> PagesOutsideRange(const ReportLineSource& next, const DevicePrintOptions& options)
{
    if (options.allPages)
        return std::nullopt;
    const long long pages = CountPages(next, options.NlinesMax);
    // For a three-page report, the range 5..9 returns 3, and so does a last page of 0.
    if (options.lastPage >= 1 && options.firstPage <= pages)
        return std::nullopt;
    return pages;
}

namespace {

ReportLineSource linesOf(const std::vector<std::string>& lines)
{
    // The source holds a reference to the vector and its own iterator, so the vector must outlive
    // it; each call copies out the next line.
    return [&lines, line = lines.begin()](std::string& text) mutable {
        if (line == lines.end())
            return false;
        text = *line++;
        return true;
    };
}

} // namespace

void PrintToDevice(
    const std::vector<std::string>& lines, OutTextFile& device, const DevicePrintOptions& options)
{
    PrintToDevice(linesOf(lines), device, options);
}

void PrintToDevice(
    const ReportLineSource& next, const std::string& deviceName, const DevicePrintOptions& options)
{
    // An exception from printing skips Commit.
    OutTextFile device(deviceName);
    PrintToDevice(next, device, options);
    device.Commit();
}

void PrintToDevice(
    const std::vector<std::string>& lines, const std::string& deviceName, const DevicePrintOptions& options)
{
    PrintToDevice(linesOf(lines), deviceName, options);
}

} // namespace venqor
