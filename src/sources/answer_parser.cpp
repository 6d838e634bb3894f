/*
 * Turns the text lines of a solver console's answers into typed values, checking their shape
 * strictly and translating cards from solver suits to real suits. parse_command_response walks a
 * command sequence and hands each answer to parse_answer, which builds a SuitTable, requires it to
 * be a permutation, and picks the parser by command key. Each parser checks the number of lines
 * before it indexes into them, then goes through the shared readers: read_values for rows with one
 * number per combination, read_node for node blocks. A row of numbers becomes a CombinationValues
 * through the MappedOrder, which mapped_order keeps per thread. Bad input travels back as a
 * ResponseErrorItem, not as an exception.
 */
#include "sources/answer_parser.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tv {

namespace {

using Lines = std::vector<std::string>;

// Strips at most one "\n" and then at most one "\r". The order matters: in "\r\n" the "\r" is last
// only once the "\n" is gone. The result is a view into the caller's line.
std::string_view without_line_end(std::string_view line)
{
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Splits on runs of spaces and tabs. The words are views into text, so they must not outlive it; a
// blank or empty text gives an empty list.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_blank(text[i]))
            ++i;
        // Trailing blanks leave i at start with nothing read; without this test they would add an
        // empty word.
        if (i > start)
            out.push_back(text.substr(start, i - start));
    }
    return out;
}

// A fixed one-line answer, compared with its line end.
bool equals_with_line_end(const std::string& line, std::string_view expected)
{
    // The + 1 demands at least one character after the expected text, so an answer cut off before
    // its line end does not match.
    if (line.size() < expected.size() + 1 || line.compare(0, expected.size(), expected) != 0)
        return false;
    const std::string_view rest = std::string_view(line).substr(expected.size());
    return rest == "\n" || rest == "\r\n";
}

// A number as Python's float() reads it (a leading "+" allowed); the whole token must be used.
bool read_float(std::string_view token, double& out)
{
    const char* first = token.data();
    const char* last = first + token.size();
    // std::from_chars does not take a leading "+", so it is skipped here. A second sign must then
    // be refused by hand, or "+-1" would be read as -1.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-'))
            return false;
    }
    if (first == last)
        return false;
    // Independent of the locale. It also accepts "nan" and "inf", so callers that need a finite
    // number check for that themselves; a number too large for a double, such as "1e999", comes
    // back as an error.
    const auto result = std::from_chars(first, last, out, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == last;
}

// part must be given in lower case letters: only text is folded, by setting bit 0x20, which turns
// 'N' (0x4E) into 'n' (0x6E).
bool contains_nocase(std::string_view text, std::string_view part)
{
    if (part.size() > text.size())
        return false;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < part.size() && (text[i + k] | 0x20) == part[k])
            ++k;
        if (k == part.size())
            return true;
    }
    return false;
}

struct SuitTable {
    // Indexed by suit_index of the solver suit. It starts as the identity, so suits absent from
    // the map stay themselves.
    std::array<char, 4> real { 'c', 'd', 'h', 's' };

    explicit SuitTable(const SuitMap& inverse)
    {
        for (const auto& [solver, target] : inverse) {
            const int from = suit_index(solver);
            // Pairs with an unknown suit on either side are skipped and leave the identity entry
            // in place.
            if (from >= 0 && suit_index(target) >= 0)
                real[static_cast<std::size_t>(from)] = target;
        }
    }
    // Each solver suit stands for a different real one; otherwise two cards of a combination could
    // become one card.
    bool is_permutation() const
    {
        // Marks the real suits already taken. A map with only c to d gives d, d, h, s; the second
        // d is found in seen and the table is refused.
        std::array<bool, 4> seen {};
        for (char suit : real) {
            const int index = suit_index(suit);
            if (index < 0 || seen[static_cast<std::size_t>(index)])
                return false;
            seen[static_cast<std::size_t>(index)] = true;
        }
        return true;
    }
    char map(char suit) const
    {
        const int index = suit_index(suit);
        return index < 0 ? suit : real[static_cast<std::size_t>(index)];
    }
    bool operator==(const SuitTable& other) const { return real == other.real; }
};

// pio_hand_order under a suit map, pairs written with the higher suit first.
struct MappedOrder {
    std::array<std::array<char, 4>, NUM_COMBINATIONS> text {};
    // The combination_index of each entry in text, worked out once here so that to_combinations
    // needs no lookup per value.
    std::array<short, NUM_COMBINATIONS> index {};

    explicit MappedOrder(const SuitTable& suits)
    {
        for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
            const std::string_view combination = pio_hand_order[i];
            // A combination is rank, suit, rank, suit, so only characters 1 and 3 are mapped. If h
            // and d trade places, "AhAd" first becomes "AdAh" and the swap below restores the
            // higher suit to the front, giving "AhAd". Combinations of two ranks keep their order
            // under any suit map.
            std::array<char, 4> mapped { combination[0], suits.map(combination[1]), combination[2],
                suits.map(combination[3]) };
            // Pair order s, h, d, c: the higher suit index goes first.
            if (mapped[0] == mapped[2] && suit_index(mapped[1]) < suit_index(mapped[3])) {
                std::swap(mapped[0], mapped[2]);
                std::swap(mapped[1], mapped[3]);
            }
            text[i] = mapped;
            index[i] = static_cast<short>(combination_index(std::string_view(mapped.data(), 4)));
        }
    }
};

// The reference points at per-thread storage and its content changes with the next call on the
// same thread that brings another suit map. Use it up before such a call, and do not hand it to
// another thread.
const MappedOrder& mapped_order(const SuitTable& suits)
{
    // Every answer of a sequence uses the same map: keep the last one per thread.
    thread_local SuitTable cached_suits { SuitMap {} };
    // Must be declared after cached_suits, from which it is built, so that the two match from the
    // first call on.
    thread_local MappedOrder cached_order { cached_suits };
    if (!(cached_suits == suits)) {
        cached_suits = suits;
        cached_order = MappedOrder(suits);
    }
    return cached_order;
}

enum class Rule {
    FREQUENCY, // finite, not negative
    EQUITY, // NaN gives 0.0; otherwise finite, not negative, times 100
    EV, // any value with "nan" or "inf" gives 0.0 and does not count
};

// Reads the blank-separated values of one line into out; false unless exactly 1,326 valid ones.
bool read_values(std::string_view line, Rule rule, std::array<double, NUM_COMBINATIONS>& out,
    std::array<bool, NUM_COMBINATIONS>* counts = nullptr)
{
    const char* at = line.data();
    const char* const end = at + line.size();
    std::size_t count = 0;
    while (true) {
        while (at != end && is_blank(*at))
            ++at;
        if (at == end)
            break;
        const char* start = at;
        while (at != end && !is_blank(*at))
            ++at;
        // Tested before anything is stored, so that a surplus value ends the reading instead of
        // being written past the end of out.
        if (count == NUM_COMBINATIONS)
            return false;
        const std::string_view token(start, static_cast<std::size_t>(at - start));
        double value = 0.0;
        // The text is examined before read_float because some spellings cannot be read as a whole:
        // "1.#INF" would stop at the '#' and fail the line, whereas here it becomes 0.0 and is
        // marked as not counting.
        if (rule == Rule::EV && (contains_nocase(token, "nan") || contains_nocase(token, "inf"))) {
            out[count] = 0.0;
            (*counts)[count] = false;
            ++count;
            continue;
        }
        if (!read_float(token, value))
            return false;
        switch (rule) {
        case Rule::FREQUENCY:
            if (!std::isfinite(value) || value < 0.0)
                return false;
            break;
        // A fraction becomes a percentage: 0.25 is stored as 25.0.
        case Rule::EQUITY:
            if (std::isnan(value))
                value = 0.0;
            else if (!std::isfinite(value) || value < 0.0)
                return false;
            else
                value *= 100.0;
            break;
        case Rule::EV:
            if (!std::isfinite(value))
                return false;
            (*counts)[count] = true;
            break;
        }
        out[count++] = value;
    }
    // A line that ends early fails here; one that runs over was refused inside the loop.
    return count == NUM_COMBINATIONS;
}

// values[i] belongs to the solver's i-th combination, and order gives its real name and index. The
// suit map must be a permutation, as parse_answer ensures, or two values could land on the same
// combination.
CombinationValues to_combinations(
    const std::array<double, NUM_COMBINATIONS>& values, const MappedOrder& order)
{
    CombinationValues out;
    out.reserve(NUM_COMBINATIONS);
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i)
        out.insert_or_assign_at(order.index[i], std::string_view(order.text[i].data(), 4), values[i]);
    return out;
}

// Keeps the whole answer with the error code, not only the line that was refused.
ResponseErrorItem failure(ResponseError code, const Lines& lines)
{
    return ResponseErrorItem { code, lines };
}

// Accepts "c", "f", a 'b' followed by digits only, such as "b150", or a card. "b15x" is refused at
// its last character.
bool is_step(std::string_view step)
{
    if (step == "c" || step == "f")
        return true;
    if (step.size() >= 2 && step[0] == 'b') {
        for (std::size_t i = 1; i < step.size(); ++i)
            if (step[i] < '0' || step[i] > '9')
                return false;
        return true;
    }
    return card_index(step) >= 0;
}

// The node path with its card steps in real suits; empty when it has not the path form.
std::string map_node_path(std::string_view path, const SuitTable& suits)
{
    // After "r:0" the path must end or go on with ':', so "r:01" is refused.
    if (path.size() > MAX_NODE_ID_LENGTH || path.substr(0, 3) != "r:0" || (path.size() > 3 && path[3] != ':'))
        return {};
    std::string out = "r:0";
    // At the top of the loop, at stands on the ':' before the next step or at the end of the path.
    // With h mapped to s, "r:0:c:b150:Ah" adds "c" and "b150" unchanged and then "As", giving
    // "r:0:c:b150:As".
    std::size_t at = 3;
    while (at < path.size()) {
        const std::size_t start = at + 1;
        std::size_t stop = path.find(':', start);
        if (stop == std::string_view::npos)
            stop = path.size();
        const std::string_view step = path.substr(start, stop - start);
        if (!is_step(step))
            return {};
        out += ':';
        if (card_index(step) >= 0) {
            out += step[0];
            out += suits.map(step[1]);
        } else {
            out += step;
        }
        at = stop;
    }
    return out;
}

// Refuses unreadable and negative amounts and leaves out untouched then. A good amount is divided
// by CHIP_VALUE_FACTOR, so stacks and node amounts end up in the same unit.
bool read_chip_amount(std::string_view text, Decimal& out)
{
    const auto amount = Decimal::from_string(text);
    if (!amount || amount->is_negative())
        return false;
    out = *amount / CHIP_VALUE_FACTOR;
    return true;
}

// The six lines of a node (path, type, board, amounts, children, flags) from lines[first].
bool read_node(const Lines& lines, std::size_t first, const SuitTable& suits, NodeInfo& node)
{
    node.node_id = map_node_path(trimmed(without_line_end(lines[first])), suits);
    if (node.node_id.empty())
        return false;
    const auto type = node_type_from_text(trimmed(without_line_end(lines[first + 1])));
    if (!type)
        return false;
    node.node_type = *type;
    node.board.clear();
    // A blank board line has no words and leaves the board empty, which is accepted.
    for (const auto card : words(without_line_end(lines[first + 2]))) {
        if (card_index(card) < 0)
            return false;
        node.board.push_back(std::string { card[0], suits.map(card[1]) });
    }
    const auto amounts = words(without_line_end(lines[first + 3]));
    if (amounts.size() != 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!read_chip_amount(amounts[i], node.betpotsizes[i]))
            return false;
    const auto count_words = words(without_line_end(lines[first + 4]));
    if (count_words.empty())
        return false;
    // Only the first word has to be a number; words after it on the line are not looked at.
    const std::string_view count = count_words.front();
    int children = 0;
    const auto result = std::from_chars(count.data(), count.data() + count.size(), children);
    if (result.ec != std::errc() || result.ptr != count.data() + count.size() || children < 0)
        return false;
    node.num_child = children;
    // Only the line end is removed; blanks inside and around the flags are kept.
    node.flags = std::string(without_line_end(lines[first + 5]));
    return true;
}

// Finds "END" in capitals anywhere in the line, so other text around it does no harm.
bool has_end(const std::string& line)
{
    return line.find("END") != std::string::npos;
}

ParsedAnswer parse_fixed(const Lines& lines, std::string_view expected)
{
    if (lines.size() != 1)
        return failure(ResponseError::INVALID_LENGTH, lines);
    if (!equals_with_line_end(lines[0], expected))
        return failure(ResponseError::INVALID_VALUE, lines);
    return true;
}

// Here false is a valid answer, not a failure; callers must look for the error item to tell the
// two apart.
ParsedAnswer parse_tree_present(const Lines& lines)
{
    if (lines.size() != 1)
        return failure(ResponseError::INVALID_LENGTH, lines);
    if (equals_with_line_end(lines[0], "true"))
        return true;
    if (equals_with_line_end(lines[0], "false"))
        return false;
    return failure(ResponseError::INVALID_VALUE, lines);
}

ParsedAnswer parse_solver_time(const Lines& lines)
{
    if (lines.size() != 1)
        return failure(ResponseError::INVALID_LENGTH, lines);
    double value = 0.0;
    // The finite test is needed because read_float lets "nan" and "inf" through.
    if (!read_float(trimmed(without_line_end(lines[0])), value) || !std::isfinite(value))
        return failure(ResponseError::INVALID_VALUE, lines);
    return value;
}

ParsedAnswer parse_effective_stack(const Lines& lines)
{
    if (lines.size() != 1)
        return failure(ResponseError::INVALID_LENGTH, lines);
    Decimal stack;
    if (!read_chip_amount(trimmed(without_line_end(lines[0])), stack))
        return failure(ResponseError::INVALID_VALUE, lines);
    return stack;
}

ParsedAnswer parse_node(const Lines& lines, const SuitTable& suits)
{
    // Six lines of the node and the closing END line. The check comes first because the lines are
    // indexed right after it.
    if (lines.size() != 7)
        return failure(ResponseError::INVALID_LENGTH, lines);
    NodeInfo node;
    if (!has_end(lines[6]) || !read_node(lines, 0, suits, node))
        return failure(ResponseError::INVALID_VALUE, lines);
    return node;
}

ParsedAnswer parse_children(const Lines& lines, const SuitTable& suits)
{
    std::size_t count = 0;
    for (const auto& line : lines)
        if (line.find("child ") != std::string::npos)
            ++count;
    // Each child takes a header line and the six lines of its node, and one END line closes the
    // answer: two children make 15 lines, with headers at 0 and 7. No children means a single END
    // line. An empty answer fails here too, since 0 is not 1, which keeps lines.back() below
    // valid.
    if (lines.size() != 7 * count + 1)
        return failure(ResponseError::INVALID_LENGTH, lines);
    if (!has_end(lines.back()))
        return failure(ResponseError::INVALID_VALUE, lines);
    ChildrenMap children;
    children.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The total alone does not prove the layout; each header must also stand where its block
        // begins.
        if (lines[7 * i].find("child ") == std::string::npos)
            return failure(ResponseError::INVALID_VALUE, lines);
        NodeInfo node;
        if (!read_node(lines, 7 * i + 1, suits, node))
            return failure(ResponseError::INVALID_VALUE, lines);
        // The key comes from the position, counted from 0, not from the header's own text.
        children.insert_or_assign("child " + std::to_string(i), std::move(node));
    }
    return children;
}

ParsedAnswer parse_range(const Lines& lines, const SuitTable& suits)
{
    if (lines.size() != 1)
        return failure(ResponseError::INVALID_LENGTH, lines);
    std::array<double, NUM_COMBINATIONS> values;
    if (!read_values(without_line_end(lines[0]), Rule::FREQUENCY, values))
        return failure(ResponseError::INVALID_VALUE, lines);
    return to_combinations(values, mapped_order(suits));
}

ParsedAnswer parse_equity(const Lines& lines, const SuitTable& suits)
{
    if (lines.size() != 4)
        return failure(ResponseError::INVALID_LENGTH, lines);
    std::array<double, NUM_COMBINATIONS> values;
    EquityTable equity;
    if (!has_end(lines[3]) || !read_values(without_line_end(lines[0]), Rule::EQUITY, values)
        || !read_float(trimmed(without_line_end(lines[2])), equity.overall))
        return failure(ResponseError::INVALID_VALUE, lines);
    // The overall value follows the same rule for NaN as the single equities: it becomes 0.0,
    // while an infinite one fails the answer.
    if (std::isnan(equity.overall))
        equity.overall = 0.0;
    else if (!std::isfinite(equity.overall))
        return failure(ResponseError::INVALID_VALUE, lines);
    equity.eqs = to_combinations(values, mapped_order(suits));
    return equity;
}

ParsedAnswer parse_ev(const Lines& lines, const SuitTable& suits)
{
    if (lines.size() != 3)
        return failure(ResponseError::INVALID_LENGTH, lines);
    std::array<double, NUM_COMBINATIONS> values;
    std::array<double, NUM_COMBINATIONS> weights;
    // False where the solver gave no usable EV; such a combination shows 0.0 in evs but must not
    // pull the average down.
    std::array<bool, NUM_COMBINATIONS> counts {};
    if (!has_end(lines[2]) || !read_values(without_line_end(lines[0]), Rule::EV, values, &counts)
        || !read_values(without_line_end(lines[1]), Rule::FREQUENCY, weights))
        return failure(ResponseError::INVALID_VALUE, lines);
    // Average of the EVs weighted by the second line. EVs 10, 20 and nan with weights 1, 0.5 and 1
    // give 20 / 1.5, about 13.33: the third weight is left out of both sums.
    double weighted = 0.0;
    double total_weight = 0.0;
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        if (!counts[i])
            continue;
        weighted += values[i] * weights[i];
        total_weight += weights[i];
    }
    EvTable ev;
    // With no weight left, for instance when no combination counts, the total is 0.0 instead of a
    // division by zero.
    ev.total_ev = total_weight > 0.0 ? weighted / total_weight : 0.0;
    ev.evs = to_combinations(values, mapped_order(suits));
    return ev;
}

ParsedAnswer parse_strategy(const Lines& lines, const SuitTable& suits)
{
    // Guards lines.back() and the size() - 1 below, which would wrap around for an empty answer.
    if (lines.empty())
        return failure(ResponseError::INVALID_LENGTH, lines);
    if (!has_end(lines.back()))
        return failure(ResponseError::INVALID_VALUE, lines);
    // Fetched once for all rows; nothing in the loop calls mapped_order again, so the reference
    // stays good.
    const MappedOrder& order = mapped_order(suits);
    StrategyRows rows;
    rows.reserve(lines.size() - 1);
    std::array<double, NUM_COMBINATIONS> values;
    // Stops before the last line, the END mark. An answer of that line alone gives an empty list
    // of rows, and one bad row fails the whole answer.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!read_values(without_line_end(lines[i]), Rule::FREQUENCY, values))
            return failure(ResponseError::INVALID_VALUE, lines);
        rows.push_back(to_combinations(values, order));
    }
    return rows;
}

} // namespace

ParsedAnswer parse_answer(std::string_view key, const Lines& lines, const SuitMap& inverse_suit_map)
{
    try {
        const SuitTable suits(inverse_suit_map);
        // Checked before the key is looked at, so a map that merges suits fails every command,
        // also those whose answers hold no cards.
        if (!suits.is_permutation())
            return failure(ResponseError::INVALID_VALUE, lines);
        if (key == "is_ready")
            return parse_fixed(lines, "is_ready ok!");
        if (key == "is_tree_present")
            return parse_tree_present(lines);
        if (key == "solver_time")
            return parse_solver_time(lines);
        if (key == "show_effective_stack")
            return parse_effective_stack(lines);
        if (key == "load_tree")
            return parse_fixed(lines, "load_tree ok!");
        if (key == "set_threads")
            return parse_fixed(lines, "set_threads ok!");
        if (key == "show_node")
            return parse_node(lines, suits);
        if (key == "show_children")
            return parse_children(lines, suits);
        if (key == "show_range")
            return parse_range(lines, suits);
        if (key == "calc_eq_node")
            return parse_equity(lines, suits);
        if (key == "calc_ev")
            return parse_ev(lines, suits);
        if (key == "show_strategy")
            return parse_strategy(lines, suits);
        if (key == "exit")
            return parse_fixed(lines, "Console terminated!");
        // A key that matches none of the above is reported as an invalid value, whatever its lines
        // hold.
        return failure(ResponseError::INVALID_VALUE, lines);
    } catch (const std::exception&) {
        // Only allocation can throw here; report the answer as unreadable rather than crash.
        return failure(ResponseError::INVALID_VALUE, lines);
    }
}

ParsedAnswers parse_command_response(const std::vector<std::string>& command_keys,
    const std::vector<Lines>& answers, const SuitMap& inverse_suit_map)
{
    ParsedAnswers result;
    result.answers.reserve(command_keys.size());
    // Stands in when there are fewer answers than commands; with a usable suit map, the parser of
    // a known key then reports INVALID_LENGTH. Being a named object of the same type as
    // answers[i], it lets the conditional below pass a reference without copying lines.
    static const Lines no_lines;
    // The keys set the length: answers beyond the last key are not looked at.
    for (std::size_t i = 0; i < command_keys.size(); ++i) {
        ParsedAnswer answer
            = parse_answer(command_keys[i], i < answers.size() ? answers[i] : no_lines, inverse_suit_map);
        // Must be read before the move on the next line. If the second of three commands fails,
        // the result holds two entries, the error last, and the third is not parsed.
        const bool failed = std::holds_alternative<ResponseErrorItem>(answer);
        result.answers.push_back(std::move(answer));
        if (failed) {
            result.valid = false;
            break;
        }
    }
    return result;
}

} // namespace tv
