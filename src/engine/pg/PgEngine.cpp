/*
 * Implements the PostgreSQL engine. PgDatabase opens one Connection and hands it, shared, to every
 * PgTable, PgQuery and loader it makes, so they all run on one session and its transaction.
 * PgTable reads a table's columns from the catalog, picks an index, prepares lookup statements for
 * it and inserts rows through one prepared INSERT. PgQuery prepares a statement with named
 * parameters and binds them by name. Both fill a pg::Record with results and read fields through
 * it, and their block lookups run the same pg::Call as their single lookups.
 */
#include "engine/pg/PgEngine.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "engine/FieldDefs.h"
#include "engine/SqlIdentifier.h"
#include "engine/pg/PgBlockLookup.h"
#include "engine/pg/PgConnection.h"
#include "engine/pg/PgLoader.h"
#include "engine/pg/PgNames.h"
#include "engine/pg/PgValues.h"

#include <array>

namespace venqor {

namespace {

using pg::Column;
using pg::Connection;
using pg::Identifier;
using pg::Kind;
using pg::Record;
using pg::Values;

// A table on the shared connection. It goes from closed to open (columns known), then optionally
// to an index chosen (keyFields_ and its statements), and separately to a row pending insert.
// close() and dropLookups() undo these steps and deallocate the statements they prepared.
class PgTable final : public Table {
public:
    PgTable(std::shared_ptr<Connection> conn, std::string name)
        : conn_(std::move(conn))
        , name_(std::move(name))
        , record_(conn_->location() + ": " + name_)
    {
    }
    ~PgTable() override { close(); }

    const std::string& name() const override { return name_; }

    void open() override
    {
        // Reopening starts from scratch, because the columns may have changed: the old lookups,
        // the INSERT statement and any pending row are dropped.
        close();
        const std::string table = Identifier(name_, *conn_, name_);
        // The columns in the order of SELECT *, with the widths of varchar/char columns.
        pg::Result result = conn_->execParams(
            "SELECT c.oid, a.attname, a.atttypid, a.atttypmod FROM pg_class c"
            " LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped"
            " WHERE c.oid = to_regclass($1) AND c.relkind IN ('r', 'p', 'v', 'm', 'f') ORDER BY a.attnum",
            { table }, name_);
        // The LEFT JOIN gives a relation without columns one row with a NULL attname. Zero rows
        // therefore means to_regclass found nothing, or found a relation that is not a table,
        // view, materialized view or foreign table.
        const int rows = PQntuples(result.get());
        if (rows == 0)
            record_.fail("нет такой таблицы");
        // The oid is kept in text form; setIndexFields passes it back as $1::oid.
        tableOid_ = PQgetvalue(result.get(), 0, 0);
        std::vector<Column> columns;
        for (int row = 0; row < rows; ++row) {
            // Skips the NULL row of a relation without columns.
            if (PQgetisnull(result.get(), row, 1))
                continue;
            Column column;
            column.name = Utf8ToCp1251(PQgetvalue(result.get(), row, 1)).bytes();
            column.type = static_cast<Oid>(std::stoul(PQgetvalue(result.get(), row, 2)));
            column.kind = pg::KindOfType(column.type);
            const int modifier = std::stoi(PQgetvalue(result.get(), row, 3));
            // For varchar and char, atttypmod is the declared length plus 4, so varchar(30) gives
            // 34 and a width of 30. An unlimited length gives -1, and any modifier of 4 or less
            // gives width 0.
            column.width = column.kind == Kind::Text && modifier > 4 ? modifier - 4 : 0;
            columns.push_back(std::move(column));
        }
        record_.setColumns(std::move(columns));
        // table_ and open_ are set only after every step that can throw, so a failed open leaves
        // the table closed.
        table_ = table;
        open_ = true;
    }

    void close() override
    {
        dropLookups();
        // The INSERT depends on the column count, so it is prepared again after the next open.
        if (!insertStatement_.empty())
            conn_->deallocate(insertStatement_);
        insertStatement_.clear();
        record_.clear();
        pending_ = false;
        open_ = false;
    }

    bool isOpen() const override { return open_; }

    void setIndexFields(std::string_view fields) override
    {
        requireOpen();
        // Choosing an index drops the previous index's statements and the current result.
        dropLookups();
        // Every plain index of the table (no expressions, no condition) with its key fields.
        pg::Result result = conn_->execParams(
            "SELECT i.indisprimary, array_to_string(ARRAY("
            "  SELECT a.attname FROM unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, n)"
            "  JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum"
            "  WHERE k.n <= i.indnkeyatts ORDER BY k.n), ';')"
            " FROM pg_index i WHERE i.indrelid = $1::oid AND i.indisvalid"
            " AND i.indexprs IS NULL AND i.indpred IS NULL ORDER BY i.indisprimary DESC",
            { tableOid_ }, name_);
        const std::vector<std::string> wanted = SplitFieldList(fields);
        std::vector<std::string> found; // UTF-8, as the catalog spells them
        // Indexes come primary first, and the loop stops at the first match. With no fields asked
        // for, only the primary index matches. Otherwise the key fields must equal the asked ones
        // by SameName, in order and count, so a;b matches neither b;a nor a;b;c.
        for (int row = 0; row < PQntuples(result.get()) && found.empty(); ++row) {
            const std::string keys = PQgetvalue(result.get(), row, 1);
            // Names are compared in Windows-1251, like the asked fields, but found keeps the UTF-8
            // spelling, which is what the quoted identifiers need.
            const std::vector<std::string> names = SplitFieldList(Utf8ToCp1251(keys).bytes());
            const bool primary = PQgetvalue(result.get(), row, 0)[0] == 't';
            if (wanted.empty()
                    ? primary
                    : std::equal(wanted.begin(), wanted.end(), names.begin(), names.end(), SameName))
                found = SplitFieldList(keys);
        }
        if (found.empty())
            record_.fail(fields.empty() ? std::string("нет первичного индекса")
                                        : "нет индекса по " + std::string(fields));
        keyFields_.clear();
        for (const std::string& key : found)
            keyFields_.push_back(QuoteIdentifier(key));
        // A single-field index is prepared now for numberCall. Four-field indexes are prepared in
        // nameBirthCall, once per pattern of empty texts, on first use. Any other field count gets
        // no lookup, and both calls then fail.
        if (keyFields_.size() == 1)
            keyStatement_ = conn_->prepare(lookupSql(0), name_);
    }

    bool findKey(std::int64_t key) override { return found(numberCall(key)); }

    bool findKey(std::string_view fam, std::string_view nam, std::string_view otch, Date birth) override
    {
        return found(nameBirthCall(fam, nam, otch, birth));
    }
    bool nextKey() override { return record_.next(); }

    std::unique_ptr<BlockLookup> blockLookup(LookupKind kind) override
    {
        requireOpen();
        // The lookup gets its own Record with the table's owner and columns, so its results never
        // replace the table's current row.
        Record record(record_.owner());
        record.setColumns(record_.columns());
        // The lambda captures this, so the table must outlive the lookup and keep its index. Each
        // call reads keyFields_ and the prepared statements, which close() and setIndexFields
        // deallocate.
        return pg::MakeBlockLookup(conn_, std::move(record), kind, [this, kind](const LookupKey& key) {
            return kind == LookupKind::ByNumber
                ? numberCall(key.number)
                : nameBirthCall(key.fam.bytes(), key.nam.bytes(), key.otch.bytes(), key.birth);
        });
    }

    void create(const std::vector<FieldDef>& fields, std::string_view primaryKey) override
    {
        close();
        // Drop and create go in one exec, and the whole text is built in Windows-1251 and
        // converted at once. The table is left closed and must be opened again.
        conn_->exec(Cp1251ToUtf8(Cp1251View("DROP TABLE IF EXISTS " + Identifier(name_, *conn_, name_)
                        + "; CREATE TABLE " + columnsSql(fields, primaryKey))),
            name_);
    }

    void createIfMissing(const std::vector<FieldDef>& fields, std::string_view primaryKey) override
    {
        close();
        // Unlike create, this keeps an existing table as it is, even when its columns differ from
        // fields.
        conn_->exec(
            Cp1251ToUtf8(Cp1251View("CREATE TABLE IF NOT EXISTS " + columnsSql(fields, primaryKey))), name_);
    }

    int fieldCount() const override
    {
        requireOpen();
        return static_cast<int>(record_.columns().size());
    }

    int fieldIndex(std::string_view name) const override
    {
        requireOpen();
        return record_.fieldIndex(name);
    }
    std::string_view fieldText(int index) override { return record_.text(index); }
    Date fieldDate(int index) override { return record_.date(index); }
    std::int64_t fieldInt(int index) override { return record_.integer(index); }

    void insert() override
    {
        requireOpen();
        // Every column starts as NULL, so columns never set are inserted as NULL.
        values_.assign(record_.columns().size(), std::nullopt);
        pending_ = true;
    }

    void setField(int index, std::string_view text) override
    {
        pendingCell(index) = pg::CellFromText(column(index), text, record_.owner());
    }
    void setField(int index, std::int64_t value) override
    {
        pendingCell(index) = pg::CellFromInt(column(index), value, record_.owner());
    }
    void setField(int index, Date value) override
    {
        pendingCell(index) = pg::CellFromDate(column(index), value, record_.owner());
    }

    void post() override
    {
        if (!pending_)
            record_.fail("нет записи для сохранения");
        // Prepared once per open, with one parameter per column and no column list. values_ must
        // therefore follow the column order that open() read; for three columns this gives INSERT
        // INTO t VALUES ($1, $2, $3).
        if (insertStatement_.empty()) {
            std::string sql = "INSERT INTO " + table_ + " VALUES (";
            for (std::size_t i = 0; i < values_.size(); ++i)
                sql += (i > 0 ? ", $" : "$") + std::to_string(i + 1);
            insertStatement_ = conn_->prepare(sql + ")", name_);
        }
        // Inside a transaction a refused row must not abort it: it runs under a savepoint.
        const bool savepoint = conn_->inTransaction();
        if (savepoint)
            conn_->exec("SAVEPOINT venqor_row", name_);
        try {
            conn_->execPrepared(insertStatement_, values_, name_);
        } catch (const TableError&) {
            if (savepoint)
                conn_->exec("ROLLBACK TO SAVEPOINT venqor_row; RELEASE SAVEPOINT venqor_row", name_);
            throw;
        }
        if (savepoint)
            conn_->exec("RELEASE SAVEPOINT venqor_row", name_);
        // Cleared only after success.
        pending_ = false;
    }

    void cancel() override { pending_ = false; }

private:
    void requireOpen() const
    {
        if (!open_)
            record_.fail("таблица не открыта");
    }

    // The table's name and its columns in parentheses, for CREATE TABLE.
    std::string columnsSql(const std::vector<FieldDef>& fields, std::string_view primaryKey) const
    {
        // The definitions are checked before any SQL is built.
        CheckFieldDefs(fields, primaryKey, record_.owner());
        std::string sql = Identifier(name_, *conn_, name_) + " (";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldDef& field = fields[i];
            if (i > 0)
                sql += ", ";
            sql += Identifier(field.name, *conn_, name_) + " " + pg::SqlType(field);
        }
        if (!primaryKey.empty())
            sql += ", PRIMARY KEY (" + Identifier(primaryKey, *conn_, name_) + ")";
        return sql + ")";
    }

    // close() calls this, and so does the destructor; it clears the current result too.
    void dropLookups() noexcept
    {
        if (!keyStatement_.empty())
            conn_->deallocate(keyStatement_);
        keyStatement_.clear();
        for (std::string& statement : nameBirthStatements_) {
            if (!statement.empty())
                conn_->deallocate(statement);
            statement.clear();
        }
        keyFields_.clear();
        record_.clear();
    }

    const Column& column(int index) const
    {
        requireOpen();
        // The index is checked against the columns open() read; past this point it is valid.
        if (index < 0 || static_cast<std::size_t>(index) >= record_.columns().size())
            record_.fail("нет поля номер " + std::to_string(index));
        return record_.columns()[static_cast<std::size_t>(index)];
    }

    std::optional<std::string>& pendingCell(int index)
    {
        if (!pending_)
            record_.fail("запись не добавляется");
        // This call is made only for its checks: the table is open and the index is in range.
        column(index);
        return values_[static_cast<std::size_t>(index)];
    }

    // The lookups by the current index.
    pg::Call numberCall(std::int64_t key) const
    {
        // Needs a single-field index; the key is sent as decimal text, so 42 goes as "42".
        if (keyFields_.size() != 1)
            record_.fail(keyFields_.empty() ? "индекс не выбран" : "текущий индекс не по одному полю");
        return { keyStatement_, { std::to_string(key) }, name_ };
    }

    pg::Call nameBirthCall(std::string_view fam, std::string_view nam, std::string_view otch, Date birth)
    {
        if (keyFields_.size() != 4)
            record_.fail(keyFields_.empty() ? "индекс не выбран" : "текущий индекс не по четырем полям");
        // An empty text matches the records whose field reads as empty: NULL or ''. Each
        // pattern of empty texts has its own prepared statement. The zero date is bound as
        // NULL, which BIRTH equals nowhere: a lookup with it finds no record, as a query's
        // "BIRTH=:BIRTH" does (a namesake without a birth date is no proof of identity).
        const std::array<std::string_view, 3> texts { fam, nam, otch };
        // Bit i marks texts[i] as empty, and an empty text gets no parameter. With nam empty,
        // empty is 2 and the values are fam, otch and birth; lookupSql(2) then yields fam = $1 AND
        // (nam IS NULL OR nam = '') AND otch = $2 AND birth = $3. Values bind by position, so the
        // index's fields must be in the order fam, nam, otch, birth.
        unsigned empty = 0;
        Values values;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].empty())
                empty |= 1u << i;
            else
                values.emplace_back(Cp1251ToUtf8(Cp1251View(texts[i])));
        }
        values.emplace_back(birth.isZero() ? std::nullopt : std::optional<std::string>(FormatIso(birth)));
        // Three bits give eight patterns, one slot each; birth is never marked.
        std::string& statement = nameBirthStatements_[empty];
        if (statement.empty())
            statement = conn_->prepare(lookupSql(empty), name_);
        return { statement, std::move(values), name_ };
    }

    // SELECT of the records with the key fields (UTF-8): the first of a number, and enough of
    // a name and birth date to tell their namesakes; the text fields marked in `empty` match
    // records where they read as empty (no parameter for them).
    std::string lookupSql(unsigned empty) const
    {
        std::string sql = "SELECT * FROM " + table_ + " WHERE ";
        int parameter = 0;
        for (std::size_t i = 0; i < keyFields_.size(); ++i) {
            if (i > 0)
                sql += " AND ";
            const std::string& key = keyFields_[i];
            // Bit i marks keyFields_[i]; parameter numbers count only the fields that are not
            // empty.
            if (empty & (1u << i))
                sql += "(" + key + " IS NULL OR " + key + " = '')";
            else
                sql += key + " = $" + std::to_string(++parameter);
        }
        // A number needs one row. A name fetches one row past MaxNamesakes, so more matches than
        // MaxNamesakes can be seen.
        return sql + " LIMIT " + std::to_string(keyFields_.size() == 1 ? 1 : MaxNamesakes + 1);
    }

    bool found(const pg::Call& call)
    {
        // The new result replaces the record's previous one; hasRow tells whether anything
        // matched.
        record_.setResult(conn_->execPrepared(call.statement, call.values, call.what));
        return record_.hasRow();
    }

    std::shared_ptr<Connection> conn_;
    std::string name_;
    Record record_;
    bool open_ = false;
    std::string table_; // the quoted identifier
    std::string tableOid_;
    std::vector<std::string> keyFields_; // quoted identifiers of the current index
    std::string keyStatement_;
    // Indexed by nameBirthCall's empty-text mask; an empty slot means that pattern is not prepared
    // yet.
    std::array<std::string, 8> nameBirthStatements_;
    std::string insertStatement_;
    bool pending_ = false;
    // One libpq text value per column for the pending row; nullopt stands for NULL.
    Values values_;
};

// A query on the shared connection. setSql stores the text, prepare() rewrites its named
// parameters and prepares it, setParam fills values by name, and open() runs it. The statement
// stays prepared across close and open, so it can be run again with changed parameters; setSql or
// a new prepare drops it.
class PgQuery final : public Query {
public:
    explicit PgQuery(std::shared_ptr<Connection> conn)
        : conn_(std::move(conn))
        , record_(conn_->location() + ": запрос")
    {
    }
    ~PgQuery() override { unprepare(); }

    void setSql(std::string_view sql) override
    {
        unprepare();
        sql_ = sql;
        shownSql_ = Cp1251ToUtf8(Cp1251View(sql_));
        // Messages now name the SQL itself, and the previous record is replaced.
        record_ = Record(conn_->location() + ": " + shownSql_);
    }

    void prepare() override
    {
        unprepare();
        // Text made only of whitespace counts as no command.
        if (sql_.find_first_not_of(" \t\r\n") == std::string::npos)
            record_.fail("нет команды");
        // names_ receives the parameter names; values_[i] and set_[i] belong to names_[i].
        const std::string rewritten = RewriteNamedParameters(sql_, names_);
        statement_ = conn_->prepare(Cp1251ToUtf8(Cp1251View(rewritten)), shownSql_);
        // Describing the prepared statement gives the result columns before any run, so fieldIndex
        // works right after prepare.
        record_.setColumns(pg::ResultColumns(conn_->describePrepared(statement_, shownSql_).get()));
        // Preparing again forgets all parameter values.
        values_.assign(names_.size(), std::nullopt);
        set_.assign(names_.size(), false);
    }

    void setParam(std::string_view name, std::int64_t value) override { param(name) = std::to_string(value); }
    void setParam(std::string_view name, std::string_view text) override
    {
        param(name) = Cp1251ToUtf8(Cp1251View(text));
    }
    // The zero date is bound as NULL, the empty date of the tables.
    void setParam(std::string_view name, Date value) override
    {
        // The zero date leaves the value NULL but still marks the parameter as set.
        auto& cell = param(name);
        cell.reset();
        if (!value.isZero())
            cell = FormatIso(value);
    }

    void open() override
    {
        // Values stay after a run, so opening again needs only the parameters that changed.
        const pg::Call call = openCall();
        record_.setResult(conn_->execPrepared(call.statement, call.values, call.what));
        open_ = true;
    }

    std::unique_ptr<BlockLookup> blockLookup(LookupKind kind) override
    {
        if (statement_.empty())
            prepare();
        Record record(record_.owner());
        record.setColumns(record_.columns());
        return pg::MakeBlockLookup(conn_, std::move(record), kind, [this, kind](const LookupKey& key) {
            // Each lookup sets this query's own parameters, overwriting the values set for open().
            // The lambda uses this, so the query must outlive the lookup and keep its statement.
            SetLookupParams(*this, kind, key);
            return openCall();
        });
    }

    void close() override
    {
        // Only the result is dropped; the prepared statement and the parameter values stay.
        record_.clear();
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    bool eof() const override { return !record_.hasRow(); }
    bool next() override { return record_.next(); }

    int fieldIndex(std::string_view name) const override { return record_.fieldIndex(name); }
    std::string_view fieldText(int index) override { return record_.text(index); }
    Date fieldDate(int index) override { return record_.date(index); }
    std::int64_t fieldInt(int index) override { return record_.integer(index); }

private:
    // The statement with the parameter values set, as open() runs it.
    pg::Call openCall()
    {
        if (statement_.empty())
            prepare();
        // Every parameter must have been set since the last prepare, even if only to NULL.
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (!set_[i])
                record_.fail("нет значения параметра " + names_[i]);
        return { statement_, values_, shownSql_ };
    }

    std::optional<std::string>& param(std::string_view name)
    {
        // Preparing on demand lets parameters be set straight after setSql; a later prepare would
        // forget them.
        if (statement_.empty())
            prepare();
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) {
                set_[i] = true;
                return values_[i];
            }
        }
        record_.fail("у команды нет параметра " + std::string(name));
    }

    void unprepare() noexcept
    {
        // The destructor calls this, so it relies on close and deallocate not throwing.
        close();
        if (!statement_.empty())
            conn_->deallocate(statement_);
        statement_.clear();
        names_.clear();
    }

    std::shared_ptr<Connection> conn_;
    std::string sql_;      // Windows-1251, as the settings hold it
    std::string shownSql_; // UTF-8, for messages
    Record record_;
    std::string statement_;
    std::vector<std::string> names_;
    Values values_;
    // Whether each parameter has had a value since prepare; NULL counts.
    std::vector<bool> set_;
    bool open_ = false;
};

// Opens the one connection in its constructor, so a bad location or an unreachable server throws
// there. Every table, query and loader shares it, and with it the transaction begun here.
class PgDatabase final : public Database {
public:
    explicit PgDatabase(const std::string& location)
        : location_(location)
        , conn_(std::make_shared<Connection>(location))
    {
    }

    // Returns the URI as given; messages use the connection's shown form.
    const std::string& location() const override { return location_; }
    std::unique_ptr<Table> table(const std::string& name) override
    {
        return std::make_unique<PgTable>(conn_, name);
    }
    std::unique_ptr<Query> query() override { return std::make_unique<PgQuery>(conn_); }
    // The whole text goes in one exec, so it may hold several statements; a fixed label names it
    // in errors.
    void execute(std::string_view sql) override { conn_->exec(Cp1251ToUtf8(Cp1251View(sql)), "выполнение"); }

    std::unique_ptr<TableLoader> load(const std::string& name, const std::vector<FieldDef>& fields,
        std::string_view primaryKey, const std::vector<IndexDef>& indexes) override
    {
        return pg::MakeLoader(conn_, name, fields, primaryKey, indexes);
    }
    void beginRead() override { conn_->begin(Connection::Transaction::Read); }
    void beginWrite() override { conn_->begin(Connection::Transaction::Write); }
    void commit() override { conn_->commit(); }

private:
    std::string location_;
    std::shared_ptr<Connection> conn_;
};

} // namespace

// The connection is made and completed before this returns.
std::unique_ptr<Database> OpenPgDatabase(const std::string& uri)
{
    return std::make_unique<PgDatabase>(uri);
}

} // namespace venqor
