/*
 * Builds the main state as the window is first drawn. It sets fixed control texts for the ЕДВ-4
 * format and clears the field list. It copies in the places passed by the caller and writes the
 * default postal range as decimal text.
 */
#include "app/MainState.h"

#include "app/PostCodes.h"
#include "base/Cp1251Literal.h"

#include <string>

namespace venqor {

TMainState DefaultMainState(const ProgramPlaces& places)
{
    TMainState s;
    s.format = "ЕДВ-4"_w;
    s.schema = "EDV4"_w;
    s.tableName = "edv.dbf";
    s.copyCondition = "Только"_w;
    s.copyMatchKind = "начинаюшиеся с"_w;
    s.recordType = "О"_w;
    s.formatLabel = "Формат"_w;
    s.recordCountLabel = "000"_w;
    ClearFields(s.Fields);
    s.ProgramDir = places.ProgramDir;
    s.SchemaDirs = places.SchemaDirs;
    s.PostCodeFrom = Cp1251Number(DefaultPostCodes.first);
    s.PostCodeTo = Cp1251Number(DefaultPostCodes.last);
    return s;
}

} // namespace venqor
