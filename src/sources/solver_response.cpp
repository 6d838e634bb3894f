/*
 * Converts solver answers and tree nodes to and from ordered JSON, maps status and error codes to
 * their texts, and checks the syntax of node ids. Writing emits just the entries that are present,
 * in a fixed order. Reading goes entry by entry through small helpers that check kind, range and
 * completeness; the first failure stores a reason through fail and rejects the whole answer. The
 * two public readers also turn exceptions into that same result. No mutable state is shared
 * between calls.
 */
#include "sources/solver_response.h"

#include "foundation/text_format.h"

#include <algorithm>
#include <cmath>

namespace tv {

using json = nlohmann::ordered_json;

namespace {

// The position in this array is the numeric value of SolverResponseStatus, so both must keep the
// same order.
constexpr std::array<std::string_view, 4> STATUS_TEXTS = { "0", "1", "2", "3" };

// Appends without the linear duplicate search of ordered_map (keys are known to be new).
void append(json& object, std::string_view key, json value)
{
    // A default-constructed value is null and becomes an object here; a value of another kind is
    // replaced.
    if (!object.is_object())
        object = json::object();
    // ordered_map derives from a vector of pairs, and its own emplace searches that vector first.
    // Going through the base class skips the search, so a key appended twice would be stored
    // twice.
    auto& items = static_cast<json::object_t::Container&>(object.get_ref<json::object_t&>());
    items.emplace_back(std::string(key), std::move(value));
}

json combinations_to_json(const CombinationValues& values)
{
    json out = json::object();
    // Written straight into the underlying vector: with a search per insert, 1,326 combinations
    // would cost about 878,000 key comparisons (1,326 * 1,325 / 2).
    auto& items = static_cast<json::object_t::Container&>(out.get_ref<json::object_t&>());
    items.reserve(values.size());
    for (const auto& [combination, value] : values)
        items.emplace_back(combination.str(), value);
    return out;
}

json table_to_json(const StrategyTable& table)
{
    json out = json::object();
    for (const auto& [key, values] : table)
        append(out, key, combinations_to_json(values));
    return out;
}

// The result is false in both cases, so a bool reader can report and leave with one return
// statement. Readers that return an optional call it for the text alone and then return nullopt
// themselves. A null problem means the caller does not want the reason.
bool fail(std::string* problem, std::string text)
{
    if (problem)
        *problem = std::move(text);
    return false;
}

// NOT_NEGATIVE applies to ranges, strategies and equities; ANY_FINITE applies to expected values,
// which can be below zero. Infinity and NaN are refused under both.
enum class ValueRule { NOT_NEGATIVE, ANY_FINITE };

// Integers are accepted and widened to double; texts and booleans are refused. For a number that
// is not finite, out has already been written when false is returned, so callers must not use it
// then.
bool read_number(const json& value, double& out)
{
    if (!value.is_number())
        return false;
    out = value.get<double>();
    return std::isfinite(out);
}

// Accepts an amount as text or as a JSON number of any kind, and writes out only on success. The
// unsigned test has to come before the integer test, because is_number_integer also holds for
// unsigned values. A float is converted by way of the text from repr_double, not directly from its
// binary value.
bool read_decimal(const json& value, Decimal& out)
{
    std::optional<Decimal> parsed;
    if (value.is_string())
        parsed = Decimal::from_string(value.get_ref<const std::string&>());
    else if (value.is_number_unsigned())
        // Above 2^63-1 a signed read would wrap to a negative amount.
        parsed = Decimal::from_string(std::to_string(value.get<std::uint64_t>()));
    else if (value.is_number_integer())
        parsed = Decimal(value.get<long long>());
    else if (value.is_number_float() && std::isfinite(value.get<double>()))
        parsed = Decimal::from_string(repr_double(value.get<double>()));
    if (!parsed)
        return false;
    out = *parsed;
    return true;
}

// Replaces out with the table in value. On failure out may hold the part read so far, so callers
// discard it. The argument what names the table at the start of each reason, for example "Range:
// not an object".
bool read_combinations(
    const json& value, ValueRule rule, CombinationValues& out, std::string* problem, std::string_view what)
{
    if (!value.is_object())
        return fail(problem, std::string(what) + ": not an object");
    out.clear();
    // The object's own members, without the library's iteration proxy: 1,326 of them per table.
    const auto& members
        = static_cast<const json::object_t::Container&>(value.get_ref<const json::object_t&>());
    out.reserve(members.size());
    for (const auto& [key, item] : members) {
        double number = 0.0;
        // Most of the work for a float is avoided by reading the stored double in place. Integers
        // such as 0 or 100 have no stored double and take the path through read_number.
        if (const double* stored = item.get_ptr<const json::number_float_t*>())
            number = *stored;
        else if (!read_number(item, number))
            return fail(problem, std::string(what) + ": bad value for " + key);
        // The finite check is repeated here because the direct read above bypasses the one in
        // read_number.
        if (!std::isfinite(number) || (rule == ValueRule::NOT_NEGATIVE && number < 0.0))
            return fail(problem, std::string(what) + ": bad value for " + key);
        if (!out.insert_or_assign(key, number))
            return fail(problem, std::string(what) + ": not a combination: " + key);
    }
    // The count is taken from the filled map and not from the object's members, so two keys that
    // land on the same combination leave it one short and the table is refused.
    if (out.size() != NUM_COMBINATIONS)
        return fail(problem, std::string(what) + ": " + std::to_string(out.size()) + " combinations");
    return true;
}

// Reads an object of combination tables, each of which must be complete. An object without members
// gives an empty table and counts as success. On failure out may be partly filled.
bool read_table(
    const json& value, ValueRule rule, StrategyTable& out, std::string* problem, std::string_view what)
{
    if (!value.is_object())
        return fail(problem, std::string(what) + ": not an object");
    out.clear();
    out.reserve(value.size());
    for (const auto& [key, item] : value.items()) {
        if (key.size() > MAX_NODE_ID_LENGTH)
            return fail(problem, std::string(what) + ": key too long");
        CombinationValues values;
        // The row key is added to the name, so a reason reads like "Strategy r:0:c: 1325
        // combinations" and points to the row at fault.
        if (!read_combinations(item, rule, values, problem, std::string(what) + " " + key))
            return false;
        // Object keys are unique already: no search for an earlier one.
        out.append_new(key, std::move(values));
    }
    return true;
}

} // namespace

std::string value_text(SolverResponseStatus status)
{
    const auto index = static_cast<std::size_t>(status);
    // A number outside the enumerators, which takes a cast to produce, gives an empty text instead
    // of reading past the array.
    return index < STATUS_TEXTS.size() ? std::string(STATUS_TEXTS[index]) : std::string();
}

// The comparison is exact, so "2" gives TREE_NOT_PRESENT while "02" or " 2" gives no value.
std::optional<SolverResponseStatus> solver_response_status_from_text(std::string_view text)
{
    for (std::size_t i = 0; i < STATUS_TEXTS.size(); ++i)
        if (STATUS_TEXTS[i] == text)
            return static_cast<SolverResponseStatus>(i);
    return std::nullopt;
}

std::string value_text(ResponseError error)
{
    switch (error) {
    case ResponseError::INVALID_LENGTH: return "-1";
    case ResponseError::INVALID_VALUE: return "-2";
    }
    return {};
}

std::optional<ResponseError> response_error_from_text(std::string_view text)
{
    if (text == "-1")
        return ResponseError::INVALID_LENGTH;
    if (text == "-2")
        return ResponseError::INVALID_VALUE;
    return std::nullopt;
}

// Walks the text one step at a time, with i on the colon that opens each step. In "r:0:c:b30:Ah" i
// goes from 3 (":c") to 5 (":b30") to 9 (":Ah") and ends at 12, the length. The bare root "r:0" is
// valid.
bool is_node_id_text(std::string_view node)
{
    // substr clips a text shorter than three characters instead of throwing, so an empty id simply
    // fails the comparison.
    if (node.size() > MAX_NODE_ID_LENGTH || node.substr(0, 3) != "r:0")
        return false;
    std::size_t i = 3;
    while (i < node.size()) {
        // Refuses a trailing colon as in "r:0:", and leftovers of the previous step: in "r:0:cc"
        // the second c stands where a colon is due.
        if (node[i] != ':' || i + 1 >= node.size())
            return false;
        const char c = node[i + 1];
        std::size_t end = i + 2;
        if (c == 'b') {
            while (end < node.size() && node[end] >= '0' && node[end] <= '9')
                ++end;
            // At least one digit must follow the b, so "r:0:b" is refused.
            if (end == i + 2)
                return false;
        } else if (c != 'c' && c != 'f') {
            // A card is a rank in upper case (ten is T) and a suit in lower case. The length test
            // comes before node[end] is read, so "r:0:A" fails without reading past the end.
            if (std::string_view("23456789TJQKA").find(c) == std::string_view::npos || end >= node.size()
                || std::string_view("cdhs").find(node[end]) == std::string_view::npos)
                return false;
            ++end;
        }
        i = end;
    }
    return true;
}

// The amounts are compared with same_representation instead of ==, so they need a loop of their
// own; the remaining fields use plain equality.
bool NodeInfo::operator==(const NodeInfo& other) const
{
    for (std::size_t i = 0; i < betpotsizes.size(); ++i)
        if (!betpotsizes[i].same_representation(other.betpotsizes[i]))
            return false;
    return node_id == other.node_id && node_type == other.node_type && board == other.board
        && num_child == other.num_child && flags == other.flags;
}

// Times, equities and expected values are compared exactly, without a tolerance. Entries that are
// absent on both sides are equal; an entry present on one side only makes the answers differ.
bool SolverResponse::operator==(const SolverResponse& other) const
{
    const auto same_stack = [](const std::optional<Decimal>& a, const std::optional<Decimal>& b) {
        // Once the has_value results agree and a holds a value, b holds one too, so both can be
        // dereferenced.
        return a.has_value() == b.has_value() && (!a || a->same_representation(*b));
    };
    return error == other.error && status == other.status && solver_time == other.solver_time
        && same_stack(eff_stack, other.eff_stack) && node == other.node && children == other.children
        && range == other.range && strategy == other.strategy && position == other.position
        && equity == other.equity && ev == other.ev && child_evs == other.child_evs;
}

void to_json(json& out, const NodeInfo& node)
{
    out = json::object();
    append(out, "nodeID", node.node_id);
    append(out, "nodeType", text_of(node.node_type));
    append(out, "board", node.board);
    json sizes = json::array();
    // Amounts leave as texts, which read_decimal takes back without a detour through a binary
    // double.
    for (const auto& size : node.betpotsizes)
        sizes.push_back(size.to_string());
    append(out, "betpotsizes", std::move(sizes));
    append(out, "numChild", node.num_child);
    append(out, "flags", node.flags);
}

// Absent entries are left out instead of being written as null, so an empty response becomes {}.
// The order of the statements is the order of the entries in the output.
void to_json(json& out, const SolverResponse& response)
{
    out = json::object();
    if (response.error) {
        json lines = json::object();
        // The code is the key and the lines are its value, for example {"-2": ["first line"]}. The
        // reader expects exactly this one-member form.
        append(lines, value_text(response.error->code), response.error->lines);
        append(out, ResponseKeys::ERROR, std::move(lines));
    }
    if (response.status)
        append(out, ResponseKeys::STATUS, value_text(*response.status));
    if (response.solver_time)
        append(out, ResponseKeys::SOLVER_TIME, *response.solver_time);
    if (response.eff_stack)
        append(out, ResponseKeys::EFF_STACK, response.eff_stack->to_string());
    if (response.node)
        append(out, ResponseKeys::NODE, json(*response.node));
    if (response.children) {
        json children = json::object();
        for (const auto& [key, node] : *response.children)
            append(children, key, json(node));
        append(out, ResponseKeys::CHILDREN, std::move(children));
    }
    if (response.range)
        append(out, ResponseKeys::RANGE, combinations_to_json(*response.range));
    if (response.strategy)
        append(out, ResponseKeys::STRATEGY, table_to_json(*response.strategy));
    if (response.position)
        append(out, ResponseKeys::POSITION, text_of(*response.position));
    if (response.equity) {
        json equity = json::object();
        append(equity, "eqs", combinations_to_json(response.equity->eqs));
        append(equity, "overall", response.equity->overall);
        append(out, ResponseKeys::EQUITY, std::move(equity));
    }
    // Both tables share the key "Ev", and append does not look for duplicates, so only one may be
    // written. If both are set, ev is written and child_evs is dropped. The reader tells the two
    // layouts apart by their member names.
    if (response.ev) {
        json ev = json::object();
        append(ev, "evs", combinations_to_json(response.ev->evs));
        append(ev, "total-ev", response.ev->total_ev);
        append(out, ResponseKeys::EV, std::move(ev));
    } else if (response.child_evs) {
        append(out, ResponseKeys::EV, table_to_json(*response.child_evs));
    }
}

namespace {

// All six members are required and members with other names are ignored. The node is filled step
// by step but handed out only when each check has passed.
std::optional<NodeInfo> read_node_info(const json& value, std::string* problem)
{
    if (!value.is_object()) {
        fail(problem, "node: not an object");
        return std::nullopt;
    }
    NodeInfo node;
    // Shared check for the text members: present, a string, and no longer than the node id limit.
    // It returns false through fail, so the condition below stops at the first bad member and
    // problem names that one.
    const auto text_field = [&](const char* key, std::string& field) {
        const auto it = value.find(key);
        if (it == value.end() || !it->is_string()
            || it->get_ref<const std::string&>().size() > MAX_NODE_ID_LENGTH)
            return fail(problem, std::string("node: bad ") + key);
        field = it->get<std::string>();
        return true;
    };
    std::string type_text;
    if (!text_field("nodeID", node.node_id) || !text_field("nodeType", type_text)
        || !text_field("flags", node.flags))
        return std::nullopt;
    const auto type = node_type_from_text(type_text);
    if (!type) {
        fail(problem, "node: unknown type " + type_text);
        return std::nullopt;
    }
    node.node_type = *type;
    const auto board = value.find("board");
    // The array must exist but may be empty, which gives a node without board cards.
    if (board == value.end() || !board->is_array()) {
        fail(problem, "node: bad board");
        return std::nullopt;
    }
    for (const auto& card : *board) {
        // card_index gives a negative number for a text that is not a card. The cards keep the
        // order in which they arrive.
        if (!card.is_string() || card_index(card.get_ref<const std::string&>()) < 0) {
            fail(problem, "node: bad card");
            return std::nullopt;
        }
        node.board.push_back(card.get<std::string>());
    }
    const auto sizes = value.find("betpotsizes");
    // Exactly three entries are required, which keeps the index in the loop below inside both the
    // JSON array and betpotsizes.
    if (sizes == value.end() || !sizes->is_array() || sizes->size() != 3) {
        fail(problem, "node: bad betpotsizes");
        return std::nullopt;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (!read_decimal((*sizes)[i], node.betpotsizes[i])) {
            fail(problem, "node: bad betpotsizes");
            return std::nullopt;
        }
    }
    const auto count = value.find("numChild");
    // The upper bound makes the later conversion to int lossless. An unsigned value above 2^63-1
    // turns negative as long long and is refused by the lower bound. A float such as 3.0 is
    // refused as well, because it is not stored as an integer.
    if (count == value.end() || !count->is_number_integer() || count->get<long long>() < 0
        || count->get<long long>() > 100000) {
        fail(problem, "node: bad numChild");
        return std::nullopt;
    }
    node.num_child = count->get<int>();
    return node;
}

} // namespace

std::optional<NodeInfo> node_info_from_json(const json& value, std::string* problem)
{
    // Malformed input is normally reported by return value. The handler gives an exception from
    // the JSON library or from an allocation the same form: no value and a reason.
    try {
        return read_node_info(value, problem);
    } catch (const std::exception& e) {
        fail(problem, std::string("node: ") + e.what());
        return std::nullopt;
    }
}

// Dispatches on the name of each entry, so their order in the object does not matter. An entry
// that is missing leaves its field empty, and {} gives an empty response, not a failure. One bad
// entry rejects the whole answer, including the entries already read.
std::optional<SolverResponse> solver_response_from_json(const json& value, std::string* problem)
{
    try {
        if (!value.is_object()) {
            fail(problem, "answer: not an object");
            return std::nullopt;
        }
        SolverResponse response;
        for (const auto& [key, item] : value.items()) {
            if (key == ResponseKeys::ERROR) {
                // The size check also guarantees that begin() below refers to a real member.
                if (!item.is_object() || item.size() != 1) {
                    fail(problem, "Error: not one code");
                    return std::nullopt;
                }
                const auto code = response_error_from_text(item.begin().key());
                const auto& lines = item.begin().value();
                if (!code || !lines.is_array()) {
                    fail(problem, "Error: bad code or lines");
                    return std::nullopt;
                }
                ResponseErrorItem error { *code, {} };
                for (const auto& line : lines) {
                    if (!line.is_string()) {
                        fail(problem, "Error: bad line");
                        return std::nullopt;
                    }
                    error.lines.push_back(line.get<std::string>());
                }
                response.error = std::move(error);
            } else if (key == ResponseKeys::STATUS) {
                // The code may arrive as text or as an integer: 2 becomes "2" and then
                // TREE_NOT_PRESENT. An unknown code such as 4 leaves status empty and fails.
                std::optional<SolverResponseStatus> status;
                if (item.is_string())
                    status = solver_response_status_from_text(item.get_ref<const std::string&>());
                else if (item.is_number_integer())
                    status = solver_response_status_from_text(std::to_string(item.get<long long>()));
                if (!status) {
                    fail(problem, "Status: bad value");
                    return std::nullopt;
                }
                response.status = status;
            } else if (key == ResponseKeys::SOLVER_TIME) {
                double time = 0.0;
                if (!read_number(item, time)) {
                    fail(problem, "SolverTime: bad value");
                    return std::nullopt;
                }
                response.solver_time = time;
            } else if (key == ResponseKeys::EFF_STACK) {
                Decimal stack;
                // Zero is a valid stack; the sign is checked here because read_decimal itself
                // accepts negative amounts.
                if (!read_decimal(item, stack) || stack.is_negative()) {
                    fail(problem, "EffStack: bad value");
                    return std::nullopt;
                }
                response.eff_stack = stack;
            } else if (key == ResponseKeys::NODE) {
                // node_info_from_json has already stored the reason, so nothing is added before
                // leaving.
                response.node = node_info_from_json(item, problem);
                if (!response.node)
                    return std::nullopt;
            } else if (key == ResponseKeys::CHILDREN) {
                if (!item.is_object()) {
                    fail(problem, "Children: not an object");
                    return std::nullopt;
                }
                ChildrenMap children;
                children.reserve(item.size());
                for (const auto& [child_key, child] : item.items()) {
                    if (child_key.size() > MAX_NODE_ID_LENGTH) {
                        fail(problem, "Children: key too long");
                        return std::nullopt;
                    }
                    // One malformed child rejects the whole answer, so the map cannot silently
                    // lose a child.
                    auto node = node_info_from_json(child, problem);
                    if (!node)
                        return std::nullopt;
                    // Object keys are unique already: no search for an earlier one.
                    children.append_new(child_key, std::move(*node));
                }
                response.children = std::move(children);
            } else if (key == ResponseKeys::RANGE) {
                CombinationValues range;
                if (!read_combinations(item, ValueRule::NOT_NEGATIVE, range, problem, "Range"))
                    return std::nullopt;
                response.range = std::move(range);
            } else if (key == ResponseKeys::STRATEGY) {
                StrategyTable strategy;
                // An empty object leaves strategy set to an empty table, which differs from no
                // strategy entry at all.
                if (!read_table(item, ValueRule::NOT_NEGATIVE, strategy, problem, "Strategy"))
                    return std::nullopt;
                response.strategy = std::move(strategy);
            } else if (key == ResponseKeys::POSITION) {
                // An entry that is not a string becomes nullopt too, so the single test below
                // covers a wrong kind and an unknown text.
                const auto position = item.is_string()
                    ? position_from_text(item.get_ref<const std::string&>())
                    : std::nullopt;
                if (!position) {
                    fail(problem, "Position: bad value");
                    return std::nullopt;
                }
                response.position = position;
            } else if (key == ResponseKeys::EQUITY) {
                // For anything but an object both iterators are set to item.end(), so one
                // condition catches a wrong kind and a missing member. The end tests must stay
                // ahead of read_number, which dereferences overall.
                const auto eqs = item.is_object() ? item.find("eqs") : item.end();
                const auto overall = item.is_object() ? item.find("overall") : item.end();
                EquityTable equity;
                if (eqs == item.end() || overall == item.end() || !read_number(*overall, equity.overall)) {
                    fail(problem, "Equity: bad layout");
                    return std::nullopt;
                }
                if (!read_combinations(*eqs, ValueRule::NOT_NEGATIVE, equity.eqs, problem, "Equity"))
                    return std::nullopt;
                response.equity = std::move(equity);
            } else if (key == ResponseKeys::EV) {
                if (!item.is_object()) {
                    fail(problem, "Ev: not an object");
                    return std::nullopt;
                }
                // Either name marks the layout with a single table, so an object with "evs" but no
                // "total-ev" is reported as a bad layout and is not read as child rows. An object
                // with neither name is read as child node id to table; if it is empty, child_evs
                // is set but has no rows.
                if (item.contains("evs") || item.contains("total-ev")) {
                    const auto evs = item.find("evs");
                    const auto total = item.find("total-ev");
                    EvTable ev;
                    if (evs == item.end() || total == item.end() || !read_number(*total, ev.total_ev)) {
                        fail(problem, "Ev: bad layout");
                        return std::nullopt;
                    }
                    if (!read_combinations(*evs, ValueRule::ANY_FINITE, ev.evs, problem, "Ev"))
                        return std::nullopt;
                    response.ev = std::move(ev);
                } else {
                    StrategyTable child_evs;
                    if (!read_table(item, ValueRule::ANY_FINITE, child_evs, problem, "Ev"))
                        return std::nullopt;
                    response.child_evs = std::move(child_evs);
                }
            }
            // Other entries ("NodeType", "Solver", ...) carry nothing the program reads.
        }
        return response;
    } catch (const std::exception& e) {
        fail(problem, std::string("answer: ") + e.what());
        return std::nullopt;
    }
}

} // namespace tv
