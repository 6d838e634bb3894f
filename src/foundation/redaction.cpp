/*
 * Masks secrets in text and in JSON documents. Text goes through four scans in a fixed order, each
 * reading the output of the one before: signed tokens, bearer credentials, quoted values, then
 * plain name-value pairs. A JSON document is walked with an explicit stack: a key holding a secret
 * word gets its non-null value replaced, and other string values go through the four text scans.
 * The word list behind the key test also steers the last two scans, so a new word takes effect in
 * all three places.
 */
#include "foundation/redaction.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace tv {
namespace {

// Each pass below is one left-to-right scan with no backtracking beyond the current run of
// characters, so the work is linear in the text and the stack use constant.

const char* const kSecretWords[] = { "password", "passwd", "token", "secret", "authorization", "jwt" };

char lower(char c)
{
    // std::tolower is undefined for a negative char, which non-ASCII bytes are where char is
    // signed; hence the cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool is_space(char c)
{
    // Line ends count as blanks, so a key and its value may stand on separate lines.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_base64url(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
}

bool is_plain_value_char(char c)
{
    // "<" ends a value so that REDACTED_TEXT from an earlier scan is not taken for one: in
    // "token=<redacted>" the value is empty and the text stays as it is.
    return !is_space(c) && c != '"' && c != '\'' && c != '&' && c != ',' && c != ';' && c != '<';
}

bool is_bearer_value_char(char c)
{
    return !is_space(c) && c != '"' && c != '\'' && c != ',' && c != ';';
}

// `at` must not exceed the text's size, or the subtraction wraps. Only the text is lowered, so
// `word` must be lower case already.
bool starts_with_ignoring_case(std::string_view text, std::size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lower(text[at + k]) != word[k])
            return false;
    return true;
}

// Containment at any position, so "refresh_token" and "Tokens" both count.
bool contains_secret_word(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        for (const char* word : kSecretWords)
            if (starts_with_ignoring_case(text, i, word))
                return true;
    }
    return false;
}

// Returns `i` itself when nothing is accepted; callers compare the result with the start to detect
// an empty run.
std::size_t skip(std::string_view text, std::size_t i, bool (*accept)(char))
{
    while (i < text.size() && accept(text[i]))
        ++i;
    return i;
}

// header.payload.signature, the header being base64url JSON ("eyJ").
std::string redact_signed_tokens(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!(text[i] == 'e' && text.compare(i, 3, "eyJ") == 0)) {
            out += text[i++];
            continue;
        }
        const std::size_t header_end = skip(text, i + 3, is_base64url);
        bool matched = false;
        std::size_t end = header_end;
        if (header_end < text.size() && text[header_end] == '.') {
            const std::size_t payload_end = skip(text, header_end + 1, is_base64url);
            // The payload needs at least one character while the signature may be empty. In
            // "eyJa.b.c" header_end is 4, payload_end 6 and end 8.
            if (payload_end > header_end + 1 && payload_end < text.size() && text[payload_end] == '.') {
                end = skip(text, payload_end + 1, is_base64url);
                matched = true;
            }
        }
        if (matched) {
            out += REDACTED_TEXT;
        } else {
            // Any later start inside this run ends at the same place and fails the same way.
            out.append(text.substr(i, header_end - i));
        }
        // Without a match `end` is header_end, at least three past `i`, so the scan moves on and
        // still examines what follows the header.
        i = end;
    }
    return out;
}

// "Bearer" (any case), blanks, then the credential.
std::string redact_bearer(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (starts_with_ignoring_case(text, i, "bearer")) {
            const std::size_t value_start = skip(text, i + 6, is_space);
            const std::size_t value_end = skip(text, value_start, is_bearer_value_char);
            // At least one blank and one value character are required. "Bearer abc, x" has its
            // value from 7 to 10 and becomes "<redacted>, x": the word itself goes too.
            if (value_start > i + 6 && value_end > value_start) {
                out += REDACTED_TEXT;
                i = value_end;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// "some_password": "value" (JSON text, escaped quotes inside the value included).
std::string redact_quoted_values(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Everything before `copied` is already in `out`, as it was or masked. Unchanged text is
    // appended only when a value is replaced or at the end.
    std::size_t copied = 0;
    std::size_t quote = text.find('"');
    while (quote != std::string_view::npos) {
        const std::size_t key_end = text.find('"', quote + 1);
        if (key_end == std::string_view::npos)
            break;
        std::size_t next = key_end; // every quote may open a key
        if (contains_secret_word(text.substr(quote + 1, key_end - quote - 1))) {
            std::size_t at = skip(text, key_end + 1, is_space);
            if (at < text.size() && text[at] == ':') {
                at = skip(text, at + 1, is_space);
                if (at < text.size() && text[at] == '"') {
                    const std::size_t value_start = at;
                    std::size_t v = value_start + 1;
                    // A backslash takes the next character with it, so an escaped quote does not
                    // end the value. A trailing backslash can carry `v` one past the end, hence
                    // the "<" tests.
                    while (v < text.size() && text[v] != '"')
                        v += text[v] == '\\' ? 2 : 1;
                    if (v < text.size()) {
                        out.append(text.substr(copied, value_start - copied));
                        out += '"';
                        out += REDACTED_TEXT;
                        out += '"';
                        copied = v + 1;
                        // The search resumes behind the closing quote, so quotes inside the masked
                        // value cannot open a key.
                        next = text.find('"', copied);
                        quote = next;
                        continue;
                    }
                }
            }
        }
        quote = next;
    }
    out.append(text.substr(copied));
    return out;
}

// password=value, refresh_token: value
std::string redact_plain_values(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_name_char(text[i])) {
            out += text[i++];
            continue;
        }
        // The name is taken whole, so the secret word may sit anywhere in it and the full name is
        // kept in the output.
        const std::size_t name_end = skip(text, i, is_name_char);
        if (contains_secret_word(text.substr(i, name_end - i))) {
            std::size_t at = skip(text, name_end, is_space);
            if (at < text.size() && (text[at] == '=' || text[at] == ':')) {
                const std::size_t value_start = skip(text, at + 1, is_space);
                const std::size_t value_end = skip(text, value_start, is_plain_value_char);
                // "token=abc&x=1" has its value from 6 to 9 and gives "token=<redacted>&x=1". With
                // an empty value only the name is copied below, and the scan resumes right after
                // it.
                if (value_end > value_start) {
                    out.append(text.substr(i, value_start - i));
                    out += REDACTED_TEXT;
                    i = value_end;
                    continue;
                }
            }
        }
        out.append(text.substr(i, name_end - i));
        i = name_end;
    }
    return out;
}

} // namespace

bool is_secret_key(const std::string& key)
{
    return contains_secret_word(key);
}

std::string redact_secrets(const std::string& text)
{
    std::string out = redact_signed_tokens(text);
    // Must run before the plain scan, which ends a value at a blank: in "Authorization: Bearer
    // abc" that scan alone would mask "Bearer" and leave "abc".
    out = redact_bearer(out);
    out = redact_quoted_values(out);
    return redact_plain_values(out);
}

nlohmann::ordered_json redact_secrets(const nlohmann::ordered_json& document)
{
    using json = nlohmann::ordered_json;
    // Copied with a stack of our own, so the depth of the document costs no call stack. Every
    // container is given its full size before its children are queued: the queued pointers stay valid.
    json out;
    // Each entry pairs a source value with the slot it fills. The root is queued like any child,
    // so a document that is a bare string is handled too.
    std::vector<std::pair<const json*, json*>> pending { { &document, &out } };
    while (!pending.empty()) {
        // Copied by value, because pop_back destroys the entry.
        const auto [source, target] = pending.back();
        pending.pop_back();
        if (source->is_object()) {
            *target = json::object();
            // The ordered object is a vector of pairs underneath. Reaching that vector allows
            // appending without the key search of a normal insertion; the source's keys are
            // already unique.
            auto& items = static_cast<json::object_t::Container&>(target->get_ref<json::object_t&>());
            items.reserve(source->size());
            for (auto it = source->begin(); it != source->end(); ++it)
                items.emplace_back(it.key(), nullptr);
            std::size_t k = 0;
            for (auto it = source->begin(); it != source->end(); ++it, ++k) {
                // A non-null value is replaced whole, whatever its type: {"tokens":[1,2]} becomes
                // {"tokens":"<redacted>"}. A null stays null.
                if (is_secret_key(it.key()) && !it.value().is_null())
                    items[k].second = REDACTED_TEXT;
                else
                    pending.emplace_back(&it.value(), &items[k].second);
            }
        } else if (source->is_array()) {
            *target = json::array();
            auto& items = target->get_ref<json::array_t&>();
            // Creates all slots as nulls at once; growing the array later would invalidate the
            // pointers queued below.
            items.resize(source->size());
            for (std::size_t k = 0; k < items.size(); ++k)
                pending.emplace_back(&(*source)[k], &items[k]);
        } else if (source->is_string()) {
            *target = redact_secrets(source->get_ref<const std::string&>());
        } else {
            *target = *source;
        }
    }
    return out;
}

} // namespace tv
