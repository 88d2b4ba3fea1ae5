/*
 * Turns the program's names and field types into PostgreSQL identifiers and column types, refusing
 * any name that would need quoting to keep its case or characters.
 */
#include "engine/pg/PgNames.h"

#include "base/CodePage.h"
#include "engine/SqlIdentifier.h"

namespace venqor::pg {

std::string Identifier(std::string_view name, const Connection& conn, std::string_view what)
{
    // Empty names, names over 63 bytes (PostgreSQL's identifier limit) and names starting with a
    // digit fail before the character loop runs.
    bool valid = !name.empty() && name.size() <= 63 && !(name.front() >= '0' && name.front() <= '9');
    std::string folded;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        valid = valid && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
        folded += c;
    }
    if (!valid)
        conn.fail(what, "имя не из латинских букв, цифр и _: " + Cp1251ToUtf8(Cp1251View(name)));
    return QuoteIdentifier(folded);
}

std::string SqlType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Text:
        return field.size > 0 ? "varchar(" + std::to_string(field.size) + ")" : "text";
    case FieldType::Integer:
        return "bigint";
    case FieldType::Float:
        return "double precision";
    case FieldType::Date:
        return "date";
    }
    return "text";
}

} // namespace venqor::pg
