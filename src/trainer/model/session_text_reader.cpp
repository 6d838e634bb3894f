#include "trainer/model/session_text_reader.h"

#include "foundation/poker_notation.h"
#include "foundation/text_format.h"
#include "trainer/model/document_path.h"
#include "trainer/model/hand_tally.h"
#include "trainer/model/strict_json_scanner.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace tv {

namespace {

using ReadError = StrictJsonError;
using Path = DocumentPath;
using strict_json::append_digits;
using strict_json::is_digit;
using strict_json::load;
using strict_json::refuse_repeat;
using strict_json::same_text;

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

template <typename Field, std::size_t N>
int field_index(const FieldTable<Field, N>& fields, std::string_view key)
{
    for (std::size_t i = 0; i < N; ++i)
        if (same_text(fields.names()[i], key))
            return static_cast<int>(i);
    return -1;
}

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
    // Refuses the object when it lacks a field that the table requires, naming the first in its order.
    template <typename Field, std::size_t N>
    void require(const FieldTable<Field, N>& fields, const Path& path) const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (fields.required(i) && !(m_bits & (1u << i)))
                refuse(path, "lacks \"" + std::string(fields.names()[i]) + "\"");
    }

private:
    std::uint32_t m_bits = 0;
};

// Reads a session document with the scanner's text level, into the typed records.
class Reader : private StrictJsonScanner {
public:
    explicit Reader(std::string_view text, StepReading steps = StepReading::BUILD,
        std::map<int, std::uint64_t>* cells_digests = nullptr)
        : StrictJsonScanner(text)
        , m_steps(steps)
        , m_cells_digests(cells_digests)
        , m_map_keys(text)
    {
    }

    SessionHistory read_document()
    {
        skip_byte_order_mark();
        skip_blanks();
        SessionHistory out = read_indexed<SessionEntry>(Path(),
            [this](const Path& at, int index, SessionEntry& entry) { read_entry_into(at, index, entry); });
        skip_blanks();
        if (!at_end())
            syntax("unexpected text after the document; expected end of input");
        return out;
    }

private:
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
        if (!at_end() && *cursor() == 'n') {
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

    // An object of the table's fields, in any order: `member(field, path)` reads each known one.
    template <typename Field, std::size_t N, typename Member>
    void read_fields(const Path& path, const FieldTable<Field, N>& fields, Member member)
    {
        Seen seen;
        // Written files keep the fields in order: the one after the last found is tried first.
        std::size_t next = 0;
        read_object(
            path,
            [&](std::string_view key, const Path& at) {
                const int index = next < N && same_text(fields.names()[next], key) ? static_cast<int>(next)
                                                                                   : field_index(fields, key);
                if (index < 0)
                    return false;
                next = static_cast<std::size_t>(index) + 1;
                seen.mark(index, key);
                member(fields.field(static_cast<std::size_t>(index)), at);
                return true;
            },
            [&] { return next < N ? fields.names()[next] : std::string_view(); });
        seen.require(fields, path);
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
        const char* start = cursor();
        const char c = peek();
        if (c != '-' && !is_digit(c))
            refuse_value(path, "is not a number");
        // Most amounts are settled by their text alone.
        const NumberText text = scan_number();
        if (text.real ? surely_finite(text) : text.whole_digits <= 18)
            return;
        rewind(start);
        constexpr std::uint64_t WHOLE_LIMIT = 1'000'000'000'000'000'000ull;
        const auto number = maybe_number();
        if (number->kind == Number::Kind::FLOAT
            || (number->kind == Number::Kind::UNSIGNED && number->whole < WHOLE_LIMIT)
            || (number->kind == Number::Kind::NEGATIVE
                && number->negative > -static_cast<std::int64_t>(WHOLE_LIMIT)))
            return;
        rewind(start);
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
        read_fields(path, SETTINGS_FIELDS, [&](SettingsField field, const Path& at) {
            switch (field) {
            case SettingsField::SESSION_NAME: out.session_name = read_text(at); break;
            case SettingsField::PRE_POST: out.pre_post = read_text(at); break;
            case SettingsField::HERO_POS: {
                const auto position = hero_position_from_text(read_text(at));
                if (!position)
                    refuse(at, "is not a position setting");
                out.hero_pos = *position;
                break;
            }
            case SettingsField::SITUATION: out.situation = read_texts(at); break;
            case SettingsField::BOARD: out.board = read_texts(at); break;
            case SettingsField::MIXING_THRESHOLD: out.mixing_threshold = read_whole(at); break;
            case SettingsField::STOP_HAND_AFTER: {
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
        read_fields(path, GAME_STATE_FIELDS, [&](GameStateField field, const Path& at) {
            using F = GameStateField;
            switch (field) {
            case F::CURRENT_NODE:
                if (keep)
                    read_text_into(at, out.current_node);
                else
                    check_text(at);
                break;
            case F::CURRENT_NODE_TYPE:
                out.current_node_type = named(at, node_type_from_member_name, "is not a node type");
                break;
            case F::SITUATION:
                out.situation = named(at, situation_from_member_name, "is not a situation");
                break;
            case F::EFF_STACK_SIZE: amount(at, out.eff_stack_size); break;
            case F::PLAYER_TO_ACT:
                out.player_to_act = named(at, player_from_member_name, "is not a seat");
                break;
            case F::PREFLOP_POT_SIZE: amount(at, out.preflop_pot_size); break;
            case F::POT_SIZE: amount(at, out.pot_size); break;
            case F::BOARD:
                if (keep)
                    read_cards_into(at, out.board);
                else
                    check_cards(at);
                break;
            case F::SB_BET_SIZE: amount(at, out.bet_sizes[Player::SB]); break;
            case F::SB_STACK_SIZE: amount(at, out.stack_sizes[Player::SB]); break;
            case F::BB_BET_SIZE: amount(at, out.bet_sizes[Player::BB]); break;
            case F::BB_STACK_SIZE: amount(at, out.stack_sizes[Player::BB]); break;
            case F::BTN_BET_SIZE: amount(at, out.bet_sizes[Player::BTN]); break;
            case F::BTN_STACK_SIZE: amount(at, out.stack_sizes[Player::BTN]); break;
            case F::BETTING_ACTIONS:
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
        read_fields(path, DECISION_FIELDS, [&](DecisionField field, const Path& at) {
            switch (field) {
            case DecisionField::POS:
                read_text_into(at, out.pos);
                if (!player_name_from_text(out.pos))
                    refuse(at, "is not a seat");
                break;
            case DecisionField::FREQUENCIES: values(at, out.frequencies); break;
            case DecisionField::RANKING: read_rankings_into(at, out.ranking); break;
            case DecisionField::EVS: values(at, out.evs); break;
            case DecisionField::EV_DIFFS: values(at, out.ev_diffs); break;
            case DecisionField::USED_ACTION: read_text_into(at, out.used_action); break;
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
        read_fields(path, STREET_FIELDS, [&](StreetField field, const Path& at) {
            switch (field) {
            case StreetField::POT_SIZE:
                if (keep)
                    out.pot_size = read_decimal(at);
                else
                    check_decimal(at);
                break;
            case StreetField::CARDS:
                if (keep)
                    read_cards_into(at, out.cards);
                else
                    check_cards(at);
                break;
            case StreetField::STREET: {
                std::string scratch;
                const std::string_view street = read_text_view(at, scratch);
                if (!is_street_name(street))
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
        const int known = field_index(CELL_TYPES, type);
        if (known >= 0)
            read(CELL_TYPES.field(static_cast<std::size_t>(known)), at);
        else
            skip_value();
        if (next_in('}', "',' or '}'"))
            refuse(path, "is not one cell");
        if (known < 0)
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
        read_fields(path, HAND_RECORD_FIELDS, [&](HandRecordField field, const Path& at) {
            switch (field) {
            case HandRecordField::HAND_INFO: {
                const char* start = cursor();
                if (m_steps == StepReading::CHECK)
                    check_cells(at);
                else
                    out.hand_info = read_indexed<HandInfoCell>(
                        at, [this](const Path& p, int, HandInfoCell& cell) { cell = read_cell(p); });
                // Only a list read and a read asked for them need the digests.
                if (m_steps == StepReading::CHECK || m_cells_digests)
                    m_cells_digest
                        = digest_of(std::string_view(start, static_cast<std::size_t>(cursor() - start)));
                break;
            }
            case HandRecordField::GAME_STATES:
                if (m_steps == StepReading::CHECK)
                    check_steps(at);
                else
                    out.game_states = read_indexed<GameStateStep>(
                        at, [this](const Path& p, int, GameStateStep& step) { read_step_into(p, step); });
                break;
            }
        });
    }

    void read_summary_into(const Path& path, HandSummary& out)
    {
        read_fields(path, SUMMARY_FIELDS, [&](GTOTrainerHandHistoryKeys field, const Path& at) {
            using F = GTOTrainerHandHistoryKeys;
            switch (field) {
            case F::SITUATION: out.situation = read_text(at); break;
            case F::PREFLOP_ACTION: out.preflop_action = read_text(at); break;
            case F::EFF_STACK: out.eff_stack = read_whole(at); break;
            case F::HERO_POS: {
                const auto position = position_from_text(read_text(at));
                if (!position)
                    refuse(at, "is not a position");
                out.hero_pos = *position;
                break;
            }
            case F::HERO_HAND: out.hero_hand = read_cards(at, 2); break;
            case F::VILLAIN_HAND:
                if (at_null())
                    out.villain_hand.reset();
                else
                    out.villain_hand = read_cards(at, 2);
                break;
            case F::BOARD: out.board = read_cards(at); break;
            case F::EV_TOTAL_LOSS: out.ev_total_loss = read_number(at); break;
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
        read_fields(path, STATS_FIELDS, [&](StatsField field, const Path& at) {
            using F = StatsField;
            switch (field) {
            case F::BEST_ACTIONS: out.best_actions = count(at); break;
            case F::CORRECT_ACTIONS: out.correct_actions = count(at); break;
            case F::MISTAKE_ACTIONS: out.mistake_actions = count(at); break;
            case F::BLUNDER_ACTIONS: out.blunder_actions = count(at); break;
            case F::CURRENT_HAND_EV_LOSS: out.current_hand_ev_loss = read_number(at); break;
            case F::AVG_ACTION_EV_LOSS: out.avg_action_ev_loss = read_number(at); break;
            case F::AVG_HAND_EV_LOSS: out.avg_hand_ev_loss = read_number(at); break;
            case F::TOTAL_EV_LOSS: out.total_ev_loss = read_number(at); break;
            case F::ACTION_EVS: out.action_evs = read_numbers(at); break;
            case F::HAND_EVS: out.hand_evs = read_numbers(at); break;
            case F::SESSION_BEGIN: out.session_begin = read_optional_text(at); break;
            case F::SESSION_DURATION: out.session_duration = read_optional_text(at); break;
            }
        });
    }

    // Into a new entry of the history.
    void read_entry_into(const Path& path, int entry_index, SessionEntry& out)
    {
        read_fields(path, ENTRY_FIELDS, [&](EntryField field, const Path& at) {
            switch (field) {
            case EntryField::CURRENT_HAND_INFOS: read_record_into(at, out.current_hand_infos); break;
            case EntryField::HAND_HISTORY_ENTRY: read_summary_into(at, out.hand_history_entry); break;
            case EntryField::SESSION_SETTINGS: read_settings_into(at, out.session_settings); break;
            case EntryField::SESSION_STATS: read_stats_into(at, out.session_stats); break;
            case EntryField::RANDOM_SEED: out.random_seed = read_seed(at); break;
            case EntryField::RANDOM_HAND: out.random_hand = read_seed(at); break;
            }
        });
        if (m_steps == StepReading::CHECK)
            out.current_hand_infos.unread = UnreadHand { nullptr, entry_index, m_cells_digest,
                finish_hand_tally(out.hand_history_entry, std::move(m_decisions)) };
        else if (m_cells_digests)
            (*m_cells_digests)[entry_index] = m_cells_digest;
    }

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
