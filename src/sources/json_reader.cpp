// The JSON text reader behind read_ordered_json: one pass over the bytes with an explicit stack of
// open containers. Values go straight into the ordered document; an object's members gather in one
// list and move into the object's vector when it closes.
#include "sources/solver_response.h"

#include "foundation/json_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace tv {

namespace {

using json = nlohmann::ordered_json;
using Members = json::object_t::Container;

enum : std::uint8_t { PLAIN, QUOTE, BACKSLASH, CONTROL, HIGH };

constexpr std::array<std::uint8_t, 256> make_string_classes()
{
    std::array<std::uint8_t, 256> classes {};
    for (std::size_t c = 0; c < 0x20; ++c)
        classes[c] = CONTROL;
    for (std::size_t c = 0x80; c < 0x100; ++c)
        classes[c] = HIGH;
    classes['"'] = QUOTE;
    classes['\\'] = BACKSLASH;
    return classes;
}
constexpr std::array<std::uint8_t, 256> STRING_CLASSES = make_string_classes();

// The type a value starting with c will most likely have. A new slot is made with it, so that the value
// is written into place: assigning to a null slot builds a temporary and tears two values down.
json::value_t likely_type(char c)
{
    switch (c) {
    case '{': return json::value_t::object;
    case '[': return json::value_t::array;
    case '"': return json::value_t::string;
    case 't':
    case 'f': return json::value_t::boolean;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': return json::value_t::number_float;
    default: return json::value_t::null;
    }
}

void put_float(json& slot, double value)
{
    if (slot.is_number_float())
        slot.get_ref<json::number_float_t&>() = value;
    else
        slot = value;
}

void put_boolean(json& slot, bool value)
{
    if (slot.is_boolean())
        slot.get_ref<json::boolean_t&>() = value;
    else
        slot = value;
}

void put_string(json& slot, std::string_view text)
{
    if (slot.is_string())
        slot.get_ref<json::string_t&>().assign(text.data(), text.size());
    else
        slot = json::string_t(text);
}

// Members of an open object, with keys that move: entries of the document's own vector have const
// keys, and a vector of them copies every entry, values and all, whenever it regrows.
using Member = std::pair<std::string, json>;

// Cheap first pass: combination keys against a bit per combination, other keys among themselves;
// only a possible repeat pays for the full check.
bool may_repeat(const Member* first, const Member* last)
{
    const auto count = static_cast<std::size_t>(last - first);
    if (count <= 8) {
        for (std::size_t i = 1; i < count; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (first[i].first == first[j].first)
                    return true;
        return false;
    }
    std::array<bool, NUM_COMBINATIONS> seen {};
    std::array<std::string_view, 32> others;
    std::size_t num_others = 0;
    for (const Member* item = first; item != last; ++item) {
        const int index = item->first.size() == 4 ? combination_index(item->first) : -1;
        if (index >= 0) {
            if (seen[static_cast<std::size_t>(index)])
                return true;
            seen[static_cast<std::size_t>(index)] = true;
            continue;
        }
        if (num_others >= others.size())
            return true;
        for (std::size_t i = 0; i < num_others; ++i)
            if (others[i] == item->first)
                return true;
        others[num_others++] = item->first;
    }
    return false;
}

// Moves the members into the object's vector, sized once. A repeated key keeps its first place and
// takes its last value, as the stock ordered parser does.
void fill_object(Members& out, Member* first, Member* last)
{
    const auto count = static_cast<std::size_t>(last - first);
    out.reserve(count);
    if (count < 2 || !may_repeat(first, last)) {
        for (Member* item = first; item != last; ++item)
            out.emplace_back(std::move(item->first), std::move(item->second));
        return;
    }
    // Sort positions by key (first position first among equals): n log n however many repeats.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return first[a].first < first[b].first; });
    // For each position, the position whose value it takes; count where it gives up its place.
    std::vector<std::size_t> value_from(count, count);
    for (std::size_t g = 0; g < count;) {
        std::size_t h = g + 1;
        while (h < count && first[order[h]].first == first[order[g]].first)
            ++h;
        value_from[order[g]] = order[h - 1];
        g = h;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (value_from[i] != count)
            out.emplace_back(std::move(first[i].first), std::move(first[value_from[i]].second));
}

class Reader {
public:
    Reader(std::string_view text, std::size_t max_depth)
        : m_begin(text.data())
        , m_at(text.data())
        , m_end(text.data() + text.size())
        , m_max_depth(max_depth)
    {
    }

    bool read(json& root);
    const std::string& error() const { return m_error; }

private:
    // An open container. Its vector lives on the heap apart from the value that holds it, so the
    // pointer stays valid however that value moves.
    struct Open {
        Members* members; // null for an array
        json::array_t* items;
        std::size_t first_member; // its members in m_members start here
    };

    bool fail(const char* what)
    {
        m_error = "malformed JSON at byte " + std::to_string(m_at - m_begin) + ": " + what;
        return false;
    }

    bool too_deep()
    {
        m_error = "the JSON text is nested deeper than " + std::to_string(m_max_depth) + " levels";
        return false;
    }

    void skip_space()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool literal(const char* word, std::size_t length)
    {
        if (static_cast<std::size_t>(m_end - m_at) < length || std::memcmp(m_at, word, length) != 0)
            return fail("invalid literal");
        m_at += length;
        return true;
    }

    bool read_string(std::string_view& out);
    bool read_escape(const char*& p);
    bool read_number(json& slot);
    bool read_member(json*& slot);

    const char* m_begin;
    const char* m_at;
    const char* m_end;
    std::size_t m_max_depth;
    std::vector<Open> m_stack;
    std::vector<Member> m_members; // of every open object, innermost last
    std::string m_unescaped;
    std::string m_error;
};

// m_at is on the opening quote. The text stays in the input unless it holds escapes.
bool Reader::read_string(std::string_view& out)
{
    const char* p = m_at + 1;
    const char* run = p;
    bool escaped = false;
    for (;;) {
        while (p != m_end && STRING_CLASSES[static_cast<std::uint8_t>(*p)] == PLAIN)
            ++p;
        if (p == m_end) {
            m_at = p;
            return fail("unterminated string");
        }
        switch (STRING_CLASSES[static_cast<std::uint8_t>(*p)]) {
        case QUOTE:
            if (escaped) {
                m_unescaped.append(run, p);
                out = m_unescaped;
            } else {
                out = std::string_view(run, static_cast<std::size_t>(p - run));
            }
            m_at = p + 1;
            return true;
        case BACKSLASH:
            if (!escaped) {
                m_unescaped.clear();
                escaped = true;
            }
            m_unescaped.append(run, p);
            if (!read_escape(p))
                return false;
            run = p;
            break;
        case CONTROL: m_at = p; return fail("control character in a string");
        default: {
            const std::size_t length = json_text::utf8_sequence(p, m_end);
            if (length == 0) {
                m_at = p;
                return fail("invalid UTF-8 in a string");
            }
            p += length;
            break;
        }
        }
    }
}

// p is on the backslash; on success it is past the escape and its text is in m_unescaped.
bool Reader::read_escape(const char*& p)
{
    const auto four_hex = [&](const char* at, std::uint32_t& code) {
        if (m_end - at < 4)
            return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = json_text::hex_digit(at[i]);
            if (digit < 0)
                return false;
            code = code << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    };
    m_at = p;
    if (m_end - p < 2)
        return fail("unterminated string");
    char plain = 0;
    switch (p[1]) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
        std::uint32_t code = 0;
        if (!four_hex(p + 2, code))
            return fail("\\u must be followed by four hex digits");
        p += 6;
        if (code >= 0xDC00 && code <= 0xDFFF)
            return fail("a low surrogate without its high one");
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (m_end - p < 2 || p[0] != '\\' || p[1] != 'u' || !four_hex(p + 2, low) || low < 0xDC00
                || low > 0xDFFF)
                return fail("a high surrogate without its low one");
            p += 6;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        json_text::append_utf8(m_unescaped, code);
        return true;
    }
    default: return fail("invalid escape in a string");
    }
    m_unescaped.push_back(plain);
    p += 2;
    return true;
}

// Eight ASCII digits read as one little-endian word: whether all are digits, and their value.
bool eight_digits(std::uint64_t word)
{
    return ((word & 0xF0F0F0F0F0F0F0F0) | (((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4))
        == 0x3333333333333333;
}

std::uint64_t eight_digits_value(std::uint64_t word)
{
    word -= 0x3030303030303030;
    word = word * 10 + (word >> 8);
    constexpr std::uint64_t mask = 0x000000FF000000FF;
    return ((word & mask) * 0x000F424000000064 + ((word >> 16) & mask) * 0x0000271000000001) >> 32;
}

// The 64-bit significand of a nonzero, normal x87 value, leading one included. The x87 format keeps it
// in the low eight bytes as it is; elsewhere it is scaled out, which costs two library calls.
std::uint64_t significand_bits(long double value)
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__BYTE_ORDER__)                                    \
    && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
#else
    int binary_exponent = 0;
    return static_cast<std::uint64_t>(std::ldexp(std::frexp(value, &binary_exponent), 64));
#endif
}

// Up to 19 digits and a power of ten up to 1e27 are exact in the x87 format's 64-bit significand, so
// one multiplication or division there rounds once, to 64 bits. Rounding that to a double gives the
// correctly rounded result unless it lies exactly halfway between two doubles; those are left to the
// slow road, and so is every platform whose long double is another format.
bool wide_scaled(std::uint64_t significand, long long exponent, double& out)
{
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        (void)significand;
        (void)exponent;
        (void)out;
        return false;
    } else {
        static constexpr long double powers[]
            = { 1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L,
                  1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L };
        constexpr long long largest = static_cast<long long>(std::size(powers)) - 1;
        if (exponent < -largest || exponent > largest)
            return false;
        long double value = static_cast<long double>(significand);
        value = exponent >= 0 ? value * powers[exponent] : value / powers[-exponent];
        // The 11 bits a double drops: exactly one half of its last place is the one doubtful case.
        if ((significand_bits(value) & 0x7FF) == 0x400)
            return false;
        out = static_cast<double>(value);
        return true;
    }
}

// The typing of the stock reader: a whole number is unsigned, or signed when negative, unless it
// overflows 64 bits, and then it is a float like any number with a fraction or an exponent.
//
// Most floats of a reply have at most 16 significant digits and a small exponent: their digits are an
// exact double and so is the power of ten, and one IEEE multiplication or division rounds correctly,
// so the result is the one strtod gives. Most of the rest have 17 to 19 digits: see wide_scaled. Only
// the others go to from_chars.
bool Reader::read_number(json& slot)
{
    constexpr std::uint64_t exact_limit = std::uint64_t(1) << 53;
    static constexpr double powers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    const char* const first = m_at;
    const char* p = m_at;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const auto is_digit = [&](const char* at) { return at != m_end && *at >= '0' && *at <= '9'; };
    std::uint64_t whole = 0;
    bool overflow = false;
    if (p != m_end && *p == '0') {
        ++p;
    } else if (is_digit(p)) {
        constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 10;
        for (; is_digit(p); ++p) {
            const auto digit = static_cast<std::uint64_t>(*p - '0');
            if (whole > limit || (whole == limit && digit > std::numeric_limits<std::uint64_t>::max() % 10))
                overflow = true;
            else
                whole = whole * 10 + digit;
        }
    } else {
        m_at = p;
        return fail("invalid number");
    }
    // All the digits as one integer while they fit in 64 bits, and the power of ten that scales it.
    constexpr std::uint64_t digits_limit = (std::numeric_limits<std::uint64_t>::max() - 9) / 10;
    std::uint64_t significand = whole;
    bool all_digits = !overflow;
    long long exponent = 0;
    bool is_float = false;
    if (p != m_end && *p == '.') {
        ++p;
        if (!is_digit(p)) {
            m_at = p;
            return fail("a fraction needs a digit");
        }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Eight digits at once while the result stays below the limit the loop below checks for.
        constexpr std::uint64_t chunk_limit
            = (std::numeric_limits<std::uint64_t>::max() - 99999999) / 100000000;
        while (all_digits && significand <= chunk_limit && m_end - p >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if (!eight_digits(word))
                break;
            significand = significand * 100000000 + eight_digits_value(word);
            exponent -= 8;
            p += 8;
        }
#endif
        for (; is_digit(p); ++p) {
            if (!all_digits)
                continue;
            if (significand > digits_limit) {
                all_digits = false;
                continue;
            }
            significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
            --exponent;
        }
        is_float = true;
    }
    if (p != m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative_exponent = false;
        if (p != m_end && (*p == '+' || *p == '-'))
            negative_exponent = *p++ == '-';
        if (!is_digit(p)) {
            m_at = p;
            return fail("an exponent needs a digit");
        }
        long long written = 0;
        for (; is_digit(p); ++p) {
            // Far beyond any double's range already: the exact road is closed unless the digits are zero.
            if (written > 100000)
                all_digits = all_digits && significand == 0;
            else
                written = written * 10 + (*p - '0');
        }
        exponent += negative_exponent ? -written : written;
        is_float = true;
    }
    m_at = p;
    if (!is_float && !overflow) {
        constexpr std::uint64_t most_negative = std::uint64_t(1) << 63;
        if (!negative) {
            slot = static_cast<json::number_unsigned_t>(whole);
            return true;
        }
        if (whole <= most_negative) {
            slot = whole == most_negative ? std::numeric_limits<json::number_integer_t>::min()
                                          : -static_cast<json::number_integer_t>(whole);
            return true;
        }
    }
    double value = 0.0;
    if (all_digits && significand == 0) {
        value = negative ? -0.0 : 0.0;
    } else if (all_digits && significand <= exact_limit && exponent >= -22 && exponent <= 22) {
        value = static_cast<double>(significand);
        value = exponent >= 0 ? value * powers[exponent] : value / powers[-exponent];
        if (negative)
            value = -value;
    } else if (all_digits && wide_scaled(significand, exponent, value)) {
        if (negative)
            value = -value;
    } else {
        const auto [end, ec] = std::from_chars(first, p, value);
        if (ec == std::errc::result_out_of_range)
            value = json_text::strtod_c(first, p);
        else if (ec != std::errc() || end != p)
            return fail("unreadable number");
    }
    if (!std::isfinite(value)) {
        m_at = first;
        return fail("number out of range");
    }
    put_float(slot, value);
    return true;
}

// m_at is on what should be a key's opening quote; reads the key and its colon and adds the member
// of the innermost open object. slot is valid until the next member is added.
bool Reader::read_member(json*& slot)
{
    if (m_at == m_end || *m_at != '"')
        return fail("a key expected");
    std::string_view key;
    if (!read_string(key))
        return false;
    skip_space();
    if (m_at == m_end || *m_at != ':')
        return fail("':' expected after a key");
    ++m_at;
    skip_space();
    m_members.emplace_back(std::piecewise_construct, std::forward_as_tuple(key.data(), key.size()),
        std::forward_as_tuple(likely_type(m_at != m_end ? *m_at : '\0')));
    slot = &m_members.back().second;
    return true;
}

bool Reader::read(json& root)
{
    // The stock reader takes a leading byte order mark.
    if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0)
        m_at += 3;
    skip_space();
    if (m_at == m_end) {
        m_error = "the JSON text is empty";
        return false;
    }
    json* slot = &root;
    for (;;) {
        // A value into *slot; m_at is on its first character.
        if (m_at == m_end)
            return fail("a value expected");
        bool open_container = false;
        switch (*m_at) {
        case '{': {
            if (m_stack.size() >= m_max_depth)
                return too_deep();
            if (!slot->is_object())
                *slot = json::object();
            auto& members = static_cast<Members&>(slot->get_ref<json::object_t&>());
            ++m_at;
            skip_space();
            if (m_at != m_end && *m_at == '}') {
                ++m_at;
                break;
            }
            m_stack.push_back({ &members, nullptr, m_members.size() });
            if (!read_member(slot))
                return false;
            open_container = true;
            break;
        }
        case '[': {
            if (m_stack.size() >= m_max_depth)
                return too_deep();
            if (!slot->is_array())
                *slot = json::array();
            auto& items = slot->get_ref<json::array_t&>();
            m_stack.push_back({ nullptr, &items, 0 });
            ++m_at;
            skip_space();
            if (m_at != m_end && *m_at == ']') {
                ++m_at;
                m_stack.pop_back();
                break;
            }
            items.emplace_back(likely_type(m_at != m_end ? *m_at : '\0'));
            slot = &items.back();
            open_container = true;
            break;
        }
        case '"': {
            std::string_view text;
            if (!read_string(text))
                return false;
            put_string(*slot, text);
            break;
        }
        case 't':
            if (!literal("true", 4))
                return false;
            put_boolean(*slot, true);
            break;
        case 'f':
            if (!literal("false", 5))
                return false;
            put_boolean(*slot, false);
            break;
        case 'n':
            if (!literal("null", 4))
                return false;
            *slot = nullptr;
            break;
        default:
            if (*m_at != '-' && (*m_at < '0' || *m_at > '9'))
                return fail("a value expected");
            if (!read_number(*slot))
                return false;
            break;
        }
        if (open_container)
            continue;

        // After a value: close what ends here, then find the place of the next value.
        for (;;) {
            skip_space();
            if (m_stack.empty()) {
                if (m_at != m_end)
                    return fail("text after the value");
                return true;
            }
            if (m_at == m_end)
                return fail("unexpected end of the text");
            Open& top = m_stack.back();
            const char c = *m_at;
            if (c == ',') {
                ++m_at;
                skip_space();
                if (top.members) {
                    if (!read_member(slot))
                        return false;
                } else {
                    top.items->emplace_back(likely_type(m_at != m_end ? *m_at : '\0'));
                    slot = &top.items->back();
                }
                break;
            }
            if (top.members ? c != '}' : c != ']')
                return fail(top.members ? "',' or '}' expected" : "',' or ']' expected");
            ++m_at;
            if (top.members) {
                const auto first = m_members.begin() + static_cast<std::ptrdiff_t>(top.first_member);
                fill_object(*top.members, &*first, m_members.data() + m_members.size());
                m_members.erase(first, m_members.end());
            }
            m_stack.pop_back();
        }
    }
}

// Depth first, each container emptied once its own containers are: what its vector then frees are
// plain values and empty containers, which need no stack. Below the last level left, the library's
// teardown frees what remains.
void release_values(json& value, std::size_t levels_left)
{
    if (value.is_object()) {
        auto& members = static_cast<Members&>(value.get_ref<json::object_t&>());
        if (levels_left > 0)
            for (auto& member : members)
                if (member.second.is_structured())
                    release_values(member.second, levels_left - 1);
        members.clear();
    } else if (value.is_array()) {
        auto& items = value.get_ref<json::array_t&>();
        if (levels_left > 0)
            for (json& item : items)
                if (item.is_structured())
                    release_values(item, levels_left - 1);
        items.clear();
    }
}

} // namespace

void release_document(json& document, std::size_t max_depth)
{
    release_values(document, max_depth);
}

std::optional<json> read_ordered_json(std::string_view text, std::string* problem, std::size_t max_depth)
{
    try {
        json root;
        Reader reader(text, max_depth);
        if (!reader.read(root)) {
            if (problem)
                *problem = reader.error();
            return std::nullopt;
        }
        return root;
    } catch (const std::exception& e) {
        if (problem)
            *problem = e.what();
        return std::nullopt;
    }
}

} // namespace tv
