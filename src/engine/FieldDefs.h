#pragma once

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "engine/TableEngine.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace venqor {

// Refuses the definitions of a new table that no engine makes: no field at all, two fields
// of one name (Latin case ignored, as field names are matched), or a primary key
// `primaryKey` (none when empty) that is none of the fields. The TableError begins with
// `table`, the table as the engine's messages name it.
inline void CheckFieldDefs(
    const std::vector<FieldDef>& fields, std::string_view primaryKey, const std::string& table)
{
    if (fields.empty())
        throw TableError(table + ": у таблицы должно быть хотя бы одно поле");
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (SameName(fields[j].name, fields[i].name))
                throw TableError(
                    table + ": поле \"" + Cp1251ToUtf8(Cp1251View(fields[i].name)) + "\" задано дважды");
    if (!primaryKey.empty()
        && std::none_of(fields.begin(), fields.end(),
            [primaryKey](const FieldDef& field) { return SameName(field.name, primaryKey); }))
        throw TableError(
            table + ": первичного ключа \"" + Cp1251ToUtf8(Cp1251View(primaryKey)) + "\" нет среди полей");
}

// The fields of an index field list such as "FAM;NAM;OTCH;BIRTH" (Table::setIndexFields):
// none for "", else one more than there are semicolons, empty ones kept.
inline std::vector<std::string> SplitFieldList(std::string_view list)
{
    std::vector<std::string> fields;
    if (list.empty())
        return fields;
    for (;;) {
        const std::size_t semicolon = list.find(';');
        fields.emplace_back(list.substr(0, semicolon));
        if (semicolon == std::string_view::npos)
            return fields;
        list.remove_prefix(semicolon + 1);
    }
}

} // namespace venqor
