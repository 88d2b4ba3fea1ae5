#pragma once

#include <string>
#include <string_view>

namespace venqor {

// Appends a value as a CSV field (RFC 4180): in double quotes, with quotes doubled, when it
// holds a comma, a quote or a line break; as it is otherwise. For numbers and dates.
void AppendCsvField(std::string& line, std::string_view value);

// Appends a text as a CSV field. A text beginning with '=', '+', '-', '@', a tab or a
// carriage return, which a spreadsheet would take for a formula and run, gets a leading "'"
// (the spreadsheets' own mark of a text cell).
void AppendCsvText(std::string& line, std::string_view text);

} // namespace venqor
