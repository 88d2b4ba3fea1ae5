#include "scan/ScanCSV.h"

#include "scan/RecodeTables.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

namespace venqor {

namespace {

// Scan error texts, Windows-1251.
constexpr std::string_view NoQuoteText = "\xCD\xE5\xF2 \xEA\xE0\xE2\xFB\xF7\xEA\xE8"; // Нет кавычки
constexpr std::string_view NoCommaText = "\xCD\xE5\xF2 \xE7\xE0\xEF\xFF\xF2\xEE\xE9"; // Нет запятой
constexpr std::string_view NoIdentText = "Identifires not Allowed!";
constexpr std::string_view ErrorPrefix = "\xCE\xF8\xE8\xE1\xEA\xE0 <";          // Ошибка <
constexpr std::string_view ErrorAtText = ">\xE2 \xF1\xE8\xEC\xE2\xEE\xEB\xE5 "; // >в символе

using ByteMap = std::array<char, 256>;
using ByteSet = std::array<bool, 256>;

constexpr ByteMap identityMap()
{
    ByteMap map {};
    for (int b = 0; b < 256; ++b)
        map[b] = static_cast<char>(b);
    return map;
}

const ByteMap& oemToAnsiMap()
{
    static const ByteMap map = [] {
        ByteMap m = identityMap();
        for (int b = 0x80; b < 0x100; ++b)
            m[b] = static_cast<char>(OemToAnsiTable[b - 0x80]);
        return m;
    }();
    return map;
}

constexpr ByteMap IdentityMap = identityMap();

// Code page 866 of each Windows-1251 byte, control characters as blanks: the bytes of an
// output copy.
const ByteMap& ansiToOemCopyMap()
{
    static const ByteMap map = [] {
        ByteMap m {};
        for (int b = 0; b < 0x100; ++b) {
            const char oem = AnsiToOem(static_cast<char>(b));
            m[b] = static_cast<unsigned char>(oem) < 32 ? ' ' : oem;
        }
        return m;
    }();
    return map;
}

// The bytes at which the reader stops copying: CR ends the line, Ctrl-Z ends the file,
// and LF ends the line when LfEndsLine is on.
constexpr ByteSet lineStops(bool lfEndsLine)
{
    ByteSet set {};
    set['\r'] = true;
    set[static_cast<unsigned char>(InTextFile::CtrlZ)] = true;
    set['\n'] = lfEndsLine;
    return set;
}

// Whether any of the eight bytes of `word` is below 0x20.
constexpr bool hasControlByte(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    return ((word - ones * 0x20) & ~word & ones * 0x80) != 0;
}

constexpr ByteSet StopsAtCr = lineStops(false);
constexpr ByteSet StopsAtCrOrLf = lineStops(true);
static_assert(
    std::ranges::find(StopsAtCrOrLf.begin() + 0x20, StopsAtCrOrLf.end(), true) == StopsAtCrOrLf.end(),
    "hasControlByte() finds every stop");

bool isBlankClass(unsigned char c)
{
    return c > 0 && c <= 32;
}
bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool isLatin(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isLetter(unsigned char c)
{
    return isLatin(c) || c >= 0xC0;
}
bool isIdentChar(unsigned char c)
{
    return isLetter(c) || isDigit(c) || c == '_';
}

void skipBlanks(LineScanner& s)
{
    while (isBlankClass(s.ScanChar))
        s.NextChar();
}

// Appends ScanChar to TokenText while there is room.
void append(LineScanner& s)
{
    if (s.TokenText.size() < static_cast<std::size_t>(MaxLineLen))
        s.TokenText.push_back(static_cast<char>(s.ScanChar));
}

// The value of an integer token (an optional minus and digits). A value beyond the
// 32-bit range saturates at INT_MIN or INT_MAX.
int integerValue(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

void scanQuoted(LineScanner& s, unsigned char quote)
{
    s.TokenKind = tkString;
    s.NextChar();
    while (s.ScanChar != quote && !s.AtLineEnd) {
        append(s);
        s.NextChar();
    }
    if (s.ScanChar == quote)
        s.NextChar();
    else
        s.ScanError(NoQuoteText);
}

void scanNumber(LineScanner& s)
{
    const ScanOptions& o = s.Options;
    s.TokenKind = tkInteger;
    bool allDigits = true;
    if (s.ScanChar == '-') {
        append(s);
        s.NextChar();
        if (o.AllowSpaces && s.ScanChar == ' ')
            s.NextChar();
    }
    for (;;) {
        const unsigned char c = s.ScanChar;
        if (!isDigit(c) && c != '.' && !(o.LooseNumbers && c > 32 && c != ','))
            break;
        append(s);
        if (c == '.')
            s.TokenKind = s.TokenKind == tkInteger ? tkReal : tkString;
        else if (!isDigit(c))
            allDigits = false;
        s.NextChar();
    }
    if (!allDigits)
        s.TokenKind = tkString;
}

void scanIdent(LineScanner& s)
{
    const ScanOptions& o = s.Options;
    if (!o.AllowIdent)
        s.ScanError(NoIdentText);
    s.TokenKind = tkIdent;
    while (s.ScanChar != ',' && s.ScanChar != 0) {
        append(s);
        s.NextChar();
        if ((!o.AllowSpaces && s.ScanChar == ' ') || (o.StrictIdent && !isIdentChar(s.ScanChar)))
            break;
    }
}

} // namespace

// The state at program start: an empty line, no token, the options' initial values.
LineScanner::LineScanner()
    : LineBuf {}
    , LineLen(0)
    , ScanPos(0)
    , ScanChar(0)
    , AtLineEnd(false)
    , TokenKind(tkEnd)
    , TokenInt(0)
    , ScanErrorFlag(false)
{
    TokenText.reserve(MaxLineLen);
    ScanErrorText.reserve(64);
}

// A line runs to the next CR (or LF with LfEndsLine) or the end of the file; bytes
// 0x80..0xFF are recoded from code page 866 when RecodeOem is on; characters beyond
// MaxLineLen are read and dropped. The CR and one LF right after it are skipped.
// Works on the file's block buffer: no call per byte.
void LineScanner::ReadLineBuf(InTextFile& file)
{
    int n = 0;
    const bool keepRaw = Options.KeepRawLine;
    if (keepRaw)
        RawLine.clear();
    if (!file.Eof()) {
        const ByteMap& map = Options.RecodeOem ? oemToAnsiMap() : IdentityMap;
        const ByteSet& stops = Options.LfEndsLine ? StopsAtCrOrLf : StopsAtCr;
        for (;;) {
            const std::string_view block = file.buffered();
            if (block.empty()) {
                if (!file.fill())
                    break;
                continue;
            }
            const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
            const std::size_t size = block.size();
            const std::size_t kept = std::min(size, static_cast<std::size_t>(MaxLineLen - n));
            char* out = LineBuf + n;
            std::size_t i = 0;
            // Eight bytes at a time while none of them is a control character (every stop
            // is one): no test per byte, and no recoding of ASCII, which both maps keep.
            for (std::uint64_t word; i + 8 <= kept; i += 8) {
                std::memcpy(&word, bytes + i, 8);
                if (hasControlByte(word))
                    break;
                if ((word & 0x8080808080808080) == 0) {
                    std::memcpy(out + i, &word, 8);
                    continue;
                }
                for (std::size_t k = 0; k < 8; ++k)
                    out[i + k] = map[bytes[i + k]];
            }
            while (i < kept && !stops[bytes[i]]) {
                out[i] = map[bytes[i]];
                ++i;
            }
            n += static_cast<int>(i);
            while (i < size && !stops[bytes[i]])
                ++i;
            if (keepRaw)
                RawLine.append(block.data(), i);
            file.consume(i);
            if (i < size) {
                if (bytes[i] == '\n')
                    file.consume(1); // ends the line; not stored
                else if (bytes[i] == InTextFile::CtrlZ && !file.Eof())
                    continue; // a Ctrl-Z with data after it, dropped: the line goes on
                break;
            }
        }
        if (file.Eoln())
            file.SkipLineEnd();
    }
    LineLen = n;
    LineBuf[n] = 0;
}

void LineScanner::SetLineBuf(std::string_view text)
{
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(MaxLineLen - 1));
    std::memcpy(LineBuf, text.data(), n);
    LineBuf[n] = 0;
    LineLen = static_cast<int>(n);
    RewindLine();
}

std::string_view LineScanner::CopyLineBuf(int start, int count) const
{
    if (count <= 0)
        return {};
    count = std::min(count, MaxLineLen);
    const long long first = std::max(start, 1);
    const long long last
        = std::min(static_cast<long long>(start) + count - 1, static_cast<long long>(LineLen));
    if (first > last)
        return {};
    return { LineBuf + first - 1, static_cast<std::size_t>(last - first + 1) };
}

void LineScanner::RewindLine()
{
    AtLineEnd = false;
    ScanChar = ' ';
    ScanPos = -1;
}

void LineScanner::NextChar()
{
    if (ScanPos < LineLen) {
        ++ScanPos;
        ScanChar = static_cast<unsigned char>(LineBuf[ScanPos]);
    } else {
        ScanChar = 0;
    }
    AtLineEnd = ScanChar == 0;
}

void LineScanner::NextToken()
{
    TokenText.clear();
    TokenInt = 0;
    ScanErrorFlag = false;

    skipBlanks(*this);
    if (AtLineEnd) {
        TokenKind = tkEnd;
        return;
    }

    const unsigned char c = ScanChar;
    if (c == '"' || c == '\'') {
        scanQuoted(*this, c);
    } else if ((Options.AllowNumbers && isDigit(c)) || c == '-') {
        scanNumber(*this);
    } else if (Options.StrictIdent && !isLetter(c)) {
        TokenKind = tkChar;
        append(*this);
        NextChar();
    } else {
        scanIdent(*this);
    }

    if (TokenText.empty() && TokenKind != tkString)
        TokenKind = tkEnd;
    if (TokenKind == tkInteger)
        TokenInt = integerValue(TokenText);

    skipBlanks(*this);
    if (Options.CommaSeparated && ScanChar == ',')
        NextChar();
    else if (!AtLineEnd)
        ScanError(NoCommaText);
}

void LineScanner::ScanError(std::string_view text)
{
    ScanErrorFlag = true;
    ScanErrorText.assign(ErrorPrefix);
    ScanErrorText.append(text);
    ScanErrorText.append(ErrorAtText);
    ScanErrorText.append(std::to_string(ScanPos));
    if (Options.ShowScanErrors && ShowScanError)
        ShowScanError(ScanErrorText);
}

namespace {

// a-z to A-Z, а-я to А-Я, ё to Ё; every other byte stays. One lookup per byte, since every
// record line of a name check goes through it.
constexpr std::array<char, 256> UpperTable = [] {
    std::array<char, 256> t {};
    for (int b = 0; b < 256; ++b) {
        int upper = b;
        if ((b >= 'a' && b <= 'z') || b >= 0xE0)
            upper = b - 0x20;
        else if (b == 0xB8) // ё
            upper = 0xA8;
        t[static_cast<std::size_t>(b)] = static_cast<char>(upper);
    }
    return t;
}();

// UpperTable on the eight bytes of `word` at once: a-z and 0xE0..0xFF less 0x20, 0xB8 less
// 0x10. The tests work on the low seven bits of each byte, which no sum carries out of.
constexpr std::uint64_t upperWord(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t high = ones * 0x80;
    const std::uint64_t low = word & ones * 0x7F;
    const std::uint64_t isHigh = word & high;
    const std::uint64_t atLeast61 = (low + ones * (0x80 - 0x61)) & high;
    const std::uint64_t atLeast7B = (low + ones * (0x80 - 0x7B)) & high;
    const std::uint64_t atLeastE0 = (low + ones * (0x80 - 0x60)) & high; // of the high bytes
    const std::uint64_t lowerLatin = ~isHigh & atLeast61 & ~atLeast7B;
    const std::uint64_t lowerCyrillic = isHigh & atLeastE0;
    const std::uint64_t notYo = low ^ ones * 0x38;
    const std::uint64_t yo = isHigh & ~((notYo + ones * 0x7F) | notYo) & high;
    return word - ((lowerLatin | lowerCyrillic) >> 2) - (yo >> 3);
}

static_assert([] {
    for (int b = 0; b < 256; ++b)
        if (upperWord(static_cast<std::uint64_t>(b) << 40)
            != static_cast<std::uint64_t>(static_cast<unsigned char>(UpperTable[static_cast<std::size_t>(b)]))
                << 40)
            return false;
    return true;
}());

} // namespace

char UpperCyr(char ch)
{
    return UpperTable[static_cast<unsigned char>(ch)];
}

void UpperCyrText(char* text, std::size_t size)
{
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= size; i += 8) {
        std::memcpy(&word, text + i, 8);
        word = upperWord(word);
        std::memcpy(text + i, &word, 8);
    }
    for (; i < size; ++i)
        text[i] = UpperTable[static_cast<unsigned char>(text[i])];
}

void LineScanner::UpperLineBuf()
{
    UpperCyrText(LineBuf, static_cast<std::size_t>(LineLen) + 1);
}

void LineScanner::WriteLineBufOem(OutTextFile& file) const
{
    const ByteMap& map = ansiToOemCopyMap();
    char out[LineBufSize];
    if (!Options.KeepRawLine) {
        const std::size_t n = strnlen(LineBuf, sizeof out);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = map[static_cast<unsigned char>(LineBuf[i])];
        file.Write(std::string_view(out, n));
        file.WriteLineEnd();
        return;
    }
    const ByteMap& read = Options.RecodeOem ? oemToAnsiMap() : IdentityMap;
    const auto* raw = reinterpret_cast<const unsigned char*>(RawLine.data());
    const std::size_t buffered = std::min(RawLine.size(), static_cast<std::size_t>(MaxLineLen));
    const auto length = static_cast<std::size_t>(LineLen);
    // A code page 866 byte the command left as it was is copied as it was read; a
    // Windows-1251 file is recoded whole, as its copy is in code page 866.
    const auto oemByte = [&](std::size_t i) {
        const bool asRead = Options.RecodeOem && i < buffered && read[raw[i]] == LineBuf[i];
        return asRead ? static_cast<char>(raw[i]) : map[static_cast<unsigned char>(LineBuf[i])];
    };
    // Eight ASCII bytes left as they were read are copied at once.
    const std::size_t wordsEnd = Options.RecodeOem ? std::min(length, buffered) : 0;
    std::size_t i = 0;
    for (std::uint64_t word, rawWord; i + 8 <= wordsEnd; i += 8) {
        std::memcpy(&word, LineBuf + i, 8);
        std::memcpy(&rawWord, raw + i, 8);
        if (word == rawWord && (word & 0x8080808080808080) == 0) {
            std::memcpy(out + i, &word, 8);
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k)
            out[k] = oemByte(k);
    }
    for (; i < length; ++i)
        out[i] = oemByte(i);
    file.Write(std::string_view(out, length));
    if (RawLine.size() > buffered && length == buffered) {
        // The end of a line longer than the buffer, which no command reads or changes.
        for (std::size_t k = buffered; k < RawLine.size(); ++k)
            file.Write(Options.RecodeOem ? RawLine[k] : map[raw[k]]);
    }
    file.WriteLineEnd();
}

} // namespace venqor
