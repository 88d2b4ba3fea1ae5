#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace venqor {

// Texts that the rules reason about byte by byte (lines, fields, names, report text, the
// system's own messages) are Windows-1251 bytes held in these types; every other message is
// UTF-8 std::string. Neither converts silently into the other: bytes come in through the
// explicit constructors or the conversions of base/CodePage.h, and go out through bytes().

// A view of Windows-1251 bytes, as std::string_view is of any bytes.
class Cp1251View {
public:
    constexpr Cp1251View() = default;
    constexpr explicit Cp1251View(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    constexpr std::string_view bytes() const { return bytes_; }
    constexpr std::size_t size() const { return bytes_.size(); }
    constexpr bool empty() const { return bytes_.empty(); }
    constexpr char operator[](std::size_t i) const { return bytes_[i]; }
    constexpr Cp1251View substr(std::size_t pos, std::size_t count = std::string_view::npos) const
    {
        return Cp1251View(bytes_.substr(pos, count));
    }

    friend constexpr bool operator==(Cp1251View a, Cp1251View b) { return a.bytes_ == b.bytes_; }
    // Byte order. No <=>: <compare> is beyond what Qt's moc can read in a header it scans.
    friend constexpr bool operator<(Cp1251View a, Cp1251View b) { return a.bytes_ < b.bytes_; }

private:
    std::string_view bytes_;
};

// Owned Windows-1251 bytes.
class Cp1251String {
public:
    Cp1251String() = default;
    explicit Cp1251String(std::string bytes)
        : bytes_(std::move(bytes))
    {
    }
    explicit Cp1251String(Cp1251View text)
        : bytes_(text.bytes())
    {
    }

    // Keeps the buffer, for a text set again and again.
    Cp1251String& operator=(Cp1251View text)
    {
        bytes_.assign(text.bytes());
        return *this;
    }

    const std::string& bytes() const& { return bytes_; }
    // Hands the bytes over where they leave the program unchanged (a file, a table).
    std::string bytes() && { return std::move(bytes_); }
    Cp1251View view() const { return Cp1251View(bytes_); }
    operator Cp1251View() const { return view(); }

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    char operator[](std::size_t i) const { return bytes_[i]; }
    void clear() { bytes_.clear(); }
    // Edits in place that keep the page: a separator put right, letters made capitals.
    char& operator[](std::size_t i) { return bytes_[i]; }
    char* data() { return bytes_.data(); }

    Cp1251String& operator+=(Cp1251View text)
    {
        bytes_ += text.bytes();
        return *this;
    }
    Cp1251String& operator+=(char byte)
    {
        bytes_ += byte;
        return *this;
    }

    friend bool operator==(const Cp1251String& a, const Cp1251String& b) { return a.bytes_ == b.bytes_; }
    friend bool operator<(const Cp1251String& a, const Cp1251String& b) { return a.bytes_ < b.bytes_; }

private:
    std::string bytes_;
};

// Report lines and messages are built with + and +=: views, owned strings and single bytes
// join in any order, and a number joins through Cp1251Number.
inline Cp1251String operator+(Cp1251String a, Cp1251View b)
{
    a += b;
    return a;
}

inline Cp1251String operator+(Cp1251View a, Cp1251View b)
{
    Cp1251String out(a);
    out += b;
    return out;
}

inline Cp1251String operator+(Cp1251String a, char b)
{
    a += b;
    return a;
}

inline Cp1251String operator+(Cp1251View a, char b)
{
    return Cp1251String(a) + b;
}

inline Cp1251String operator+(char a, Cp1251View b)
{
    Cp1251String out;
    out += a;
    out += b;
    return out;
}

// The decimal digits of a number, which are the same bytes in every page.
template <typename Integer> Cp1251String Cp1251Number(Integer n)
{
    static_assert(std::is_integral_v<Integer>);
    return Cp1251String(std::to_string(n));
}

} // namespace venqor
