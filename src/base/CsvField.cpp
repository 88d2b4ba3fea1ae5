/*
 * Appends values to a CSV line, quoting only when needed; AppendCsvText first guards formula-like
 * text with a leading apostrophe.
 */
#include "base/CsvField.h"

namespace venqor {

void AppendCsvField(std::string& line, std::string_view value)
{
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += value;
        return;
    }
    line += '"';
    for (const char c : value) {
        // A quote inside the value is doubled, so a"b becomes "a""b" once enclosed.
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

void AppendCsvText(std::string& line, std::string_view text)
{
    static constexpr std::string_view FormulaStarts = "=+-@\t\r";
    if (text.empty() || FormulaStarts.find(text.front()) == std::string_view::npos) {
        AppendCsvField(line, text);
        return;
    }
    std::string guarded = "'";
    guarded += text;
    AppendCsvField(line, guarded);
}

} // namespace venqor
