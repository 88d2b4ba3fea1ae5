#include "app/MainState.h"

#include "app/PostCodes.h"
#include "base/Cp1251Literal.h"

#include <string>

namespace venqor {

TMainState DefaultMainState(const ProgramPlaces& places)
{
    TMainState s;
    s.format = "ЕДВ-4"_w.bytes();
    s.schema = "EDV4";
    s.tableName = "edv.dbf";
    s.copyCondition = "Только"_w.bytes();
    s.copyMatchKind = "начинаюшиеся с"_w.bytes();
    s.recordType = "О"_w.bytes();
    s.formatLabel = "Формат"_w.bytes();
    s.recordCountLabel = "000";
    ClearFields(s.Fields);
    s.ProgramDir = places.ProgramDir;
    s.SchemaDirs = places.SchemaDirs;
    s.PostCodeFrom = std::to_string(DefaultPostCodes.first);
    s.PostCodeTo = std::to_string(DefaultPostCodes.last);
    return s;
}

} // namespace venqor
