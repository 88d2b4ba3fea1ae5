/*
 * Runs a read-only SQL query over a Connection. The Windows-1251 text is converted to UTF-8 and
 * prepared once, and the statement is refused before it runs unless the connection saw it only
 * read. Parameters are bound by name from buffers that outlive the binding, and setting any
 * parameter closes an open result. Rows are read through Columns while hasRow_ holds. Block
 * lookups rerun the statement with each key's parameters, either here or on a twin query of the
 * same text, made once on a second connection.
 */
#include "base/CodePage.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "engine/sqlite/SqliteBlockLookup.h"
#include "engine/sqlite/SqliteColumns.h"
#include "engine/sqlite/SqliteObjects.h"

namespace venqor::sqlite {

namespace {

class SqliteQuery final : public Query {
public:
    explicit SqliteQuery(std::shared_ptr<Connection> connection)
        : connection_(std::move(connection))
        , owner_("запрос к \"" + connection_->location() + "\"")
    {
    }

    void setSql(std::string_view sql) override
    {
        // A new text drops the prepared statement and the twin, both made from the old text; they
        // are made again on demand.
        close();
        statement_ = {};
        twin_.reset();
        sql_ = sql;
        owner_ = "запрос \"" + Cp1251ToUtf8(Cp1251View(sql_)) + "\" к \"" + connection_->location() + "\"";
    }

    void prepare() override
    {
        // Prepared once per text, and reused by open, parameter and blockLookup.
        if (statement_)
            return;
        const std::string utf8 = Cp1251ToUtf8(Cp1251View(sql_));
        Connection::Prepared prepared = connection_->prepareRead(utf8, owner_);
        if (!prepared.statement)
            throw TableError(owner_ + ": нет команды");
        // used covers only the first statement. Anything but blanks after it is a second
        // statement, refused rather than left unrun.
        if (!IsBlank(std::string_view(utf8).substr(prepared.used)))
            throw TableError(owner_ + ": больше одной команды");
        statement_ = std::move(prepared.statement);
        onlyReads_ = prepared.onlyReads;
        columns_.resetFromStatement(statement_.get(), owner_);
        parameters_.clear();
        for (int i = 1; i <= sqlite3_bind_parameter_count(statement_.get()); ++i) {
            const char* name = sqlite3_bind_parameter_name(statement_.get(), i);
            // SQLite's name keeps its prefix (:, @ or $), which name + 1 skips. A nameless ? gets
            // an empty entry, so numbers still line up.
            parameters_.push_back(name ? Utf8ToCp1251(name + 1).bytes() : std::string());
        }
        // One buffer per parameter, at its number minus one. They are members because
        // SQLITE_STATIC text must stay alive while bound.
        buffers_.assign(parameters_.size(), {});
    }

    void setParam(std::string_view name, std::int64_t value) override
    {
        sqlite3_bind_int64(statement_.get(), parameter(name), value);
    }

    void setParam(std::string_view name, std::string_view text) override
    {
        const int index = parameter(name);
        std::string& buffer = buffers_[static_cast<std::size_t>(index - 1)];
        // Clearing keeps the capacity, so rebinding for each lookup key reuses the buffer.
        buffer.clear();
        AppendCp1251AsUtf8(Cp1251View(text), buffer);
        sqlite3_bind_text(
            statement_.get(), index, buffer.data(), static_cast<int>(buffer.size()), SQLITE_STATIC);
    }

    void setParam(std::string_view name, Date value) override
    {
        const int index = parameter(name);
        // A zero date binds NULL, as SetValue stores it in a date column.
        if (value.isZero()) {
            sqlite3_bind_null(statement_.get(), index);
            return;
        }
        std::string& buffer = buffers_[static_cast<std::size_t>(index - 1)];
        buffer = FormatIso(value);
        sqlite3_bind_text(
            statement_.get(), index, buffer.data(), static_cast<int>(buffer.size()), SQLITE_STATIC);
    }

    void open() override
    {
        prepare();
        // Refused before it runs, so that it cannot make a file (ATTACH, VACUUM INTO) either.
        if (!onlyReads_)
            throw TableError(owner_
                + ": отвергнуто: запрос только читает, а эта команда записала бы, изменила бы настройку или "
                  "подключила бы файл");
        // Resetting keeps the bindings, so reopening reruns the statement with the values set
        // last.
        sqlite3_reset(statement_.get());
        const int rc = sqlite3_step(statement_.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            connection_->fail(owner_);
        // A statement that yields no rows is open and at eof at once.
        hasRow_ = rc == SQLITE_ROW;
        open_ = true;
    }

    void close() override
    {
        if (statement_)
            sqlite3_reset(statement_.get());
        open_ = false;
        hasRow_ = false;
    }

    bool isOpen() const override { return open_; }
    bool eof() const override { return !hasRow_; }

    bool next() override
    {
        // After the last row, next keeps returning false without stepping the finished statement
        // again.
        if (!hasRow_)
            return false;
        const int rc = sqlite3_step(statement_.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            connection_->fail(owner_);
        hasRow_ = rc == SQLITE_ROW;
        return hasRow_;
    }

    std::unique_ptr<BlockLookup> blockLookup(LookupKind kind) override
    {
        prepare();
        // Each lookup closes this query, binds the key, opens it, and returns the statement on its
        // first row, or nullptr when the key matches nothing.
        return MakeBlockLookup(
            *this, twin(), columns_, kind, [kind](SqliteQuery& query, const LookupKey& key) -> sqlite3_stmt* {
                query.close();
                SetLookupParams(query, kind, key);
                query.open();
                return query.hasRow_ ? query.statement_.get() : nullptr;
            });
    }

    int fieldIndex(std::string_view name) const override
    {
        // Column names come from the prepared statement, so an unprepared query cannot look one
        // up.
        if (!statement_)
            throw TableError(owner_ + ": запрос не подготовлен");
        return columns_.indexOf(name);
    }

    std::string_view fieldText(int index) override { return columns_.text(currentRow(), index); }
    Date fieldDate(int index) override { return columns_.date(currentRow(), index); }
    std::int64_t fieldInt(int index) override { return columns_.integer(currentRow(), index); }

private:
    // The same statement through a second connection, made once and shared by the block
    // lookups, one of which runs at a time.
    std::shared_ptr<SqliteQuery> twin()
    {
        // Made from sql_ as it is now; setSql resets twin_, so a new text gets a new twin.
        if (!twin_)
            twin_ = MakeTwin(*connection_, [this](std::shared_ptr<Connection> connection) {
                auto query = std::make_shared<SqliteQuery>(std::move(connection));
                query->setSql(sql_);
                query->prepare();
                return query;
            });
        return twin_;
    }

    // The number of a parameter (:NAME, @NAME or $NAME; Latin case ignored); a new value
    // ends the current result.
    int parameter(std::string_view name)
    {
        // Parameter names exist only once the statement is prepared.
        prepare();
        // SQLite refuses to bind to a statement that has been stepped and not reset, so an open
        // result is closed first.
        if (open_)
            close();
        // SQLite gives a name repeated in the text a single number, so each name is found once
        // here.
        for (std::size_t i = 0; i < parameters_.size(); ++i)
            if (SameName(parameters_[i], name))
                return static_cast<int>(i + 1);
        throw TableError(owner_ + ": нет параметра \"" + std::string(name) + "\"");
    }

    sqlite3_stmt* currentRow() const
    {
        // Reading a field before open or after eof throws instead of reading a finished statement.
        if (!hasRow_)
            throw TableError(owner_ + ": нет текущей строки");
        return statement_.get();
    }

    std::shared_ptr<Connection> connection_;
    std::string sql_;
    std::string owner_;
    Statement statement_;
    Columns columns_;
    std::vector<std::string> parameters_;
    std::vector<std::string> buffers_;
    bool onlyReads_ = false;
    bool open_ = false;
    bool hasRow_ = false;
    std::shared_ptr<SqliteQuery> twin_;
};

} // namespace

std::unique_ptr<Query> MakeQuery(std::shared_ptr<Connection> connection)
{
    return std::make_unique<SqliteQuery>(std::move(connection));
}

} // namespace venqor::sqlite
