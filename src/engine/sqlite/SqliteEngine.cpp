/*
 * Opens a location as a Database whose tables, queries, SQL runs and transactions all go through
 * one shared sqlite::Connection, made at most once per database. For a single file the connection
 * is made in the constructor, so a file that cannot be opened fails there. For a directory it is
 * made on the first call that needs it. Loading a table into a single file uses that connection,
 * but loading into a directory uses a file loader built from the path, which needs no connection
 * at all.
 */
#include "engine/sqlite/SqliteEngine.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/Passwords.h"
#include "engine/sqlite/SqliteObjects.h"

namespace venqor {

namespace {

// The connection is made on first use, so that a directory that does not exist yet can
// still receive a loaded table (the loader makes it); anything else fails then, as
// opening would have.
class SqliteDatabase final : public Database {
public:
    SqliteDatabase(const std::string& path, bool singleFile)
        : path_(path)
        , singleFile_(singleFile)
        , location_(ShownLocation(singleFile ? "sqlite:" + path : path))
    {
        // A single file is opened here rather than on first use; only a directory waits, since its
        // loader may still have to make it.
        if (singleFile_)
            connection();
    }

    const std::string& location() const override { return location_; }

    std::unique_ptr<Table> table(const std::string& name) override
    {
        return sqlite::MakeTable(connection(), name);
    }

    std::unique_ptr<Query> query() override { return sqlite::MakeQuery(connection()); }

    // The SQL arrives in Windows-1251, and the connection takes UTF-8, so it is converted first.
    void execute(std::string_view sql) override { connection()->execute(Cp1251ToUtf8(Cp1251View(sql))); }

    std::unique_ptr<TableLoader> load(const std::string& name, const std::vector<FieldDef>& fields,
        std::string_view primaryKey, const std::vector<IndexDef>& indexes) override
    {
        if (singleFile_)
            return sqlite::MakeInPlaceLoader(connection(), name, fields, primaryKey, indexes);
        // The directory loader writes a new file of its own and makes the directory if needed, so
        // a location that does not exist yet can still take a table.
        return sqlite::MakeFileLoader(path_, name, fields, primaryKey, indexes);
    }

    void beginRead() override { connection()->beginRead(); }
    void beginWrite() override { connection()->beginWrite(); }
    void commit() override { connection()->commit(); }

private:
    // The connection is made on the first call and kept, so every later table, query and
    // transaction shares it, and with it any transaction opened through beginRead or beginWrite.
    const std::shared_ptr<sqlite::Connection>& connection()
    {
        if (!connection_)
            connection_ = std::make_shared<sqlite::Connection>(location_, path_, singleFile_);
        return connection_;
    }

    std::string path_;
    bool singleFile_;
    std::string location_;
    std::shared_ptr<sqlite::Connection> connection_;
};

} // namespace

std::unique_ptr<Database> OpenSqliteDatabase(const std::string& path, bool singleFile)
{
    return std::make_unique<SqliteDatabase>(path, singleFile);
}

} // namespace venqor
