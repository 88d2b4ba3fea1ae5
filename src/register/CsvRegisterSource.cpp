/*
 * Reads a comma- or semicolon-separated register file in UTF-8 and yields its rows as Windows-1251
 * text for the importer. The constructor fills the first buffer, skips a byte order mark, picks
 * the delimiter from the first line and takes that line as the column names. Each call to next
 * then reads one record and checks its width against the header. Bytes pass through a 256 KiB
 * buffer that fill refills; fill also keeps the running count that done reports against the file
 * size.
 */
#include "register/RegisterSource.h"

#include "base/FieldText.h"

#include "base/CodePage.h"
#include "base/Errors.h"
#include "scan/TextFile.h"

namespace venqor {

namespace {

// Returned by get and peek once the source is exhausted. It cannot clash with a byte, because
// those come back as 0 to 255.
constexpr int End = -1;

class CsvRegisterSource final : public RegisterSource {
public:
    explicit CsvRegisterSource(const std::string& path)
        : path_(path)
        , source_(OpenFileSource(path))
        , total_(static_cast<std::int64_t>(FileSize(path)))
        , buffer_(1 << 18)
    {
        if (fill() && std::string_view(buffer_.data(), end_).starts_with("\xEF\xBB\xBF"))
            pos_ = 3; // byte order mark
        chooseDelimiter();
        std::vector<std::string> header;
        if (!readRecord(header))
            throw ConvertError(path_ + ", строка 1: файл пуст; его первая строка должна называть столбцы");
        // Header names are trimmed of blanks at both ends before conversion. Field values, by
        // contrast, lose only their trailing spaces.
        for (std::string& name : header) {
            name = Utf8ToCp1251(TrimBlanks(name)).bytes();
            columns_.push_back(name);
        }
    }

    const std::vector<std::string>& columns() const override { return columns_; }
    // Every column of this file is text, so every column is acceptable.
    void requireColumn(std::size_t) const override { }

    bool next(std::vector<std::string>& fields) override
    {
        if (!readRecord(raw_))
            return false;
        // A record shorter or longer than the header stops the import, for example 4 fields under
        // a header that names 5 columns.
        if (raw_.size() != columns_.size())
            throw ConvertError(where() + ": " + std::to_string(raw_.size()) + " полей, а заголовок называет "
                + std::to_string(columns_.size()) + " столбцов");
        fields.resize(raw_.size());
        for (std::size_t i = 0; i < raw_.size(); ++i) {
            std::string& text = fields[i];
            text.clear();
            AppendUtf8AsCp1251(raw_[i], text);
            // Invalid UTF-8 and characters outside Windows-1251 come out as the unmappable mark.
            if (LostInConversion(raw_[i], text))
                throw ConvertError(where() + ": в столбце " + Cp1251ToUtf8(Cp1251View(columns_[i]))
                    + " есть символ не в UTF-8 или которого нет в Windows-1251");
            // Only trailing spaces are removed and leading ones stay, so "  12 " becomes "  12".
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
        }
        return true;
    }

    std::string where() const override { return path_ + ", строка " + std::to_string(recordLine_); }
    // Bytes taken so far: every earlier buffer plus the position in the current one.
    std::int64_t done() const override { return consumed_ + static_cast<std::int64_t>(pos_); }
    std::int64_t total() const override { return total_; }

private:
    bool fill()
    {
        // Added before the read, so the bytes of the buffer just used move from pos_ into
        // consumed_ and done never jumps back.
        consumed_ += static_cast<std::int64_t>(end_);
        pos_ = 0;
        end_ = source_->read(buffer_.data(), buffer_.size());
        return end_ > 0;
    }
    int get()
    {
        if (pos_ == end_ && !fill())
            return End;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int peek()
    {
        if (pos_ == end_ && !fill())
            return End;
        return static_cast<unsigned char>(buffer_[pos_]);
    }

    // A semicolon separates the fields when the first line holds one and no comma.
    void chooseDelimiter()
    {
        std::string_view first(buffer_.data() + pos_, end_ - pos_);
        first = first.substr(0, first.find_first_of("\r\n"));
        if (first.find(',') == std::string_view::npos && first.find(';') != std::string_view::npos)
            delimiter_ = ';';
    }

    // One record, which may run over several lines inside quotes; empty lines are skipped.
    bool readRecord(std::vector<std::string>& fields)
    {
        int c = get();
        while (c == '\r' || c == '\n') {
            endLine(c);
            c = get();
        }
        if (c == End)
            return false;
        // Errors in a record name the line it started on, even when quotes carried it onto later
        // lines.
        recordLine_ = line_;
        fields.clear();
        // Example: a,"b""c",d gives the fields a, b"c and d. A delimiter at the end of a line adds
        // a final empty field.
        for (;;) {
            std::string& field = fields.emplace_back();
            if (c == '"') {
                for (;;) {
                    c = get();
                    if (c == End)
                        throw ConvertError(where() + ": поле в кавычках не закрыто");
                    if (c == '"') {
                        if (peek() != '"') {
                            c = get();
                            break;
                        }
                        get();
                    } else if (c == '\n') {
                        // Line breaks inside quotes stay in the field and advance the line count
                        // used by later messages.
                        ++line_;
                    }
                    field += static_cast<char>(c);
                }
                // After a closing quote only a delimiter, a line end or the end of the file may
                // follow, so "x"y is refused.
                if (c != delimiter_ && c != '\r' && c != '\n' && c != End)
                    throw ConvertError(path_ + ", строка " + std::to_string(line_)
                        + ": текст после закрывающей кавычки поля");
            } else {
                while (c != delimiter_ && c != '\r' && c != '\n' && c != End) {
                    field += static_cast<char>(c);
                    c = get();
                }
            }
            if (c != delimiter_)
                break;
            c = get();
        }
        endLine(c);
        return true;
    }

    // Takes a line end: CR LF, LF or a lone CR.
    void endLine(int c)
    {
        if (c == End)
            return;
        // CR LF counts as one line end, not two.
        if (c == '\r' && peek() == '\n')
            get();
        ++line_;
    }

    std::string path_;
    std::unique_ptr<ByteSource> source_;
    std::int64_t total_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::int64_t consumed_ = 0;
    char delimiter_ = ',';
    std::int64_t line_ = 1;
    std::int64_t recordLine_ = 1;
    std::vector<std::string> columns_;
    std::vector<std::string> raw_;
};

} // namespace

std::unique_ptr<RegisterSource> OpenCsvRegister(const std::string& path)
{
    return std::make_unique<CsvRegisterSource>(path);
}

} // namespace venqor
