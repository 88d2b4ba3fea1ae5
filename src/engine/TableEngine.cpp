/*
 * Maps a location to its storage and a table name to its file. OpenDatabase sends PostgreSQL and
 * SQLite-file locations to their engines. Anything else is a directory served by
 * DirectoryDatabase, which routes each table by its name: .dbf to the dBASE engine, .csv to the
 * CSV loader, and every other name to a SQLite database opened on that directory. Queries,
 * statements and transactions always go to that SQLite database.
 */
#include "engine/TableEngine.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FileNames.h"
#include "engine/csv/CsvEngine.h"
#include "engine/dbf/DbfEngine.h"
#include "engine/pg/PgEngine.h"
#include "engine/sqlite/SqliteEngine.h"

namespace venqor {

namespace {

// A directory: tables named *.dbf are dBASE files, *.csv CSV files, and every other name,
// the queries and the transactions belong to the SQLite files of the directory.
class DirectoryDatabase final : public Database {
public:
    explicit DirectoryDatabase(const std::string& directory)
        : directory_(directory)
        , sqlite_(OpenSqliteDatabase(directory, false))
    {
    }

    // The reported location is the SQLite database's, not the directory string kept in directory_.
    const std::string& location() const override { return sqlite_->location(); }

    std::unique_ptr<Table> table(const std::string& name) override
    {
        if (IsDbfName(name))
            return MakeDbfTable(directory_, name);
        // A CSV table can only be written whole through load, so opening one by name throws.
        if (IsCsvName(name))
            throw TableError(
                Cp1251ToUtf8(Cp1251View(name)) + ": таблица CSV записывается только целиком, загрузкой");
        return sqlite_->table(name);
    }

    std::unique_ptr<Query> query() override { return sqlite_->query(); }
    void execute(std::string_view sql) override { sqlite_->execute(sql); }

    std::unique_ptr<TableLoader> load(const std::string& name, const std::vector<FieldDef>& fields,
        std::string_view primaryKey, const std::vector<IndexDef>& indexes) override
    {
        const bool dbf = IsDbfName(name);
        if (!dbf && !IsCsvName(name))
            return sqlite_->load(name, fields, primaryKey, indexes);
        // dBASE and CSV files take no primary key or index, so asking for either throws rather
        // than dropping the request.
        if (!primaryKey.empty() || !indexes.empty())
            throw TableError(
                Cp1251ToUtf8(Cp1251View(name)) + ": у таблиц " + (dbf ? "dBASE" : "CSV") + " нет индексов");
        return dbf ? LoadDbfTable(directory_, name, fields) : LoadCsvTable(directory_, name, fields);
    }

    // All three transaction calls go to the SQLite database alone.
    void beginRead() override { sqlite_->beginRead(); }
    void beginWrite() override { sqlite_->beginWrite(); }
    void commit() override { sqlite_->commit(); }

private:
    std::string directory_;
    std::unique_ptr<Database> sqlite_;
};

} // namespace

std::unique_ptr<Database> OpenDatabase(const std::string& location)
{
    switch (KindOfLocation(location)) {
    case LocationKind::Postgres:
        return OpenPgDatabase(location);
    case LocationKind::SqliteFile:
        return OpenSqliteDatabase(std::string(SqliteFileOf(location)), true);
    case LocationKind::Directory:
        break;
    }
    // Reached for Directory and for any kind the switch does not name.
    return std::make_unique<DirectoryDatabase>(location);
}

std::filesystem::path TableFilePath(const std::filesystem::path& directory, const std::string& name)
{
    // Other names get ".DB" added: "PEOPLE" becomes PEOPLE.DB, while "people.dbf" is kept as
    // given.
    const bool named = IsDbfName(name) || IsCsvName(name);
    return FileInAnyLatinCase(directory, Cp1251ToPath(Cp1251View(named ? name : name + ".DB")));
}

std::unique_ptr<TableFileReader> ReadTableFile(const std::string& path)
{
    if (!IsDbfName(path))
        throw TableError(path + ": как таблицы читаются только файлы dBASE (.dbf)");
    return ReadDbfFile(path);
}

std::size_t MaxFieldNameLength(std::string_view tableName)
{
    // 0 means no limit: PrepareTable then keeps names whole and only makes duplicates unique.
    return IsDbfName(tableName) ? DbfFieldNameLength : 0;
}

} // namespace venqor
