/*
 * Keeps an append-only byte store whose bytes sit in buffer_ until an append would overflow
 * BufferSize, then go by pwrite to an unnamed file at offset written_. The file is opened on the
 * first flush. The buffer always holds exactly the bytes after written_, so Read serves any range
 * by pread for the flushed part and memcpy for the rest. TempFileReader walks a file forward
 * through its own block, refilled through Read. Failures throw IoError carrying the purpose and
 * the system's reason.
 */
#include "report/TempFile.h"

#include "base/Errors.h"
#include "base/SystemReason.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace venqor {

TempFile::TempFile(std::string purpose)
    : purpose_(std::move(purpose))
{
}

TempFile::~TempFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The source is left with fd_ -1 and written_ 0, so its destructor closes nothing.
TempFile::TempFile(TempFile&& other) noexcept
    : purpose_(std::move(other.purpose_))
    , fd_(std::exchange(other.fd_, -1))
    , written_(std::exchange(other.written_, 0))
    , buffer_(std::move(other.buffer_))
{
}

TempFile& TempFile::operator=(TempFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        purpose_ = std::move(other.purpose_);
        fd_ = std::exchange(other.fd_, -1);
        written_ = std::exchange(other.written_, 0);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

void TempFile::Append(std::string_view bytes)
{
    // Flushing first keeps the buffer at or under BufferSize and keeps file bytes before buffered
    // ones.
    if (buffer_.size() + bytes.size() > BufferSize)
        flush();
    // A chunk of exactly BufferSize takes this path too: the buffer, already emptied above, takes
    // the bytes and is written at once.
    if (bytes.size() >= BufferSize) {
        // Too big for the buffer: straight to the file.
        buffer_ = bytes;
        flush();
        return;
    }
    buffer_ += bytes;
}

void TempFile::Read(std::uint64_t offset, char* out, std::size_t count) const
{
    // With written_ 100, 20 buffered, offset 90 and count 20: 10 bytes come by pread from 90, then
    // 10 from buffer_ at index 0.
    if (offset < written_) {
        const std::size_t fromFile
            = static_cast<std::size_t>(std::min<std::uint64_t>(count, written_ - offset));
        for (std::size_t done = 0; done < fromFile;) {
            const ssize_t n = ::pread(fd_, out + done, fromFile - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            // A zero return means the file ends before written_, which counts as a failure.
            if (n <= 0)
                fail("не удается прочитать");
            done += static_cast<std::size_t>(n);
        }
        out += fromFile;
        offset += fromFile;
        count -= fromFile;
    }
    if (count > 0)
        std::memcpy(out, buffer_.data() + (offset - written_), count);
}

void TempFile::Clear()
{
    buffer_.clear();
    // The descriptor stays open, so the next flush writes again from offset 0.
    if (fd_ >= 0 && written_ > 0 && ::ftruncate(fd_, 0) != 0)
        fail("не удается очистить");
    written_ = 0;
}

void TempFile::flush()
{
    if (buffer_.empty())
        return;
    if (fd_ < 0)
        open();
    for (std::size_t done = 0; done < buffer_.size();) {
        const ssize_t n = ::pwrite(
            fd_, buffer_.data() + done, buffer_.size() - done, static_cast<off_t>(written_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("не удается записать");
        done += static_cast<std::size_t>(n);
    }
    // written_ grows only after the whole buffer is written, since partial writes loop above.
    written_ += buffer_.size();
    buffer_.clear();
}

void TempFile::open()
{
    // The system's temporary directory: TMPDIR, else the system's default.
    std::error_code error;
    const std::string where = std::filesystem::temp_directory_path(error).string();
    if (error) {
        const char* tmpdir = std::getenv("TMPDIR");
        throw IoError("не удается создать временный файл " + purpose_ + ": нет папки для временных файлов \""
            + (tmpdir ? tmpdir : "") + "\": " + SystemReason(error));
    }
    // Unlinked from the start where the file system allows it; otherwise named, and unlinked
    // at once.
    fd_ = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Where O_TMPFILE is refused, mkostemp makes a named file, and its name is removed at once
    // while the descriptor stays usable.
    if (fd_ < 0) {
        std::string name = where + "/venqor-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0)
            ::unlink(name.c_str());
    }
    if (fd_ < 0)
        throw IoError(
            "не удается создать временный файл " + purpose_ + " в \"" + where + "\": " + SystemReason(errno));
}

void TempFile::fail(std::string_view what) const
{
    throw IoError(std::string(what) + " временный файл " + purpose_ + ": " + SystemReason(errno));
}

TempFileReader::TempFileReader(const TempFile& file, std::uint64_t offset)
    : file_(file)
    , next_(offset)
{
}

std::string_view TempFileReader::Take(std::size_t count)
{
    if (block_.size() - pos_ < count) {
        // Drops the consumed bytes so the unread tail stays at the block's start. With 100 bytes,
        // pos_ 90 and count 20, kept is 10 and at least 65536 more are asked for, or what is left.
        block_.erase(0, pos_);
        pos_ = 0;
        const std::size_t kept = block_.size();
        const std::uint64_t left = file_.size() - next_;
        const std::size_t more = static_cast<std::size_t>(
            std::min<std::uint64_t>(left, std::max(count - kept, TempFile::BufferSize)));
        // Fewer bytes in the file than the caller's count means the record runs past the file's
        // end.
        if (kept + more < count)
            throw IoError("временный файл кончается раньше своей записи");
        block_.resize(kept + more);
        file_.Read(next_, block_.data() + kept, more);
        next_ += more;
    }
    // The view points into block_, so the next refill invalidates it.
    const std::string_view taken(block_.data() + pos_, count);
    pos_ += count;
    return taken;
}

} // namespace venqor
