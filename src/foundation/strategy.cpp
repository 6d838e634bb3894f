/*
 * Turns per-combination strategies, equities and values into the aggregates and colours a hand
 * matrix display needs. The averaging functions map each combination to its index, look up its
 * range weight there and add it to its matrix cell; cells are then written out in the order they
 * were first met. Label functions group or merge bet sizes by reading the key text. The colour
 * getters share one cached set, parsed again when the settings generation changes, and the
 * gradient functions blend from it channel by channel.
 */
#include "foundation/strategy.h"

#include "foundation/palette.h"
#include "foundation/settings.h"

#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace tv {

namespace {

// Compared with the bare frequency, before any range weight is applied.
constexpr double MINIMUM_COUNTED_FREQUENCY = 0.001;
constexpr QColor BET_START_DEFAULT { 255, 238, 43 };
constexpr QColor BET_END_DEFAULT { 183, 0, 0 };

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A substring test: "BET 2.5" and "RAISE 8" match, while "ALLIN", "CALL" and "CHECK" do not.
bool is_bet_key(std::string_view key)
{
    return contains(key, "BET") || contains(key, "RAISE");
}

// A missing key and a text QColor cannot parse both give the fallback. Rebuilding from three
// channels makes the result opaque: "#80ff0000" becomes plain 255, 0, 0.
QColor read_color(const char* key, const QColor& fallback)
{
    const auto value = read_config_value(key);
    if (!value)
        return fallback;
    const QColor parsed(QString::fromStdString(*value).trimmed());
    if (!parsed.isValid())
        return fallback;
    return QColor(parsed.red(), parsed.green(), parsed.blue());
}

// The five action colours as last parsed, for the settings generation they were read from.
struct ColorSet {
    QColor fold, check_call, all_in, bet_start, bet_end;
};

ColorSet current_colors()
{
    static std::mutex mutex;
    static std::optional<std::uint64_t> generation;
    static ColorSet colors;
    // Taken before the colour lock and held across the generation look-up and the reads, so the
    // file cannot change between them under this lock and the stored number fits the colours. Keep
    // this order of the two locks: the reverse elsewhere could deadlock.
    std::lock_guard<std::recursive_mutex> settings_lock(config_file_mutex());
    const std::uint64_t now = config_generation();
    std::lock_guard<std::mutex> lock(mutex);
    // An empty optional differs from every number, so the first call always reads the colours.
    if (generation != now) {
        colors = ColorSet { read_color(CONFIG_KEY_FOLD_COLOR, COLOR_FOLD),
            read_color(CONFIG_KEY_CHECK_CALL_COLOR, COLOR_CHECK_CALL),
            read_color(CONFIG_KEY_ALL_IN_COLOR, COLOR_ALL_IN_DEFAULT),
            read_color(CONFIG_KEY_BET_START_COLOR, BET_START_DEFAULT),
            read_color(CONFIG_KEY_BET_END_COLOR, BET_END_DEFAULT) };
        // The reads above found the file as it was at `now`: the settings lock is held throughout.
        generation = now;
    }
    return colors;
}

// Works for falling channels too: from 238 to 0 at 0.25 gives 178.5, stored as 178.
int channel_between(int from, int to, double fraction)
{
    // Whole part, as a truncating conversion gives it.
    return static_cast<int>(from + fraction * (to - from));
}

// Sums value times weight and weight per matrix cell, then divides. Two combinations of one type
// with values 0.6 and 0.2 and weights 1.0 and 0.5 give 0.7 / 1.5, about 0.467.
OrderedMap<double> weighted_type_means(const CombinationValues& values, const CombinationValues& range)
{
    std::array<double, NUM_HAND_TYPES> weighted {};
    std::array<double, NUM_HAND_TYPES> weights {};
    std::array<bool, NUM_HAND_TYPES> met {};
    std::array<short, NUM_HAND_TYPES> order {};
    std::size_t count = 0;
    for (const auto& [combination, value] : values) {
        // A zero is left out of the weights as well, not just the sum: 0.6 and 0.0 at equal weight
        // average to 0.6, not 0.3.
        if (value == 0.0 || !std::isfinite(value))
            continue;
        const int index = combination_index(combination);
        if (index < 0)
            continue;
        const double* weight = range.get_by_index(index);
        const double w = weight && std::isfinite(*weight) ? *weight : 0.0;
        const auto cell = static_cast<std::size_t>(COMBINATION_MATRIX_CELL[static_cast<std::size_t>(index)]);
        // A separate flag is needed because a cell's weight may still be 0 after its first
        // combination. Testing the weight instead could list the cell twice and run past the end
        // of `order`.
        if (!met[cell]) {
            met[cell] = true;
            order[count++] = static_cast<short>(cell);
        }
        weighted[cell] += value * w;
        weights[cell] += w;
    }
    OrderedMap<double> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto cell = static_cast<std::size_t>(order[i]);
        // Drops cells met only with zero weight, which would otherwise divide by zero.
        if (weights[cell] > 0.0)
            out.append_new(HAND_MATRIX_SEQUENCE[cell], weighted[cell] / weights[cell]);
    }
    return out;
}

} // namespace

namespace strategy_detail {

// Reads the second blank-separated word and ignores later ones: "BET 2.5 x" gives 2.5. "BET" has
// no amount, and "BET 2.5bb" gives none either, since the number must fill the whole word.
std::optional<double> bet_key_amount(std::string_view key)
{
    const auto blank = key.find(' ');
    if (blank == std::string_view::npos)
        return std::nullopt;
    std::string_view amount = key.substr(blank + 1);
    if (const auto more = amount.find(' '); more != std::string_view::npos)
        amount = amount.substr(0, more);
    double value = 0.0;
    const auto result = std::from_chars(amount.data(), amount.data() + amount.size(), value);
    // from_chars also accepts "inf" and "nan". They are refused because the amounts serve as sort
    // keys in a std::map, where a NaN would break the ordering.
    if (result.ec != std::errc() || result.ptr != amount.data() + amount.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace strategy_detail

OrderedMap<double> get_combined_frequencies(const OrderedMap<double>& frequencies)
{
    OrderedMap<double> out;
    for (const auto& [key, value] : frequencies) {
        // Views throughout: a std::string branch would make the whole choice a temporary copy.
        const std::string_view name = contains(key, "BET") ? std::string_view("BET")
            : contains(key, "RAISE")                       ? std::string_view("RAISE")
                                                           : std::string_view(key);
        // "BET 2.5" at 0.2 and "BET 5" at 0.3 become "BET" at 0.5. A key containing both words
        // counts as a bet, as that test comes first.
        out[name] += value;
    }
    return out;
}

// Every counted frequency goes into its action's sum and into one total, which then divides the
// sums. If a combination of weight 1 always folds and one of weight 0.5 always calls, the total is
// 1.5 and the shares are about 0.667 and 0.333.
OrderedMap<double> get_overall_strategy_for_actions(
    const CombinationStrategy& strategy, const CombinationValues* range)
{
    OrderedMap<double> sums;
    double total = 0.0;
    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
        const auto* actions = strategy.get_by_index(static_cast<int>(i));
        if (!actions)
            continue;
        double weight = 1.0;
        if (range) {
            const double* w = range->get_by_index(static_cast<int>(i));
            weight = w && std::isfinite(*w) ? *w : 0.0;
        }
        for (const auto& [action, frequency] : *actions) {
            // The cut ignores the weight: 0.002 at weight 0.1 still counts, 0.0005 at weight 1
            // does not.
            if (!(frequency >= MINIMUM_COUNTED_FREQUENCY) || !std::isfinite(frequency))
                continue;
            const double counted = frequency * weight;
            sums[action] += counted;
            total += counted;
        }
    }
    OrderedMap<double> shares;
    // Nothing counted, or a range of zero weights, ends here before the division.
    if (!(total > 0.0))
        return shares;
    for (const auto& [action, sum] : sums)
        if (sum > 0.0)
            shares.append_new(action, sum / total);
    return shares;
}

OrderedMap<double> get_overall_eqs(const CombinationValues& equities, const CombinationValues& range)
{
    return weighted_type_means(equities, range);
}

OrderedMap<double> get_overall_evs(const CombinationValues& evs, const CombinationValues& range)
{
    return weighted_type_means(evs, range);
}

// Unlike the equity means, a frequency of zero stays in the average: 1.0 and 0.0 at equal weight
// give 0.5. Combinations without a positive weight are passed over before they touch a cell.
HandTypeTable get_hand_type_strategy(const ActionStrategy& strategy, const CombinationValues& range)
{
    HandTypeTable out;
    out.reserve(strategy.size());
    for (const auto& [action, frequencies] : strategy) {
        std::array<double, NUM_HAND_TYPES> weighted {};
        std::array<double, NUM_HAND_TYPES> weights {};
        std::array<short, NUM_HAND_TYPES> order {};
        std::size_t count = 0;
        for (const auto& [combination, frequency] : frequencies) {
            const int index = combination_index(combination);
            if (index < 0 || !std::isfinite(frequency))
                continue;
            const double* weight = range.get_by_index(index);
            if (!weight || !(*weight > 0.0) || !std::isfinite(*weight))
                continue;
            const auto cell
                = static_cast<std::size_t>(COMBINATION_MATRIX_CELL[static_cast<std::size_t>(index)]);
            // Zero is a reliable sign of a first visit because only positive weights get this far.
            // For the same reason the division below never meets a zero.
            if (weights[cell] == 0.0)
                order[count++] = static_cast<short>(cell);
            weighted[cell] += frequency * *weight;
            weights[cell] += *weight;
        }
        OrderedMap<double> types;
        types.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto cell = static_cast<std::size_t>(order[i]);
            types.append_new(HAND_MATRIX_SEQUENCE[cell], weighted[cell] / weights[cell]);
        }
        out.append_new(action, std::move(types));
    }
    return out;
}

// "BET 0.3" at 0.2 and "BET 0.7" at 0.1 for one combination become "BET 1.0" at 0.3, and a label
// already spelled "BET 1.0" joins them. The first word is kept, so "RAISE 0.5" becomes "RAISE 1.0"
// and stays apart from the bets.
ActionStrategy raise_labels_to_minimum_bet(const ActionStrategy& strategy)
{
    ActionStrategy out;
    for (const auto& [label, frequencies] : strategy) {
        std::string name = label;
        const auto blank = label.find(' ');
        // Exactly one blank is required, so single words and longer labels pass through unchanged.
        if (blank != std::string::npos && label.find(' ', blank + 1) == std::string::npos) {
            const auto amount = strategy_detail::bet_key_amount(label);
            if (amount && *amount < 1.0)
                name = label.substr(0, blank) + " 1.0";
        }
        auto* existing = out.get(name);
        if (!existing) {
            out.append_new(name, frequencies);
            continue;
        }
        // Both labels raised to the minimum: one action, frequencies added.
        for (const auto& [combination, frequency] : frequencies) {
            if (double* sum = existing->get(combination))
                *sum += frequency;
            else
                existing->insert_or_assign(combination, frequency);
        }
    }
    return out;
}

// Turns both tables from action-first to cell-first. The first action alone decides which
// combinations appear: one found only under a later action is left out. With no actions the first
// result is empty, while the second still lists the hand types, each with an empty action map.
std::pair<CombinationStrategy, HandTypeTable> get_cell_input_from_strategy(
    const ActionStrategy& by_combination, const HandTypeTable& by_hand_type)
{
    CombinationStrategy combinations;
    if (!by_combination.empty()) {
        const auto& first = by_combination.front().second;
        combinations.reserve(first.size());
        // A combination key carries its table position: no key is read again.
        for (const auto& [combination, unused] : first) {
            (void)unused;
            OrderedMap<double> actions;
            actions.reserve(by_combination.size());
            for (const auto& [action, frequencies] : by_combination) {
                const double* frequency = frequencies.get_by_index(combination.index());
                actions.append_new(action, frequency ? *frequency : 0.0);
            }
            combinations.insert_or_assign_at(combination.index(), combination.view(), std::move(actions));
        }
    }
    // Each action's values by matrix cell: 169 types times the actions looked up by index, not each
    // by a walk through the action's keys. The first entry of a key counts, as a look-up by key finds.
    std::vector<std::array<const double*, NUM_HAND_TYPES>> by_cell(by_hand_type.size());
    std::size_t at = 0;
    for (const auto& [action, values] : by_hand_type) {
        (void)action;
        // by_cell runs parallel to by_hand_type: entry i holds the i-th action's values. The later
        // loop restarts `at` and walks the actions in the same order, so the two must stay in
        // step.
        auto& cells = by_cell[at++];
        cells.fill(nullptr);
        for (const auto& [type, value] : values) {
            const int cell = matrix_cell_index(type);
            // The key must equal the cell's own name, so another spelling that leads to the same
            // cell is not taken for it.
            if (cell >= 0 && HAND_MATRIX_SEQUENCE[static_cast<std::size_t>(cell)] == type
                && !cells[static_cast<std::size_t>(cell)])
                cells[static_cast<std::size_t>(cell)] = &value;
        }
    }
    HandTypeTable types;
    types.reserve(NUM_HAND_TYPES);
    for (const auto type : preflop_order) {
        // The index is used unchecked, so each type in preflop_order must have a matrix cell.
        const auto cell = static_cast<std::size_t>(matrix_cell_index(type));
        OrderedMap<double> actions;
        actions.reserve(by_hand_type.size());
        at = 0;
        for (const auto& [action, values] : by_hand_type) {
            (void)values;
            const double* value = by_cell[at++][cell];
            actions.append_new(action, value ? *value : 0.0);
        }
        types.append_new(type, std::move(actions));
    }
    return { std::move(combinations), std::move(types) };
}

QColor get_fold_color()
{
    return current_colors().fold;
}

QColor get_check_call_color()
{
    return current_colors().check_call;
}

QColor get_all_in_color()
{
    return current_colors().all_in;
}

std::vector<QColor> get_gradient_colors(int steps)
{
    // One copy supplies both ends, so they come from the same settings generation.
    const ColorSet set = current_colors();
    const QColor& start = set.bet_start;
    const QColor& end = set.bet_end;
    std::vector<QColor> colors { start };
    for (int t = 1; t < steps; ++t) {
        // Four steps give the fractions 0, 1/3, 2/3 and 1, so the last colour is exactly the end
        // colour. With one step or fewer the loop never runs and steps - 1 is never a zero
        // divisor.
        const double fraction = static_cast<double>(t) / (steps - 1);
        colors.emplace_back(channel_between(start.red(), end.red(), fraction),
            channel_between(start.green(), end.green(), fraction),
            channel_between(start.blue(), end.blue(), fraction));
    }
    return colors;
}

// Two bet keys with a minimum of 4 give four colours, six keys give six. Repeated keys are counted
// each time.
std::vector<QColor> get_betting_colors(const std::vector<std::string>& actions, int minimum)
{
    int count = 0;
    for (const auto& action : actions)
        if (is_bet_key(action))
            ++count;
    return get_gradient_colors(std::max(count, minimum));
}

QColor interpolate(double fraction, const QColor& first, const QColor& second)
{
    // A NaN or infinite fraction gives the first colour, since clamp alone would let NaN through.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return QColor(channel_between(first.red(), second.red(), f),
        channel_between(first.green(), second.green(), f), channel_between(first.blue(), second.blue(), f));
}

// The sign is ignored and sizes above 1 count as 1. From 0 up to 0.5 the first colour fades to its
// pale form; at 0.5 the scale jumps to the pale second colour, which deepens to the full one at 1.
// For example, 0.75 lies halfway between the pale and the full second colour.
QColor get_color_between(double fraction, const QColor& first, const QColor& second)
{
    const double f = std::min(std::fabs(fraction), 1.0);
    const QColor pale_first = interpolate(0.7, first, COLOR_WHITE);
    const QColor pale_second = interpolate(0.7, second, COLOR_WHITE);
    if (f < 0.5)
        return interpolate(2 * f, first, pale_first);
    return interpolate(2 * (f - 0.5), pale_second, second);
}

} // namespace tv
