#include "trainer/model/session_text_reader.h"

#include "foundation/json_text.h"
#include "foundation/poker_notation.h"
#include "foundation/text_format.h"
#include "trainer/model/document_path.h"
#include "trainer/model/hand_tally.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <functional>
#include <limits>
#include <set>
#include <unordered_set>
#include <vector>

namespace tv {

namespace {

constexpr std::size_t MAX_DEPTH = 64;
// Objects with more keys than this find repeats through a hash set rather than by looking back.
constexpr std::size_t LINEAR_KEY_CHECK = 16;

// Bytes that stand for themselves in a text: printable ASCII but the quote and the backslash. Runs of
// them are passed over at once, as most of a file's texts are nothing else.
constexpr std::array<bool, 256> PLAIN_TEXT_BYTES = [] {
    std::array<bool, 256> plain {};
    for (int c = 0x20; c < 0x80; ++c)
        plain[std::size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

#if defined(__GNUC__)
#define TV_COLD __attribute__((noinline, cold))
#define TV_NOINLINE __attribute__((noinline))
#define TV_INLINE inline __attribute__((always_inline))
#else
#define TV_INLINE inline
#define TV_COLD
#define TV_NOINLINE
#endif

// Thrown and caught inside this file only.
struct ReadError {
    std::string message;
};

using Path = DocumentPath;

[[noreturn]] TV_COLD void refuse(const Path& path, const std::string& what)
{
    const std::string where = path.text();
    throw ReadError { (where.empty() ? std::string("the document") : where) + ": " + what };
}

// Spares the callers building the text on the way.
[[noreturn]] TV_COLD void refuse(const Path& path, const char* what)
{
    refuse(path, std::string(what));
}

[[noreturn]] TV_COLD void refuse_repeat(std::string_view key)
{
    throw ReadError { "key \"" + std::string(key) + "\" appears twice in one object" };
}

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

// A digest of a hand's cells, to know the hand again in a later read of its file; never stored. Sixteen
// bytes a step, each step one wide multiply, where the library's string hash takes several per eight.
std::uint64_t digest_of(std::string_view text)
{
    constexpr std::uint64_t K0 = 0xa0761d6478bd642full;
    constexpr std::uint64_t K1 = 0xe7037ed1a0b428dbull;
    constexpr std::uint64_t K2 = 0x8ebc6af09c88c6e3ull;
    __extension__ typedef unsigned __int128 Wide;
    const auto mix = [](std::uint64_t a, std::uint64_t b) {
        const Wide product = static_cast<Wide>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    };
    const char* at = text.data();
    std::size_t left = text.size();
    std::uint64_t h = mix(left ^ K0, K1);
    for (; left > 16; left -= 16, at += 16)
        h = mix(load<std::uint64_t>(at) ^ K1, load<std::uint64_t>(at + 8) ^ h);
    // The last one to sixteen bytes, read as two words that overlap when fewer than sixteen are left.
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    if (left >= 8) {
        a = load<std::uint64_t>(at);
        b = load<std::uint64_t>(at + left - 8);
    } else if (left >= 4) {
        a = load<std::uint32_t>(at);
        b = load<std::uint32_t>(at + left - 4);
    } else if (left > 0) {
        a = (std::uint64_t(std::uint8_t(at[0])) << 16) | (std::uint64_t(std::uint8_t(at[left / 2])) << 8)
            | std::uint8_t(at[left - 1]);
    }
    return mix(mix(a ^ K1, b ^ h) ^ K2, text.size() ^ K0);
}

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

// Indexes of one object seen so far: a list while they ascend, as written files have them, a tree
// once one does not.
class IndexSet {
public:
    void clear()
    {
        m_ascending.clear();
        m_other.clear();
    }
    // False when the index was seen before.
    bool add(int index)
    {
        if (m_other.empty()) {
            if (m_ascending.empty() || index > m_ascending.back()) {
                m_ascending.push_back(index);
                return true;
            }
            m_other.insert(m_ascending.begin(), m_ascending.end());
        }
        return m_other.insert(index).second;
    }

private:
    std::vector<int> m_ascending;
    std::set<int> m_other;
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

// Field names of one object type, in the order a missing one is reported.
template <std::size_t N> using Fields = std::array<std::string_view, N>;

template <std::size_t N> int field_index(const Fields<N>& fields, std::string_view key)
{
    for (std::size_t i = 0; i < N; ++i)
        if (same_text(fields[i], key))
            return static_cast<int>(i);
    return -1;
}

constexpr Fields<4> ENTRY_FIELDS { "current_hand_infos", "hand_history_entry", "session_settings",
    "session_stats" };
constexpr Fields<2> RECORD_FIELDS { "hand_info", "game_states" };
constexpr Fields<8> SUMMARY_FIELDS { "situation", "preflop_action", "eff_stack", "hero_pos", "hero_hand",
    "villain_hand", "board", "ev_total_loss" };
constexpr Fields<7> SETTINGS_FIELDS { "session_name", "pre_post", "hero_pos", "situation", "board",
    "mixing_threshold", "stop_hand_after" };
constexpr Fields<12> STATS_FIELDS { "best_actions", "correct_actions", "mistake_actions", "blunder_actions",
    "current_hand_ev_loss", "avg_action_ev_loss", "avg_hand_ev_loss", "total_ev_loss", "action_evs",
    "hand_evs", "session_begin", "session_duration" };
constexpr Fields<15> STATE_FIELDS { "current_node", "current_node_type", "situation", "eff_stack_size",
    "player_to_act", "preflop_pot_size", "pot_size", "board", "sb_bet_size", "sb_stack_size", "bb_bet_size",
    "bb_stack_size", "btn_bet_size", "btn_stack_size", "betting_actions" };
constexpr Fields<6> DECISION_FIELDS { "pos", "frequencies", "ranking", "evs", "ev_diffs", "used_action" };
constexpr Fields<3> STREET_FIELDS { "pot_size", "cards", "street" };

// Which fields of an object were met; a second meeting is a repeated key.
class Seen {
public:
    void mark(int index, std::string_view key)
    {
        const std::uint32_t bit = 1u << index;
        if (m_bits & bit)
            refuse_repeat(key);
        m_bits |= bit;
    }
    template <std::size_t N> void require(const Fields<N>& fields, const Path& path) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (!(m_bits & (1u << i)))
                refuse(path, "lacks \"" + std::string(fields[i]) + "\"");
    }

private:
    std::uint32_t m_bits = 0;
};

class Reader {
public:
    explicit Reader(std::string_view text, StepReading steps = StepReading::BUILD,
        std::map<int, std::uint64_t>* cells_digests = nullptr)
        : m_begin(text.data())
        , m_at(text.data())
        , m_end(text.data() + text.size())
        , m_steps(steps)
        , m_cells_digests(cells_digests)
        , m_map_keys(text)
    {
    }

    SessionHistory read_document()
    {
        // The document reader passes over a byte order mark.
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0)
            m_at += 3;
        else if (m_at < m_end && static_cast<unsigned char>(*m_at) == 0xEF)
            syntax("invalid BOM; must be 0xEF 0xBB 0xBF if given");
        skip_blanks();
        SessionHistory out = read_indexed<SessionEntry>(Path(),
            [this](const Path& at, int index, SessionEntry& entry) { read_entry_into(at, index, entry); });
        skip_blanks();
        if (m_at != m_end)
            syntax("unexpected text after the document; expected end of input");
        return out;
    }

private:
    // Text level.

    std::string_view text() const
    {
        return std::string_view(m_begin, static_cast<std::size_t>(m_end - m_begin));
    }

    // A view of the document itself, not of a decoded copy.
    bool in_text(std::string_view view) const
    {
        return std::less_equal<>()(m_begin, view.data())
            && std::less_equal<>()(view.data() + view.size(), m_end);
    }

    [[noreturn]] void syntax(const std::string& what) const { syntax(what.c_str()); }

    // Out of line and cold, so that the checks on the way stay small enough to be inlined.
    [[noreturn]] TV_COLD void syntax(const char* what, const char* expected = nullptr) const
    {
        std::string message
            = "parse error at byte " + std::to_string(m_at - m_begin) + ": syntax error - " + what;
        if (expected)
            message.append("; expected ").append(expected);
        throw ReadError { std::move(message) };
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

    void open()
    {
        if (m_depth >= MAX_DEPTH)
            throw ReadError { "nesting deeper than " + std::to_string(MAX_DEPTH) + " levels" };
        ++m_depth;
        ++m_at;
    }

    // After a member or an item: true for another one, false at the end of the container.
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

    // Opens an object or array already seen at m_at; false when it is empty (and closed again).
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

    unsigned read_hex4()
    {
        if (m_end - m_at < 4)
            syntax("invalid string: '\\u' must be followed by 4 hex digits");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = json_text::hex_digit(m_at[i]);
            if (digit < 0)
                syntax("invalid string: '\\u' must be followed by 4 hex digits");
            value = value * 16 + static_cast<unsigned>(digit);
        }
        m_at += 4;
        return value;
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
        while (m_at != m_end && PLAIN_TEXT_BYTES[static_cast<unsigned char>(*m_at)])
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

    // A string at m_at: a view of the text itself when it has no escapes, else decoded into `scratch`.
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

    // The rest of a string whose first run of plain bytes, from `start`, stopped at anything but the
    // closing quote.
    TV_NOINLINE std::string_view read_string_rest(const char* start, std::string& scratch)
    {
        bool escaped = false;
        for (bool first = true;; first = false) {
            const char* run = m_at;
            if (!first)
                skip_plain_text();
            if (escaped && m_at != run)
                scratch.append(run, static_cast<std::size_t>(m_at - run));
            if (m_at == m_end)
                syntax("invalid string: missing closing quote; unexpected end of input");
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                if (!escaped) {
                    const std::string_view out(start, static_cast<std::size_t>(m_at - start));
                    ++m_at;
                    return out;
                }
                ++m_at;
                return scratch;
            }
            if (c < 0x20)
                syntax("invalid string: control character must be escaped");
            if (c == '\\') {
                if (!escaped) {
                    scratch.assign(start, static_cast<std::size_t>(m_at - start));
                    escaped = true;
                }
                read_escape(scratch);
                continue;
            }
            std::size_t length = 1;
            if (c >= 0x80) {
                length = json_text::utf8_sequence(m_at, m_end);
                if (length == 0)
                    syntax("invalid string: ill-formed UTF-8 byte");
            }
            if (escaped)
                scratch.append(m_at, length);
            m_at += length;
        }
    }

    void read_escape(std::string& out)
    {
        ++m_at; // the backslash
        if (m_at == m_end)
            syntax("invalid string: unexpected end of input after '\\'");
        const char c = *m_at++;
        switch (c) {
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case '/': out += '/'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': break;
        default: syntax("invalid string: forbidden character after backslash");
        }
        unsigned code = read_hex4();
        if (code >= 0xDC00 && code <= 0xDFFF)
            syntax("invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
                syntax("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
            m_at += 2;
            const unsigned low = read_hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                syntax("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        json_text::append_utf8(out, code);
    }

    static bool is_digit(char c)
    {
        return c >= '0' && c <= '9';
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
        while (from != m_end && is_digit(*from))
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

    // The value of eight digits, the first the highest.
    static std::uint32_t eight_digits(const char* from)
    {
        std::uint64_t word;
        std::memcpy(&word, from, 8);
        word = (word & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
        word = (word & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
        return static_cast<std::uint32_t>((word & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32);
    }

    TV_INLINE NumberText scan_number()
    {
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

    // The digits [from, from + count) appended to `value`; count + value's digits stay within 19.
    static std::uint64_t append_digits(std::uint64_t value, const char* from, std::ptrdiff_t count)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        for (; count >= 8; count -= 8, from += 8)
            value = value * 100'000'000 + eight_digits(from);
#endif
        for (std::ptrdiff_t i = 0; i < count; ++i)
            value = value * 10 + static_cast<unsigned>(from[i] - '0');
        return value;
    }

    // True when the number is surely finite as a double: below 10^308. Others need the conversion.
    static bool surely_finite(const NumberText& number)
    {
        return number.whole_digits + std::max(number.exponent, 0L) <= 308;
    }

    Number read_number_token()
    {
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

    // The exact conversion of the number text just scanned, up to m_at.
    Number convert_number(const NumberText& text) const
    {
        const char* start = text.start;
        Number out;
        if (!text.real) {
            if (text.negative) {
                const auto [end, ec] = std::from_chars(start, m_at, out.negative);
                if (ec == std::errc() && end == m_at) {
                    out.kind = Number::Kind::NEGATIVE;
                    return out;
                }
            } else {
                const auto [end, ec] = std::from_chars(start, m_at, out.whole);
                if (ec == std::errc() && end == m_at) {
                    out.kind = Number::Kind::UNSIGNED;
                    return out;
                }
            }
            // Whole numbers beyond 64 bits are read as floating point, as the document reader does.
        }
        out.kind = Number::Kind::FLOAT;
        const auto [end, ec] = std::from_chars(start, m_at, out.real);
        if (ec == std::errc() && end == m_at)
            return out;
        // Out of range: below the smallest value it comes out as (signed) zero, above it is refused.
        out.real = json_text::strtod_c(start, m_at);
        if (!std::isfinite(out.real))
            throw ReadError { "number " + std::string(start, m_at) + " is not finite" };
        return out;
    }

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
    // a stack of their own, never by recursion.
    void skip_value()
    {
        struct Frame {
            bool object;
            KeySet keys;
        };
        std::vector<Frame> frames;
        std::string scratch;
        for (;;) {
            skip_blanks();
            const char c = peek();
            bool opened = false;
            if (c == '{' || c == '[') {
                const char close = c == '{' ? '}' : ']';
                if (open_container(close)) {
                    frames.push_back(Frame { c == '{', KeySet(text()) });
                    opened = true;
                }
            } else {
                skip_scalar(scratch);
            }
            if (opened) {
                if (frames.back().object) {
                    read_member_key(scratch, &frames.back().keys);
                }
                continue;
            }
            // A value ended: close what ends with it, then go on to the next member or item.
            for (;;) {
                if (frames.empty())
                    return;
                Frame& top = frames.back();
                if (next_in(top.object ? '}' : ']', top.object ? "',' or '}'" : "',' or ']'")) {
                    if (top.object)
                        read_member_key(scratch, &top.keys);
                    break;
                }
                frames.pop_back();
            }
        }
    }

    void skip_scalar(std::string& scratch)
    {
        const char c = *m_at;
        if (c == '"')
            read_string(scratch);
        else if (c == '-' || is_digit(c))
            check_number_token();
        else if (c == 't')
            read_literal("true");
        else if (c == 'f')
            read_literal("false");
        else if (c == 'n')
            read_literal("null");
        else
            syntax("invalid literal");
    }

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
            && same_text(std::string_view(m_at + 1, n), expected)) {
            const std::string_view key(m_at + 1, n);
            m_at += n + 2;
            read_colon();
            return key;
        }
        return read_member_key(scratch, nullptr);
    }

    // Typed level. Each reader starts at its value's first character, after blanks.

    // A value of the wrong kind: checked as text first, so that broken text is reported as such.
    [[noreturn]] TV_COLD void refuse_value(const Path& path, const char* what)
    {
        skip_value();
        refuse(path, what);
    }
    [[noreturn]] void refuse_value(const Path& path, const std::string& what)
    {
        refuse_value(path, what.c_str());
    }

    bool at_null()
    {
        if (m_at < m_end && *m_at == 'n') {
            read_literal("null");
            return true;
        }
        return false;
    }

    // Calls `member(key, path of the value)` for every member; it reads the value and returns true, or
    // returns false to have the value checked and dropped.
    // `expected()` names the key most likely next, or nothing.
    template <typename Member, typename Expected = std::string_view (*)()>
    void read_object(
        const Path& path, Member member, Expected expected = [] { return std::string_view(); })
    {
        if (peek() != '{')
            refuse_value(path, "is not an object");
        if (!open_container('}'))
            return;
        // Made at the first member nobody reads, which most objects never have.
        std::optional<KeySet> others;
        std::string scratch;
        do {
            const std::string_view key = read_member_key(scratch, expected());
            const Path at(path, key);
            if (!member(key, at)) {
                if (!others)
                    others.emplace(text());
                others->add(key);
                skip_value();
            }
        } while (next_in('}', "',' or '}'"));
    }

    // An object of named fields: `member(field index, path)` reads each known one.
    template <std::size_t N, typename Member>
    Seen read_fields(const Path& path, const Fields<N>& fields, Member member)
    {
        Seen seen;
        // Written files keep the fields in order: the one after the last found is tried first.
        std::size_t next = 0;
        read_object(
            path,
            [&](std::string_view key, const Path& at) {
                const int index = next < N && same_text(fields[next], key) ? static_cast<int>(next)
                                                                           : field_index(fields, key);
                if (index < 0)
                    return false;
                next = static_cast<std::size_t>(index) + 1;
                seen.mark(index, key);
                member(index, at);
                return true;
            },
            [&] { return next < N ? fields[next] : std::string_view(); });
        seen.require(fields, path);
        return seen;
    }

    std::string read_text(const Path& path)
    {
        if (peek() != '"')
            refuse_value(path, "is not a text");
        std::string scratch;
        const std::string_view view = read_string(scratch);
        if (view.data() == scratch.data())
            return scratch;
        return std::string(view);
    }

    // What read_text takes and refuses, without keeping the text.
    void check_text(const Path& path)
    {
        std::string scratch;
        read_text_view(path, scratch);
    }

    // A text as a view of the document, or of `scratch` when it holds escapes.
    std::string_view read_text_view(const Path& path, std::string& scratch)
    {
        if (peek() != '"')
            refuse_value(path, "is not a text");
        return read_string(scratch);
    }

    // A text into `out`, whose room is used again.
    void read_text_into(const Path& path, std::string& out)
    {
        std::string scratch;
        const std::string_view view = read_text_view(path, scratch);
        out.assign(view.data(), view.size());
    }

    std::optional<std::string> read_optional_text(const Path& path)
    {
        if (at_null())
            return std::nullopt;
        return read_text(path);
    }

    std::optional<Number> maybe_number()
    {
        const char c = peek();
        if (c == '-' || is_digit(c))
            return read_number_token();
        return std::nullopt;
    }

    double read_number(const Path& path)
    {
        const char c = peek();
        if (c != '-' && !is_digit(c))
            refuse_value(path, "is not a number");
        return read_number_token().as_double();
    }

    // What read_number of the same text takes and refuses, with the same reasons, for a number whose
    // value is not kept.
    void check_number(const Path& path)
    {
        const char c = peek();
        if (c != '-' && !is_digit(c))
            refuse_value(path, "is not a number");
        check_number_token();
    }

    int read_whole(const Path& path)
    {
        const auto number = maybe_number();
        if (number && number->kind == Number::Kind::UNSIGNED) {
            if (number->whole > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                refuse(path, "is out of range");
            return static_cast<int>(number->whole);
        }
        if (number && number->kind == Number::Kind::NEGATIVE) {
            if (number->negative < std::numeric_limits<int>::min())
                refuse(path, "is out of range");
            return static_cast<int>(number->negative);
        }
        if (!number)
            refuse_value(path, "is not a whole number");
        refuse(path, "is not a whole number");
    }

    Decimal read_decimal(const Path& path)
    {
        const auto number = maybe_number();
        if (!number)
            refuse_value(path, "is not a number");
        if (number->kind != Number::Kind::FLOAT) {
            const auto value = Decimal::from_string(number->kind == Number::Kind::UNSIGNED
                    ? std::to_string(number->whole)
                    : std::to_string(number->negative));
            if (!value)
                refuse(path, "is out of range");
            return *value;
        }
        if (const auto value = Decimal::from_string(repr_double(number->real)))
            return *value;
        refuse(path, "is no exact decimal");
    }

    // What read_decimal of the same text would accept, without building the value: every finite
    // floating-point number is an exact decimal (its shortest form has at most 17 digits and a small
    // exponent), and so is every whole number of at most 18 digits. Others take read_decimal's road.
    void check_decimal(const Path& path)
    {
        const char* start = m_at;
        const char c = peek();
        if (c != '-' && !is_digit(c))
            refuse_value(path, "is not a number");
        // Most amounts are settled by their text alone.
        const NumberText text = scan_number();
        if (text.real ? surely_finite(text) : text.whole_digits <= 18)
            return;
        m_at = start;
        constexpr std::uint64_t WHOLE_LIMIT = 1'000'000'000'000'000'000ull;
        const auto number = maybe_number();
        if (number->kind == Number::Kind::FLOAT
            || (number->kind == Number::Kind::UNSIGNED && number->whole < WHOLE_LIMIT)
            || (number->kind == Number::Kind::NEGATIVE
                && number->negative > -static_cast<std::int64_t>(WHOLE_LIMIT)))
            return;
        m_at = start;
        read_decimal(path);
    }

    std::optional<std::uint64_t> read_seed(const Path& path)
    {
        if (at_null())
            return std::nullopt;
        const auto number = maybe_number();
        if (number && number->kind == Number::Kind::UNSIGNED)
            return number->whole;
        if (number && number->kind == Number::Kind::NEGATIVE && number->negative >= 0)
            return static_cast<std::uint64_t>(number->negative);
        if (!number)
            refuse_value(path, "is not a whole number of at least 0");
        refuse(path, "is not a whole number of at least 0");
    }

    // Items of a list: `item(path of the item)` reads each one.
    template <typename Item> void read_list(const Path& path, Item item)
    {
        if (peek() != '[')
            refuse_value(path, "is not a list");
        if (!open_container(']'))
            return;
        std::size_t index = 0;
        do {
            item(Path(path, index++));
        } while (next_in(']', "',' or ']'"));
    }

    std::vector<std::string> read_texts(const Path& path)
    {
        std::vector<std::string> out;
        std::string scratch;
        read_list(path, [&](const Path& at) { out.emplace_back(read_text_view(at, scratch)); });
        return out;
    }

    Cards read_cards(const Path& path, std::size_t count = 0)
    {
        Cards out;
        read_cards_into(path, out, count);
        return out;
    }

    // What read_cards_into takes and refuses, without keeping the cards.
    void check_cards(const Path& path)
    {
        std::string scratch;
        read_list(path, [&](const Path& at) {
            if (!is_card(read_text_view(at, scratch)))
                refuse(at, "is not a card");
        });
    }

    void read_cards_into(const Path& path, Cards& out, std::size_t count = 0)
    {
        out.clear();
        // A board holds at most five cards: one allocation instead of one per doubling.
        out.reserve(count ? count : 5);
        std::string scratch;
        read_list(path, [&](const Path& at) {
            const std::string_view card = read_text_view(at, scratch);
            if (!is_card(card))
                refuse(at, "is not a card");
            out.emplace_back(card);
        });
        if (count && out.size() != count)
            refuse(path, "does not hold " + std::to_string(count) + " cards");
    }

    std::vector<double> read_numbers(const Path& path)
    {
        std::vector<double> out;
        read_list(path, [&](const Path& at) { out.push_back(read_number(at)); });
        return out;
    }

    // A map of texts to values, in the text's order, each key once.
    template <typename V, typename Read> OrderedMap<V> read_map(const Path& path, Read read)
    {
        OrderedMap<V> out;
        read_map_into(path, out, read);
        return out;
    }

    template <typename V, typename Read> void read_map_into(const Path& path, OrderedMap<V>& out, Read read)
    {
        out.clear();
        read_map_members(path, [&](std::string_view key, const Path& at) {
            if (out.empty())
                out.reserve(4);
            out.append_new(key, read(at));
        });
    }

    // The members of a map of texts to values, in the text's order, each key once: `visit(key, path)`
    // reads or checks each value. The key lists are members, so a value must not itself be such a map.
    template <typename Visit> void read_map_members(const Path& path, Visit visit)
    {
        m_map_keys_now.clear();
        // While the keys are those of the map before, in its order, none can be a repeat: that map's
        // keys all differ. The key set is filled from the first key that is not, with the keys before it
        // as that map has them (a decoded key here has no view of its own).
        bool as_before = true;
        read_object(
            path,
            [&](std::string_view key, const Path& at) {
                const std::string_view before = expected_map_key();
                if (as_before && !(before.data() && same_text(before, key))) {
                    as_before = false;
                    m_map_keys.clear();
                    for (std::size_t i = 0; i < m_map_keys_now.size(); ++i)
                        m_map_keys.add(m_map_keys_before[i]);
                }
                if (!as_before)
                    m_map_keys.add(key);
                m_map_keys_now.push_back(in_text(key) ? key : std::string_view());
                visit(key, at);
                return true;
            },
            [this] { return expected_map_key(); });
        m_map_keys_before.swap(m_map_keys_now);
    }

    // The key at the same place in the map read before this one. A decoded key is not kept (its view
    // would not last): its place holds a view of no text, which no key is, not even an empty one.
    std::string_view expected_map_key() const
    {
        const std::size_t at = m_map_keys_now.size();
        return at < m_map_keys_before.size() ? m_map_keys_before[at] : std::string_view();
    }

    // A map as read_map_into reads it into `out`, or none for null.
    template <typename V, typename Read>
    void read_optional_map_into(const Path& path, std::optional<OrderedMap<V>>& out, Read read)
    {
        if (at_null()) {
            out.reset();
            return;
        }
        if (!out)
            out.emplace();
        read_map_into(path, *out, read);
    }

    void read_values_into(const Path& path, std::optional<ActionValues>& out)
    {
        read_optional_map_into(path, out, [this](const Path& at) { return read_number(at); });
    }

    // What read_values_into takes and refuses, in the same order, without building the table.
    void check_values(const Path& path)
    {
        if (at_null())
            return;
        read_map_members(path, [this](std::string_view, const Path& at) { check_number(at); });
    }

    void read_rankings_into(const Path& path, std::optional<ActionRankings>& out)
    {
        read_optional_map_into(path, out, [this](const Path& at) { return read_ranking(at); });
    }

    GTOTrainerActionRanking read_ranking(const Path& path)
    {
        std::string scratch;
        const auto ranking = ranking_from_text(read_text_view(path, scratch));
        if (!ranking)
            refuse(path, "is not a grade");
        return *ranking;
    }

    // Hand and history indexes: decimal text without sign or leading zero.
    static int index_of(std::string_view key, const Path& at)
    {
        // Up to nine digits fit an int: counted here, anything else as the library reads it.
        if (!key.empty() && key.size() <= 9 && (key.size() == 1 || key[0] != '0')
            && std::all_of(key.begin(), key.end(), is_digit))
            return static_cast<int>(append_digits(0, key.data(), static_cast<std::ptrdiff_t>(key.size())));
        int value = -1;
        const auto* end = key.data() + key.size();
        // from_chars alone would take "-0" for 0.
        const auto [ptr, ec] = std::from_chars(key.data(), end, value);
        if (key.empty() || !std::all_of(key.begin(), key.end(), is_digit) || ec != std::errc() || ptr != end
            || (key.size() > 1 && key[0] == '0'))
            refuse(at, "is not an index");
        return value;
    }

    // `read(path, index, value)` reads each value into its place in the map.
    template <typename V, typename Read> std::map<int, V> read_indexed(const Path& path, Read read)
    {
        std::map<int, V> out;
        read_object(path, [&](std::string_view key, const Path& at) {
            const int index = index_of(key, at);
            const auto [it, added] = out.try_emplace(index);
            if (!added)
                refuse_repeat(key);
            read(at, index, it->second);
            return true;
        });
        return out;
    }

    // Into a new `out`: every field is required.
    void read_settings_into(const Path& path, TrainerSettings& out)
    {
        read_fields(path, SETTINGS_FIELDS, [&](int index, const Path& at) {
            switch (index) {
            case 0: out.session_name = read_text(at); break;
            case 1: out.pre_post = read_text(at); break;
            case 2: {
                const auto position = hero_position_from_text(read_text(at));
                if (!position)
                    refuse(at, "is not a position setting");
                out.hero_pos = *position;
                break;
            }
            case 3: out.situation = read_texts(at); break;
            case 4: out.board = read_texts(at); break;
            case 5: out.mixing_threshold = read_whole(at); break;
            case 6: {
                const auto stop = stop_mode_from_text(read_text(at));
                if (!stop)
                    refuse(at, "is not a stop rule");
                out.stop_hand_after = *stop;
                break;
            }
            }
        });
    }

    // Into `out`, whose strings and lists are used again: checking the steps of many hands into one
    // state then costs next to no allocation.
    void read_game_state_into(const Path& path, TrainerGameState& out)
    {
        std::string scratch;
        // Steps that are only checked keep no amounts, texts or cards: each is checked as the whole read
        // reads it.
        const bool keep = m_steps == StepReading::BUILD;
        const auto amount = [&](const Path& at, Decimal& into) {
            if (keep)
                into = read_decimal(at);
            else
                check_decimal(at);
        };
        // A text naming one of a fixed set of values.
        const auto named = [&](const Path& at, auto from_name, const char* what) {
            const auto value = from_name(read_text_view(at, scratch));
            if (!value)
                refuse(at, what);
            return *value;
        };
        read_fields(path, STATE_FIELDS, [&](int index, const Path& at) {
            switch (index) {
            case 0:
                if (keep)
                    read_text_into(at, out.current_node);
                else
                    check_text(at);
                break;
            case 1:
                out.current_node_type = named(at, node_type_from_member_name, "is not a node type");
                break;
            case 2: out.situation = named(at, situation_from_member_name, "is not a situation"); break;
            case 3: amount(at, out.eff_stack_size); break;
            case 4: out.player_to_act = named(at, player_from_member_name, "is not a seat"); break;
            case 5: amount(at, out.preflop_pot_size); break;
            case 6: amount(at, out.pot_size); break;
            case 7:
                if (keep)
                    read_cards_into(at, out.board);
                else
                    check_cards(at);
                break;
            case 8: amount(at, out.bet_sizes[Player::SB]); break;
            case 9: amount(at, out.stack_sizes[Player::SB]); break;
            case 10: amount(at, out.bet_sizes[Player::BB]); break;
            case 11: amount(at, out.stack_sizes[Player::BB]); break;
            case 12: amount(at, out.bet_sizes[Player::BTN]); break;
            case 13: amount(at, out.stack_sizes[Player::BTN]); break;
            case 14:
                if (keep)
                    read_map_into(at, out.betting_actions, [this](const Path& p) { return read_text(p); });
                else
                    read_map_members(at, [this](std::string_view, const Path& p) { check_text(p); });
                break;
            }
        });
    }

    DecisionCell read_decision(const Path& path)
    {
        DecisionCell out;
        read_decision_into(path, out);
        return out;
    }

    // Into `out`, whose strings and tables are used again. Every field is required, so none keeps a
    // value of an earlier read. Without `keep_values` the tables of numbers are checked and left as they
    // were: a count needs the grades and the action used alone.
    void read_decision_into(const Path& path, DecisionCell& out, bool keep_values = true)
    {
        const auto values = [&](const Path& at, std::optional<ActionValues>& into) {
            if (keep_values)
                read_values_into(at, into);
            else
                check_values(at);
        };
        read_fields(path, DECISION_FIELDS, [&](int index, const Path& at) {
            switch (index) {
            case 0:
                read_text_into(at, out.pos);
                if (!player_name_from_text(out.pos))
                    refuse(at, "is not a seat");
                break;
            case 1: values(at, out.frequencies); break;
            case 2: read_rankings_into(at, out.ranking); break;
            case 3: values(at, out.evs); break;
            case 4: values(at, out.ev_diffs); break;
            case 5: read_text_into(at, out.used_action); break;
            }
        });
    }

    StreetCell read_street(const Path& path)
    {
        StreetCell out;
        read_street_into(path, out);
        return out;
    }

    // Without `keep`, the pot and the cards are checked, not kept.
    void read_street_into(const Path& path, StreetCell& out, bool keep = true)
    {
        using namespace std::string_view_literals;
        read_fields(path, STREET_FIELDS, [&](int index, const Path& at) {
            switch (index) {
            case 0:
                if (keep)
                    out.pot_size = read_decimal(at);
                else
                    check_decimal(at);
                break;
            case 1:
                if (keep)
                    read_cards_into(at, out.cards);
                else
                    check_cards(at);
                break;
            case 2: {
                std::string scratch;
                const std::string_view street = read_text_view(at, scratch);
                if (street != "FLOP"sv && street != "TURN"sv && street != "RIVER"sv)
                    refuse(at, "is not a street");
                out.street.assign(street.data(), street.size());
                break;
            }
            }
        });
    }

    // An object of exactly one member, whose key names the cell's type.
    HandInfoCell read_cell(const Path& path)
    {
        std::optional<HandInfoCell> out;
        read_one_cell(path, [&](HandInfoCellType type, const Path& at) {
            if (type == HandInfoCellType::STREET)
                out = HandInfoCell::street(read_street(at));
            else
                out = HandInfoCell { type, read_decision(at) };
        });
        return std::move(*out);
    }

    // Calls `read(type, path)` to read the cell's one member.
    template <typename Read> void read_one_cell(const Path& path, Read read)
    {
        if (peek() != '{')
            refuse_value(path, "is not one cell");
        if (!open_container('}'))
            refuse(path, "is not one cell");
        std::string scratch;
        const std::string_view type = read_member_key(scratch, nullptr);
        const Path at(path, type);
        bool known = true;
        if (type == "street")
            read(HandInfoCellType::STREET, at);
        else if (type == "hero")
            read(HandInfoCellType::HERO, at);
        else if (type == "villain")
            read(HandInfoCellType::VILLAIN, at);
        else {
            known = false;
            skip_value();
        }
        if (next_in('}', "',' or '}'"))
            refuse(path, "is not one cell");
        if (!known)
            refuse(at, "is not a cell type");
    }

    // The cells checked in the order and with the reasons read_indexed of read_cell has, each read into
    // the one cell kept for this; the hero's decisions are counted into m_decisions.
    void check_cells(const Path& path)
    {
        m_decisions = HandTally {};
        m_cell_indexes.clear();
        m_note_cells.clear();
        bool ascending = true;
        int last = -1;
        read_object(path, [&](std::string_view key, const Path& at) {
            const int index = index_of(key, at);
            if (!m_cell_indexes.add(index))
                refuse_repeat(key);
            ascending = ascending && index > last;
            last = index;
            read_one_cell(at, [&](HandInfoCellType type, const Path& p) {
                if (type == HandInfoCellType::STREET) {
                    read_street_into(p, m_checked_street, false);
                    return;
                }
                read_decision_into(p, m_checked_decision, false);
                if (type != HandInfoCellType::HERO)
                    return;
                const std::size_t notes = m_decisions.notes.size();
                count_hero_decision(m_checked_decision, m_decisions);
                if (m_decisions.notes.size() != notes)
                    m_note_cells.push_back(index);
            });
            return true;
        });
        // Notes go in the order of the cells, as a count of the kept cells gives them.
        if (!ascending) {
            std::vector<std::pair<int, std::string>> ordered;
            for (std::size_t i = 0; i < m_note_cells.size(); ++i)
                ordered.emplace_back(m_note_cells[i], std::move(m_decisions.notes[i]));
            std::stable_sort(ordered.begin(), ordered.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
            for (std::size_t i = 0; i < ordered.size(); ++i)
                m_decisions.notes[i] = std::move(ordered[i].second);
        }
    }

    void read_step_into(const Path& path, GameStateStep& out)
    {
        const char* what = "is not a pair of label and game state";
        if (peek() != '[')
            refuse_value(path, what);
        if (!open_container(']'))
            refuse(path, what);
        if (m_steps == StepReading::BUILD)
            read_text_into(Path(path, "0"), out.first);
        else
            check_text(Path(path, "0"));
        if (!next_in(']', "',' or ']'"))
            refuse(path, what);
        read_game_state_into(Path(path, "1"), out.second);
        if (next_in(']', "',' or ']'"))
            refuse(path, what);
    }

    // The steps checked in the order and with the reasons read_indexed of read_step_into has, each read into
    // the one step kept for this.
    void check_steps(const Path& path)
    {
        m_step_indexes.clear();
        read_object(path, [&](std::string_view key, const Path& at) {
            if (!m_step_indexes.add(index_of(key, at)))
                refuse_repeat(key);
            read_step_into(at, m_checked_step);
            return true;
        });
    }

    void read_record_into(const Path& path, HandRecord& out)
    {
        read_fields(path, RECORD_FIELDS, [&](int index, const Path& at) {
            if (index == 0) {
                const char* start = m_at;
                if (m_steps == StepReading::CHECK)
                    check_cells(at);
                else
                    out.hand_info = read_indexed<HandInfoCell>(
                        at, [this](const Path& p, int, HandInfoCell& cell) { cell = read_cell(p); });
                // Only a list read and a read asked for them need the digests.
                if (m_steps == StepReading::CHECK || m_cells_digests)
                    m_cells_digest
                        = digest_of(std::string_view(start, static_cast<std::size_t>(m_at - start)));
            } else if (m_steps == StepReading::CHECK) {
                check_steps(at);
            } else {
                out.game_states = read_indexed<GameStateStep>(
                    at, [this](const Path& p, int, GameStateStep& step) { read_step_into(p, step); });
            }
        });
    }

    void read_summary_into(const Path& path, HandSummary& out)
    {
        read_fields(path, SUMMARY_FIELDS, [&](int index, const Path& at) {
            switch (index) {
            case 0: out.situation = read_text(at); break;
            case 1: out.preflop_action = read_text(at); break;
            case 2: out.eff_stack = read_whole(at); break;
            case 3: {
                const auto position = position_from_text(read_text(at));
                if (!position)
                    refuse(at, "is not a position");
                out.hero_pos = *position;
                break;
            }
            case 4: out.hero_hand = read_cards(at, 2); break;
            case 5:
                if (at_null())
                    out.villain_hand.reset();
                else
                    out.villain_hand = read_cards(at, 2);
                break;
            case 6: out.board = read_cards(at); break;
            case 7: out.ev_total_loss = read_number(at); break;
            }
        });
    }

    void read_stats_into(const Path& path, SessionStats& out)
    {
        auto count = [&](const Path& at) {
            const int value = read_whole(at);
            if (value < 0)
                refuse(at, "is negative");
            return value;
        };
        read_fields(path, STATS_FIELDS, [&](int index, const Path& at) {
            switch (index) {
            case 0: out.best_actions = count(at); break;
            case 1: out.correct_actions = count(at); break;
            case 2: out.mistake_actions = count(at); break;
            case 3: out.blunder_actions = count(at); break;
            case 4: out.current_hand_ev_loss = read_number(at); break;
            case 5: out.avg_action_ev_loss = read_number(at); break;
            case 6: out.avg_hand_ev_loss = read_number(at); break;
            case 7: out.total_ev_loss = read_number(at); break;
            case 8: out.action_evs = read_numbers(at); break;
            case 9: out.hand_evs = read_numbers(at); break;
            case 10: out.session_begin = read_optional_text(at); break;
            case 11: out.session_duration = read_optional_text(at); break;
            }
        });
    }

    // Into a new entry of the history.
    void read_entry_into(const Path& path, int entry_index, SessionEntry& out)
    {
        Seen seen;
        Seen seeds;
        read_object(path, [&](std::string_view key, const Path& at) {
            if (key == "random_seed" || key == "random_hand") {
                const bool seed = key == "random_seed";
                seeds.mark(seed ? 0 : 1, key);
                (seed ? out.random_seed : out.random_hand) = read_seed(at);
                return true;
            }
            const int index = field_index(ENTRY_FIELDS, key);
            if (index < 0)
                return false;
            seen.mark(index, key);
            switch (index) {
            case 0: read_record_into(at, out.current_hand_infos); break;
            case 1: read_summary_into(at, out.hand_history_entry); break;
            case 2: read_settings_into(at, out.session_settings); break;
            case 3: read_stats_into(at, out.session_stats); break;
            }
            return true;
        });
        seen.require(ENTRY_FIELDS, path);
        if (m_steps == StepReading::CHECK)
            out.current_hand_infos.unread = UnreadHand { nullptr, entry_index, m_cells_digest,
                finish_hand_tally(out.hand_history_entry, std::move(m_decisions)) };
        else if (m_cells_digests)
            (*m_cells_digests)[entry_index] = m_cells_digest;
    }

    const char* m_begin;
    const char* m_at;
    const char* m_end;
    std::size_t m_depth = 0;
    StepReading m_steps;
    std::map<int, std::uint64_t>* m_cells_digests;
    IndexSet m_step_indexes;
    GameStateStep m_checked_step;
    IndexSet m_cell_indexes;
    StreetCell m_checked_street;
    DecisionCell m_checked_decision;
    // The hand's decisions counted so far, and the cell of each of their notes.
    HandTally m_decisions;
    std::vector<int> m_note_cells;
    std::uint64_t m_cells_digest = 0;
    // The keys of the map read last, as views of the text, and of the one being read: the maps of one
    // decision, and the actions of one step and the next, mostly name the same actions in the same order.
    std::vector<std::string_view> m_map_keys_before;
    std::vector<std::string_view> m_map_keys_now;
    // The keys of the map being read, for repeats.
    KeySet m_map_keys;
};

} // namespace

std::optional<SessionHistory> session_history_from_text(std::string_view text, std::string* failure,
    StepReading steps, std::map<int, std::uint64_t>* cells_digests)
{
    try {
        Reader reader(text, steps, cells_digests);
        return reader.read_document();
    } catch (const ReadError& error) {
        if (failure)
            *failure = error.message;
    } catch (const std::exception& error) {
        if (failure)
            *failure = error.what();
    }
    return std::nullopt;
}

} // namespace tv
