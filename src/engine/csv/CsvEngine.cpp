/*
 * Writes a table as a CSV file in a directory through the TableLoader interface. The constructor
 * checks the definitions, opens the output file and writes the header row of field names at once.
 * Each insert, setField and post cycle keeps the row's values as finished text in values_,
 * converted by field type as they are set, and post only quotes, joins and writes them as one
 * line. commit hands the written file to OutTextFile. IsCsvName tells a CSV table name by its
 * suffix, and LoadCsvTable makes the loader.
 */
#include "engine/csv/CsvEngine.h"

#include "base/CodePage.h"
#include "base/CsvField.h"
#include "base/Errors.h"
#include "base/FieldText.h"
#include "engine/FieldDefs.h"
#include "scan/TextFile.h"

#include <filesystem>

namespace venqor {

namespace {

class CsvLoader final : public TableLoader {
public:
    CsvLoader(const std::string& directory, const std::string& name, const std::vector<FieldDef>& fields)
        : path_((std::filesystem::path(directory) / Cp1251ToPath(Cp1251View(name))).string())
        , fields_(fields)
    {
        // Checked with no primary key, before the output file is opened, so bad definitions fail
        // without a file being made.
        CheckFieldDefs(fields_, {}, path_);
        try {
            // An IoError is passed on as a TableError with the same message, since every failure
            // of the engine is a TableError.
            file_ = std::make_unique<OutTextFile>(path_);
        } catch (const IoError& error) {
            throw TableError(error.what());
        }
        std::string header = "\xEF\xBB\xBF";
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (i > 0)
                header += ',';
            // Names are converted from Windows-1251 to UTF-8 and quoted as CSV text where needed.
            AppendCsvText(header, Cp1251ToUtf8(Cp1251View(fields_[i].name)));
        }
        write(header);
    }

    void insert() override
    {
        // One empty value per field, so a field never set is written as an empty cell.
        values_.assign(fields_.size(), std::string());
        pending_ = true;
    }

    void setField(int index, std::string_view text) override
    {
        const FieldDef& def = field(index);
        std::string& value = values_[static_cast<std::size_t>(index)];
        try {
            switch (def.type) {
            case FieldType::Text:
                // A positive size cuts the Windows-1251 text to that many bytes before conversion:
                // with size 3, "Иванов" is kept as "Ива".
                value = Cp1251ToUtf8(
                    Cp1251View(def.size > 0 ? text.substr(0, static_cast<std::size_t>(def.size)) : text));
                return;
            case FieldType::Integer:
                // Parsed and printed again, so "  42" becomes "42"; a blank text gives an empty
                // cell.
                value = IsBlank(text) ? std::string() : std::to_string(IntegerFromText(text));
                return;
            case FieldType::Float:
                // Checked, then kept as written, with every digit it has.
                if (!IsBlank(text))
                    static_cast<void>(FloatFromText(text));
                value = TrimBlanks(text);
                return;
            case FieldType::Date:
                value = IsBlank(text) ? std::string() : FormatDmy(DateFromText(text));
                return;
            }
        } catch (const ConvertError& error) {
            // The same ConvertError, now prefixed with the file's path and the field's name.
            throw ConvertError(
                path_ + ", поле \"" + Cp1251ToUtf8(Cp1251View(def.name)) + "\": " + error.what());
        }
    }

    void setField(int index, std::int64_t value) override
    {
        const FieldDef& def = field(index);
        if (def.type == FieldType::Date)
            throw ConvertError(
                path_ + ", поле \"" + Cp1251ToUtf8(Cp1251View(def.name)) + "\": число не дата");
        // A number for a text, integer or float field takes the text path, with its checks and
        // cutting.
        setField(index, std::string_view(std::to_string(value)));
    }

    void setField(int index, Date value) override
    {
        const FieldDef& def = field(index);
        // A date goes only into a date or text field; the zero date is written as an empty cell.
        if (def.type != FieldType::Date && def.type != FieldType::Text)
            throw ConvertError(
                path_ + ", поле \"" + Cp1251ToUtf8(Cp1251View(def.name)) + "\": дата не число");
        values_[static_cast<std::size_t>(index)] = value.isZero() ? std::string() : FormatDmy(value);
    }

    bool post() override
    {
        if (!pending_)
            throw TableError(path_ + ": нет записи для сохранения");
        pending_ = false;
        line_.clear();
        for (std::size_t i = 0; i < values_.size(); ++i) {
            if (i > 0)
                line_ += ',';
            if (fields_[i].type == FieldType::Text)
                AppendCsvText(line_, values_[i]);
            else
                AppendCsvField(line_, values_[i]); // numbers and dates as they are
        }
        write(line_);
        // No primary key is kept, so no row is ever turned away as a duplicate.
        return true;
    }

    void cancel() override { pending_ = false; }

    // Rows are written as they are posted; commit only finishes the file through OutTextFile.
    void commit() override { file_->Commit(); }

private:
    // Every setField needs an inserted row and a valid index; the message counts fields from 1, so
    // index 0 is "номер 1".
    const FieldDef& field(int index) const
    {
        if (!pending_)
            throw TableError(path_ + ": запись не добавлена");
        if (index < 0 || index >= static_cast<int>(fields_.size()))
            throw TableError(path_ + ": нет поля номер " + std::to_string(index + 1));
        return fields_[static_cast<std::size_t>(index)];
    }

    void write(const std::string& line)
    {
        file_->Write(line);
        file_->WriteLineEnd();
    }

    std::string path_;
    std::vector<FieldDef> fields_;
    std::unique_ptr<OutTextFile> file_;
    std::vector<std::string> values_;
    std::string line_;
    bool pending_ = false;
};

} // namespace

bool IsCsvName(std::string_view name)
{
    // The suffix is compared with SameName, so "people.CSV" is a CSV name too.
    return name.size() >= 4 && SameName(name.substr(name.size() - 4), ".csv");
}

std::unique_ptr<TableLoader> LoadCsvTable(
    const std::string& directory, const std::string& name, const std::vector<FieldDef>& fields)
{
    return std::make_unique<CsvLoader>(directory, name, fields);
}

} // namespace venqor
