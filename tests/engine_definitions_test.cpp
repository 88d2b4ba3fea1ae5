// What every engine that makes tables does alike with a table's definitions: one check of
// the field definitions, with one message per fault naming the table, for create() and for
// a load; and one reading of an index field list. Runs under scripts/with-postgres, which
// exports VENQOR_PG_URI; without it the PostgreSQL cases fail.

#include "base/CodePage.h"
#include "base/Errors.h"
#include "engine/TableEngine.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace venqor {
namespace {

using test::TempDir;

enum class Place { Directory, SqliteFile, Postgres };
enum class Way { Create, Load };

struct Target {
    const char* what;
    Place place;
    const char* table;
    Way way;
    bool takesPrimaryKey;
};

const Target targets[] = {
    { "SQLite file of a directory, create", Place::Directory, "T", Way::Create, true },
    { "SQLite file of a directory, load", Place::Directory, "T", Way::Load, true },
    { "one SQLite file, create", Place::SqliteFile, "T", Way::Create, true },
    { "one SQLite file, load", Place::SqliteFile, "T", Way::Load, true },
    { "dBASE file, create", Place::Directory, "T.dbf", Way::Create, false },
    { "dBASE file, load", Place::Directory, "T.dbf", Way::Load, false },
    { "CSV file, load", Place::Directory, "T.csv", Way::Load, false },
    { "PostgreSQL, create", Place::Postgres, "t", Way::Create, true },
    { "PostgreSQL, load", Place::Postgres, "t", Way::Load, true },
};

struct Fault {
    const char* what;
    std::vector<FieldDef> fields; // names in Windows-1251
    const char* primaryKey;
    const char* message; // UTF-8, after the table
};

const Fault faults[] = {
    { "no field", {}, "", ": у таблицы должно быть хотя бы одно поле" },
    { "a name twice in another Latin case",
        { { "NUM", FieldType::Integer, 0 }, { "FAM", FieldType::Text, 10 }, { "num", FieldType::Text, 5 } },
        "", ": поле \"num\" задано дважды" },
    { "a Cyrillic name twice",
        { { "\xD4\xC0\xCC", FieldType::Text, 10 }, { "\xD4\xC0\xCC", FieldType::Text, 10 } }, "",
        ": поле \"ФАМ\" задано дважды" },
    { "a primary key that is none of the fields",
        { { "NUM", FieldType::Integer, 0 }, { "FAM", FieldType::Text, 10 } }, "KEY",
        ": первичного ключа \"KEY\" нет среди полей" },
};

std::string serverUri()
{
    const char* uri = std::getenv("VENQOR_PG_URI");
    return uri ? uri : "";
}

class EngineDefinitions : public testing::Test {
protected:
    std::unique_ptr<Database> open(Place place)
    {
        switch (place) {
        case Place::Directory:
            return OpenDatabase(dir.path().string());
        case Place::SqliteFile:
            return OpenDatabase("sqlite:" + dir.write("one.db", ""));
        case Place::Postgres:
            break;
        }
        EXPECT_FALSE(serverUri().empty()) << "VENQOR_PG_URI is not set: run under scripts/with-postgres";
        auto db = OpenDatabase(serverUri());
        db->execute("DROP SCHEMA public CASCADE; CREATE SCHEMA public");
        return db;
    }

    TempDir dir;
};

TEST_F(EngineDefinitions, EachFaultHasOneMessageInEveryEngine)
{
    for (const Target& target : targets) {
        for (const Fault& fault : faults) {
            if (*fault.primaryKey && !target.takesPrimaryKey)
                continue; // refused as having no indexes, before the definitions are looked at
            SCOPED_TRACE(std::string(target.what) + ": " + fault.what);
            const auto db = open(target.place);
            const auto table = target.way == Way::Create ? db->table(target.table) : nullptr;
            if (table)
                table->create({ { "KEEP", FieldType::Text, 5 } }, "");
            std::string message;
            try {
                if (table)
                    table->create(fault.fields, fault.primaryKey);
                else
                    db->load(target.table, fault.fields, fault.primaryKey, {});
            } catch (const TableError& error) {
                message = error.what();
            }
            EXPECT_TRUE(message.ends_with(fault.message)) << message;
            EXPECT_NE(message.find(target.table), std::string::npos) << "the table is not named: " << message;
            if (table) {
                table->open(); // a refused create leaves the earlier table as it was
                EXPECT_NO_THROW(table->fieldIndex("KEEP"));
                table->close();
            }
        }
    }
}

// A message names a field as the user reads it: the Windows-1251 name comes out UTF-8 like
// the rest of the message, whichever engine refuses the value or the name.
TEST_F(EngineDefinitions, MessagesNameACyrillicFieldInUtf8)
{
    const std::vector<FieldDef> fields = { { "\xD7\xC8\xD1\xCB\xCE", FieldType::Integer, 0 }, // ЧИСЛО
        { "\xC4\xC0\xD2\xC0", FieldType::Date, 0 } };                                         // ДАТА
    const auto messageOf = [](const auto& action) {
        try {
            action();
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string("no failure");
    };
    for (const Target& target : targets) {
        if (target.place == Place::Postgres)
            continue; // its names are Latin letters, digits and _ only
        SCOPED_TRACE(target.what);
        const auto db = open(target.place);
        std::string notANumber, numberAsDate, noField = "НЕТ";
        if (target.way == Way::Create) {
            const auto table = db->table(target.table);
            table->create(fields, "");
            table->open();
            noField = messageOf([&] { table->fieldIndex("\xCD\xC5\xD2"); });
            table->insert();
            notANumber = messageOf([&] { table->setField(0, "abc"); });
            numberAsDate = messageOf([&] { table->setField(1, std::int64_t { 5 }); });
            table->cancel();
        } else {
            const auto loader = db->load(target.table, fields, "", {});
            loader->insert();
            notANumber = messageOf([&] { loader->setField(0, "abc"); });
            numberAsDate = messageOf([&] { loader->setField(1, std::int64_t { 5 }); });
        }
        EXPECT_NE(notANumber.find("ЧИСЛО"), std::string::npos) << notANumber;
        EXPECT_NE(numberAsDate.find("ДАТА"), std::string::npos) << numberAsDate;
        EXPECT_NE(noField.find("НЕТ"), std::string::npos) << noField;
    }
}

// Every semicolon of a list separates two fields: a trailing one names an empty field, which
// no index has.
TEST_F(EngineDefinitions, AnIndexFieldListEndingInASemicolonFindsNoIndex)
{
    for (const Place place : { Place::Directory, Place::Postgres }) {
        SCOPED_TRACE(place == Place::Directory ? "SQLite" : "PostgreSQL");
        const auto db = open(place);
        const auto table = db->table("t");
        table->create({ { "NUM", FieldType::Integer, 0 }, { "FAM", FieldType::Text, 10 } }, "NUM");
        table->open();
        EXPECT_NO_THROW(table->setIndexFields("NUM"));
        EXPECT_THROW(table->setIndexFields("NUM;"), TableError);
    }
}

} // namespace
} // namespace venqor
