/*
 * Keeps the people of a run in memory and writes them to the ANKT table of a directory in one
 * write transaction, creating the table with its layout when it is missing. The constructor opens
 * the table and caches the indexes of the six fields that Commit fills; Add only stores copies of
 * the texts. Commit skips numbers the table already holds, counts rows the table refuses, and then
 * commits, closes the table and empties the kept list.
 */
#include "register/NotFoundTable.h"

#include "engine/TableEngine.h"

#include <iterator>

namespace venqor {

NotFoundTable::NotFoundTable(const std::filesystem::path& dir)
    : database_(OpenDatabase(dir.string()))
    , table_(database_->table("ANKT"))
{
    // Made in one statement when missing, never replaced: runs that start at once with no
    // ANKT.DB yet make it once and keep each other's rows.
    try {
        table_->createIfMissing({ { "NUM", FieldType::Integer, 0 }, { "FAM", FieldType::Text, 25 },
                                    { "NAM", FieldType::Text, 20 }, { "OTCH", FieldType::Text, 20 },
                                    { "BIRTH", FieldType::Date, 0 }, { "COND", FieldType::Text, 1 },
                                    { "SEX", FieldType::Text, 1 }, { "DATMOD", FieldType::Date, 0 } },
            "NUM");
    } catch (const std::exception&) {
        // Opening below says that the table cannot be used.
    }
    table_->open();
    // An empty index selection is the one Register also uses for lookups by number, so findKey in
    // Commit searches by NUM.
    table_->setIndexFields("");
    // The order here is the order of the setField calls in Commit: fields_[0] is NUM and
    // fields_[5] is SEX; COND and DATMOD are never set.
    static constexpr std::string_view filled[] = { "NUM", "FAM", "NAM", "OTCH", "BIRTH", "SEX" };
    for (std::size_t i = 0; i < std::size(filled); ++i)
        fields_[i] = table_->fieldIndex(filled[i]);
}

NotFoundTable::~NotFoundTable() = default;

void NotFoundTable::Add(
    std::int32_t num, Cp1251View fam, Cp1251View nam, Cp1251View otch, Cp1251View birth, Cp1251View sex)
{
    people_.push_back({ num, std::string(fam.bytes()), std::string(nam.bytes()), std::string(otch.bytes()),
        std::string(birth.bytes()), std::string(sex.bytes()) });
}

NotFoundTable::Outcome NotFoundTable::Commit()
{
    Outcome outcome;
    database_->beginWrite();
    for (const Person& p : people_) {
        // A number already in the table is counted and left out; its stored row is not
        // overwritten.
        if (table_->findKey(static_cast<std::int64_t>(p.num))) {
            ++outcome.alreadyThere;
            continue;
        }
        try {
            table_->insert();
            table_->setField(fields_[0], static_cast<std::int64_t>(p.num));
            table_->setField(fields_[1], std::string_view(p.fam));
            table_->setField(fields_[2], std::string_view(p.nam));
            table_->setField(fields_[3], std::string_view(p.otch));
            table_->setField(fields_[4], std::string_view(p.birth));
            table_->setField(fields_[5], std::string_view(p.sex));
            table_->post();
            ++outcome.stored;
        } catch (const std::exception& e) {
            // Cancelling drops the half-filled row so the next insert starts clean. Only the first
            // refusal's message is kept: three refusals give refused 3 and the text of the first.
            table_->cancel();
            if (outcome.refused++ == 0)
                outcome.firstRefusal = std::to_string(p.num) + ": " + e.what();
        }
    }
    // An exception from beginWrite, findKey or commit is not caught here, so it skips the clear
    // below and the people stay kept.
    database_->commit();
    table_->close();
    people_.clear();
    return outcome;
}

} // namespace venqor
