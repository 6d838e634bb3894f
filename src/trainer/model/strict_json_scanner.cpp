/*
 * Reads and checks JSON text in place, moving m_at forward towards m_end; a fault throws a
 * StrictJsonError instead of returning a partial value. Strings without escapes come back as views
 * into the text, and only those with escapes are built up in a scratch buffer. Numbers become
 * whole values where they fit and floating point otherwise. skip_value passes over a complete
 * value of any shape, using the same string reader and a key set per object, so unwanted values
 * are still checked.
 */
#include "trainer/model/strict_json_scanner.h"

#include <charconv>
#include <cmath>

namespace tv {

namespace strict_json {

void refuse_repeat(std::string_view key)
{
    throw StrictJsonError { "key \"" + std::string(key) + "\" appears twice in one object" };
}

} // namespace strict_json

// Never returns. The offset reported is wherever m_at stands, so it depends on how far the caller
// has moved: read_hex4, for one, is still on the first digit.
void StrictJsonScanner::syntax(const char* what, const char* expected) const
{
    std::string message
        = "parse error at byte " + std::to_string(m_at - m_begin) + ": syntax error - " + what;
    if (expected)
        message.append("; expected ").append(expected);
    throw StrictJsonError { std::move(message) };
}

// The bytes from start to m_at must already be checked plain text: the first round does not scan
// them, and they go into the result as they are. The view returned points into the input if there
// was no escape, otherwise into scratch, where it holds only until scratch next changes.
std::string_view StrictJsonScanner::read_string_rest(const char* start, std::string& scratch)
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
                // The first escape moves the string into scratch: for ab\ncd it gets ab here, the
                // line feed from read_escape, and cd as the next run.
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

unsigned StrictJsonScanner::read_hex4()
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

void StrictJsonScanner::read_escape(std::string& out)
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
    // A low surrogate is only valid as the second half of a pair, which is read further down.
    if (code >= 0xDC00 && code <= 0xDFFF)
        syntax("invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u')
            syntax("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
        m_at += 2;
        const unsigned low = read_hex4();
        if (low < 0xDC00 || low > 0xDFFF)
            syntax("invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF");
        // Each half carries ten bits: D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    json_text::append_utf8(out, code);
}

// m_at must stand just past the number, since a conversion counts only if it ends exactly there. A
// whole number that does not fit falls through to the floating-point branch.
StrictJsonScanner::Number StrictJsonScanner::convert_number(const NumberText& text) const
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
    // So 1e-400 passes as zero, while 1e400 becomes infinite and is refused.
    if (!std::isfinite(out.real))
        throw StrictJsonError { "number " + std::string(start, m_at) + " is not finite" };
    return out;
}

// Keeps a stack of the containers still open instead of recursing. For {"a":[1,2]} the object and
// then the array are pushed; after the 2 the array is popped, which also ends the object's member,
// so the object is popped next and the empty stack ends the call.
void StrictJsonScanner::skip_value()
{
    struct Frame {
        bool object;
        // Keys met so far in this object, for refusing a repeat; arrays leave it unused.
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
            // On false there is nothing inside to read: the container counts as a value that has
            // ended and gets no frame.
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

// m_at must stand on the value's first byte, with the blanks before it already passed.
void StrictJsonScanner::skip_scalar(std::string& scratch)
{
    const char c = *m_at;
    if (c == '"')
        read_string(scratch);
    else if (c == '-' || strict_json::is_digit(c))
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

} // namespace tv
