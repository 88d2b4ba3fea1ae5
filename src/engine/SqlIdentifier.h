#pragma once

#include <string>
#include <string_view>

namespace venqor {

// A name as an SQL identifier exactly as spelled, for the SQL text of SQLite and
// PostgreSQL alike: in double quotes, each double quote inside doubled.
inline std::string QuoteIdentifier(std::string_view name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

} // namespace venqor
