#pragma once

// The text level of the session text reader: JSON strings with their escapes, numbers, literals, keys and
// containers, scanned in place as strictly as parse_json_strictly reads them (UTF-8, no key twice in a
// skipped object, finite numbers, nesting at most 64 deep). A fault throws StrictJsonError, which only
// the reader built on the scanner sees and turns into its failure text.
#include "foundation/json_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <forward_list>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#if defined(__GNUC__)
#define TV_COLD __attribute__((noinline, cold))
#define TV_NOINLINE __attribute__((noinline))
#define TV_INLINE inline __attribute__((always_inline))
#else
#define TV_INLINE inline
#define TV_COLD
#define TV_NOINLINE
#endif

namespace tv {

struct StrictJsonError {
    std::string message;
};

namespace strict_json {

inline constexpr std::size_t MAX_DEPTH = 64;
// Objects with more keys than this find repeats through a hash set rather than by looking back.
inline constexpr std::size_t LINEAR_KEY_CHECK = 16;

[[noreturn]] void refuse_repeat(std::string_view key);

template <typename Word> Word load(const char* from)
{
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

// Lengths first: most keys of one object differ in length, and then no bytes need comparing. Keys of
// up to 16 bytes are compared as two words each (overlapping when shorter), without a library call.
TV_INLINE bool same_text(std::string_view a, std::string_view b)
{
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8 && n <= 16)
        return load<std::uint64_t>(x) == load<std::uint64_t>(y)
            && load<std::uint64_t>(x + n - 8) == load<std::uint64_t>(y + n - 8);
    if (n >= 4 && n < 8)
        return load<std::uint32_t>(x) == load<std::uint32_t>(y)
            && load<std::uint32_t>(x + n - 4) == load<std::uint32_t>(y + n - 4);
    if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            if (x[i] != y[i])
                return false;
        return true;
    }
    return std::memcmp(x, y, n) == 0;
}

// Bytes that stand for themselves in a text: printable ASCII but the quote and the backslash. Runs of
// them are passed over at once, as most of a file's texts are nothing else.
inline constexpr std::array<bool, 256> PLAIN_TEXT_BYTES = [] {
    std::array<bool, 256> plain {};
    for (int c = 0x20; c < 0x80; ++c)
        plain[std::size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

// Keys of one object seen so far, for objects whose keys are not known in advance. Keys that lie in
// the text are kept as views of it (the text outlives the read); decoded ones get a copy of their own.
class KeySet {
public:
    KeySet() = default;
    explicit KeySet(std::string_view text)
        : m_text(text)
    {
    }

    // Forgets the keys and keeps the room.
    void clear()
    {
        m_small.clear();
        m_large.clear();
        m_copies.clear();
    }

    void add(std::string_view key)
    {
        if (m_large.empty() && m_small.size() < LINEAR_KEY_CHECK) {
            for (const auto& seen : m_small)
                if (same_text(seen, key))
                    refuse_repeat(key);
            m_small.push_back(kept(key));
            return;
        }
        if (m_large.empty())
            m_large.insert(m_small.begin(), m_small.end());
        if (m_large.count(key))
            refuse_repeat(key);
        m_large.insert(kept(key));
    }

private:
    std::string_view kept(std::string_view key)
    {
        if (key.empty())
            return {};
        const auto* text = m_text.data();
        if (std::less_equal<>()(text, key.data())
            && std::less_equal<>()(key.data() + key.size(), text + m_text.size()))
            return key;
        m_copies.emplace_front(key);
        return m_copies.front();
    }

    std::string_view m_text;
    std::vector<std::string_view> m_small;
    std::unordered_set<std::string_view> m_large;
    // A list never moves what it holds, so the views of the copies stay valid.
    std::forward_list<std::string> m_copies;
};

// A number as the document reader types it: whole numbers that fit 64 bits stay whole.
struct Number {
    enum class Kind { NEGATIVE, UNSIGNED, FLOAT } kind = Kind::UNSIGNED;
    std::int64_t negative = 0;
    std::uint64_t whole = 0;
    double real = 0;

    double as_double() const
    {
        switch (kind) {
        case Kind::NEGATIVE: return static_cast<double>(negative);
        case Kind::UNSIGNED: return static_cast<double>(whole);
        case Kind::FLOAT: return real;
        }
        return real;
    }
};

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of eight digits, the first the highest.
inline std::uint32_t eight_digits(const char* from)
{
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    word = (word & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
    word = (word & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
    return static_cast<std::uint32_t>((word & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32);
}

// The digits [from, from + count) appended to `value`; count + value's digits stay within 19.
inline std::uint64_t append_digits(std::uint64_t value, const char* from, std::ptrdiff_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    for (; count >= 8; count -= 8, from += 8)
        value = value * 100'000'000 + eight_digits(from);
#endif
    for (std::ptrdiff_t i = 0; i < count; ++i)
        value = value * 10 + static_cast<unsigned>(from[i] - '0');
    return value;
}

} // namespace strict_json

// Scans one text from its start. Every operation starts at the first byte of what it scans (blanks
// already passed over, except where it says otherwise) and leaves `cursor()` just past it.
class StrictJsonScanner {
public:
    using Number = strict_json::Number;
    using KeySet = strict_json::KeySet;

    explicit StrictJsonScanner(std::string_view text)
        : m_begin(text.data())
        , m_at(text.data())
        , m_end(text.data() + text.size())
    {
    }

    std::string_view text() const
    {
        return std::string_view(m_begin, static_cast<std::size_t>(m_end - m_begin));
    }
    const char* cursor() const { return m_at; }
    bool at_end() const { return m_at == m_end; }
    // Back to a place scanned before, to scan it again another way.
    void rewind(const char* to) { m_at = to; }

    // A view of the scanned text itself, not of a decoded copy.
    bool in_text(std::string_view view) const
    {
        return std::less_equal<>()(m_begin, view.data())
            && std::less_equal<>()(view.data() + view.size(), m_end);
    }

    // A syntax fault at the current byte, as "parse error at byte N: syntax error - what; expected ...".
    // Out of line and cold, so that the checks on the way stay small enough to be inlined.
    [[noreturn]] TV_COLD void syntax(const char* what, const char* expected = nullptr) const;
    [[noreturn]] void syntax(const std::string& what) const { syntax(what.c_str()); }

    // A byte order mark, as the document reader passes over one; a broken one is refused.
    void skip_byte_order_mark()
    {
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0)
            m_at += 3;
        else if (m_at < m_end && static_cast<unsigned char>(*m_at) == 0xEF)
            syntax("invalid BOM; must be 0xEF 0xBB 0xBF if given");
    }

    TV_INLINE void skip_blanks()
    {
        // One test for the usual case of no blank at all.
        if (m_at == m_end || static_cast<unsigned char>(*m_at) > ' ')
            return;
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    TV_INLINE char peek() const
    {
        if (m_at == m_end)
            syntax("unexpected end of input");
        return *m_at;
    }

    void expect(char c, const char* what)
    {
        if (m_at == m_end)
            syntax("unexpected end of input", what);
        if (*m_at != c)
            syntax("unexpected character", what);
        ++m_at;
    }

    // After a member or an item, blanks before it included: true for another one (blanks after the
    // comma passed over), false at the end of the container.
    TV_INLINE bool next_in(char close, const char* what)
    {
        skip_blanks();
        if (m_at == m_end)
            syntax("unexpected end of input", what);
        if (*m_at == ',') {
            ++m_at;
            skip_blanks();
            return true;
        }
        if (*m_at == close) {
            ++m_at;
            --m_depth;
            return false;
        }
        syntax("unexpected character", what);
    }

    // Opens an object or array already seen at cursor(); false when it is empty (and closed again).
    bool open_container(char close)
    {
        open();
        skip_blanks();
        if (m_at < m_end && *m_at == close) {
            ++m_at;
            --m_depth;
            return false;
        }
        return true;
    }

    // A string at cursor(): a view of the text itself when it has no escapes, else decoded into `scratch`.
    TV_INLINE std::string_view read_string(std::string& scratch)
    {
        ++m_at; // the opening quote
        const char* start = m_at;
        skip_plain_text();
        // Most texts are one plain run: kept small enough to be inlined into the callers.
        if (m_at != m_end && *m_at == '"')
            return std::string_view(start, static_cast<std::size_t>(m_at++ - start));
        return read_string_rest(start, scratch);
    }

    // A number's text as the grammar reads it, with what a quick conversion needs.
    struct NumberText {
        const char* start = nullptr;
        bool negative = false;
        bool real = false;
        // The digits before and after the point.
        const char* whole = nullptr;
        std::ptrdiff_t whole_digits = 0;
        const char* fraction = nullptr;
        std::ptrdiff_t fraction_digits = 0;
        // Capped: beyond the cap it only says "huge".
        long exponent = 0;
    };

    // A number at cursor() (a minus or a digit), scanned and not converted.
    TV_INLINE NumberText scan_number()
    {
        using strict_json::is_digit;
        NumberText out;
        out.start = m_at;
        if (*m_at == '-') {
            out.negative = true;
            ++m_at;
        }
        if (m_at == m_end || !is_digit(*m_at))
            syntax("invalid number; expected digit after '-'");
        out.whole = m_at;
        m_at = *m_at == '0' ? m_at + 1 : skip_digits(m_at);
        out.whole_digits = m_at - out.whole;
        if (m_at < m_end && *m_at == '.') {
            ++m_at;
            out.real = true;
            out.fraction = m_at;
            m_at = skip_digits(m_at);
            out.fraction_digits = m_at - out.fraction;
            if (out.fraction_digits == 0)
                syntax("invalid number; expected digit after '.'");
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            out.real = true;
            bool below_one = false;
            if (m_at < m_end && (*m_at == '+' || *m_at == '-'))
                below_one = *m_at++ == '-';
            const char* from = m_at;
            for (; m_at < m_end && is_digit(*m_at); ++m_at)
                if (out.exponent < 100'000)
                    out.exponent = out.exponent * 10 + (*m_at - '0');
            if (m_at == from)
                syntax("invalid number; expected digit after exponent sign");
            if (below_one)
                out.exponent = -out.exponent;
        }
        return out;
    }

    // True when the number is surely finite as a double: below 10^308. Others need the conversion.
    static bool surely_finite(const NumberText& number)
    {
        return number.whole_digits + std::max(number.exponent, 0L) <= 308;
    }

    // A number at cursor(), typed as the document reader types it; one beyond the double range is refused.
    Number read_number_token()
    {
        using strict_json::append_digits;
        const NumberText text = scan_number();
        Number out;
        if (!text.real) {
            if (text.whole_digits <= (text.negative ? 18 : 19)) {
                const std::uint64_t value = append_digits(0, text.whole, text.whole_digits);
                if (text.negative) {
                    out.kind = Number::Kind::NEGATIVE;
                    out.negative = -static_cast<std::int64_t>(value);
                } else {
                    out.kind = Number::Kind::UNSIGNED;
                    out.whole = value;
                }
                return out;
            }
        } else if (text.whole_digits + text.fraction_digits <= 19) {
            // When the digits as one whole and the power of ten are both exact doubles, one rounding
            // gives what the full conversion gives.
            static constexpr double POWERS[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
            constexpr std::uint64_t EXACT_LIMIT = std::uint64_t(1) << 53;
            const std::uint64_t digits = append_digits(
                append_digits(0, text.whole, text.whole_digits), text.fraction, text.fraction_digits);
            const long scale = text.exponent - static_cast<long>(text.fraction_digits);
            if (digits <= EXACT_LIMIT && scale >= -22 && scale <= 22) {
                double value = static_cast<double>(digits);
                if (scale < 0)
                    value /= POWERS[-scale];
                else
                    value *= POWERS[scale];
                out.kind = Number::Kind::FLOAT;
                out.real = text.negative ? -value : value;
                return out;
            }
        }
        return convert_number(text);
    }

    // The exact conversion of the number text just scanned, up to cursor().
    Number convert_number(const NumberText& text) const;

    // A number whose value is not kept: refused only where read_number_token refuses it.
    void check_number_token()
    {
        const NumberText text = scan_number();
        if (!surely_finite(text))
            convert_number(text);
    }

    TV_INLINE void read_literal(std::string_view word)
    {
        if (static_cast<std::size_t>(m_end - m_at) < word.size()
            || std::memcmp(m_at, word.data(), word.size()) != 0)
            syntax("invalid literal");
        m_at += word.size();
    }

    // Any value, checked as strictly as the ones read, and dropped. Nested containers are followed on
    // a stack of their own, never by recursion. Blanks before the value are passed over too.
    void skip_value();

    // The colon after a key, with the blanks around it; written files have none.
    TV_INLINE void read_colon()
    {
        if (m_at != m_end && *m_at == ':') {
            ++m_at;
        } else {
            skip_blanks();
            expect(':', "':'");
        }
        skip_blanks();
    }

    // A member's key and the colon after it; the key goes into `keys` when given.
    std::string_view read_member_key(std::string& scratch, KeySet* keys)
    {
        if (m_at == m_end)
            syntax("unexpected end of input; expected string literal");
        if (*m_at != '"')
            syntax("unexpected character; expected string literal");
        const std::string_view key = read_string(scratch);
        if (keys)
            keys->add(key);
        read_colon();
        return key;
    }

    // A member's key and the colon after it, as read_member_key reads it. When the text holds `expected`
    // there, it is taken by one comparison instead of a scan for the closing quote: the key of a written
    // file is most often the field that follows the last one. A key without quotes or backslashes
    // that matches byte for byte is that key.
    TV_INLINE std::string_view read_member_key(std::string& scratch, std::string_view expected)
    {
        const std::size_t n = expected.size();
        if (n != 0 && static_cast<std::size_t>(m_end - m_at) >= n + 2 && m_at[0] == '"' && m_at[n + 1] == '"'
            && strict_json::same_text(std::string_view(m_at + 1, n), expected)) {
            const std::string_view key(m_at + 1, n);
            m_at += n + 2;
            read_colon();
            return key;
        }
        return read_member_key(scratch, nullptr);
    }

private:
    void open()
    {
        if (m_depth >= strict_json::MAX_DEPTH)
            throw StrictJsonError { "nesting deeper than " + std::to_string(strict_json::MAX_DEPTH)
                + " levels" };
        ++m_depth;
        ++m_at;
    }

    // Passes over the plain bytes at m_at, eight at a time while eight are left.
    TV_INLINE void skip_plain_text()
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        while (m_end - m_at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, m_at, 8);
            if (const std::uint64_t stops = non_plain_bytes(word)) {
                m_at += __builtin_ctzll(stops) / 8;
                return;
            }
            m_at += 8;
        }
#endif
        while (m_at != m_end && strict_json::PLAIN_TEXT_BYTES[static_cast<unsigned char>(*m_at)])
            ++m_at;
    }

    // The top bit of each byte of `word` that is not plain text. Bytes above the first such one may be
    // marked wrongly (a borrow runs upwards), never bytes below it, so its position is exact.
    static std::uint64_t non_plain_bytes(std::uint64_t word)
    {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t tops = 0x8080808080808080ull;
        const std::uint64_t quote = word ^ (ones * '"');
        const std::uint64_t backslash = word ^ (ones * '\\');
        const std::uint64_t control = (word - ones * 0x20) & ~word;
        const std::uint64_t quotes = (quote - ones) & ~quote;
        const std::uint64_t backslashes = (backslash - ones) & ~backslash;
        return (control | quotes | backslashes | word) & tops;
    }

    // The rest of a string whose first run of plain bytes, from `start`, stopped at anything but the
    // closing quote.
    TV_NOINLINE std::string_view read_string_rest(const char* start, std::string& scratch);
    void read_escape(std::string& out);
    unsigned read_hex4();

    // Past the digits from `from` on, eight at a time while eight are left.
    const char* skip_digits(const char* from) const
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        while (m_end - from >= 8) {
            std::uint64_t word;
            std::memcpy(&word, from, 8);
            if (const std::uint64_t stops = non_digit_bytes(word))
                return from + __builtin_ctzll(stops) / 8;
            from += 8;
        }
#endif
        while (from != m_end && strict_json::is_digit(*from))
            ++from;
        return from;
    }

    // Nonzero bits in each byte of `word` that is not a digit; as with non_plain_bytes, the first
    // such byte is exact (a carry runs upwards).
    static std::uint64_t non_digit_bytes(std::uint64_t word)
    {
        constexpr std::uint64_t highs = 0xF0F0F0F0F0F0F0F0ull;
        constexpr std::uint64_t threes = 0x3030303030303030ull;
        return ((word & highs) ^ threes) | (((word + 0x0606060606060606ull) & highs) ^ threes);
    }

    void skip_scalar(std::string& scratch);

    const char* m_begin;
    const char* m_at;
    const char* m_end;
    std::size_t m_depth = 0;
};

} // namespace tv
