#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace venqor {

// A temporary file that only its owner sees: created unlinked in the system's temporary
// directory (TMPDIR, else the system's default) on the first write that does not fit its
// buffer, and gone with its owner. Bytes are appended through a buffer and read back at any
// offset, the buffered ones too. Failures throw IoError naming the file's purpose
// (`purpose`, in the genitive, e.g. "строк отчета").
class TempFile {
public:
    // Bytes kept in memory before they go to the file.
    static constexpr std::size_t BufferSize = 1 << 16;

    explicit TempFile(std::string purpose);
    ~TempFile();
    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Append(std::string_view bytes);
    // Every byte appended so far.
    std::uint64_t size() const { return written_ + buffer_.size(); }
    // Copies `count` bytes from `offset`; offset + count is at most size().
    void Read(std::uint64_t offset, char* out, std::size_t count) const;
    // Empties the file.
    void Clear();

private:
    void flush();
    void open();
    [[noreturn]] void fail(std::string_view what) const;

    std::string purpose_;
    int fd_ = -1;
    std::uint64_t written_ = 0; // bytes in the file, before those of the buffer
    std::string buffer_;
};

// Reads the bytes of a temporary file in order from an offset, a block at a time.
class TempFileReader {
public:
    TempFileReader(const TempFile& file, std::uint64_t offset);

    // The next `count` bytes, valid until the next call.
    std::string_view Take(std::size_t count);

private:
    const TempFile& file_;
    std::uint64_t next_; // the file offset after the block
    std::string block_;
    std::size_t pos_ = 0;
};

} // namespace venqor
