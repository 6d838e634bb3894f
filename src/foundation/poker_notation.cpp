/*
 * Translates between the text notations of solver tree nodes, card combinations and preflop
 * situations, and the labels shown to the user. A node is a path of steps joined by colons, such
 * as "r:0:b50:c"; it is cut into steps, the start of the current street is found, and bets are
 * measured from there. Combinations collapse into hand types, either one at a time or as means
 * over a whole map. Situation texts go through one table of localization keys, so matching a
 * situation depends on the texts that Localizable returns.
 */
#include "foundation/poker_notation.h"

#include "foundation/localizable.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tv {

namespace {

// Both keys are looked up through Localizable before use: the tree key gives the label compared
// with situation texts, the display key the wording for the user.
struct SituationLabels {
    Situation situation;
    const char* tree_key;
    const char* display_key;
};

constexpr std::array<SituationLabels, 5> SITUATION_LABELS = { {
    { Situation::HU, "postflopSituationSelectorPreflopSituationHU",
        "PokerTableWidgetChooseSituationBoxHuLabelText" },
    { Situation::SB_VS_BB, "postflopSituationSelectorPreflopSituationBBvsSB",
        "PokerTableWidgetChooseSituationBoxBBvsSBLabelText" },
    { Situation::BTN_VS_BB, "postflopSituationSelectorPreflopSituationBTNvsBB",
        "PokerTableWidgetChooseSituationBoxBTNvsBBLabelText" },
    { Situation::BTN_VS_SB, "postflopSituationSelectorPreflopSituationBTNvsSB",
        "PokerTableWidgetChooseSituationBoxBTNvsSBLabelText" },
    { Situation::TH_ROUTING, "postflopSituationSelectorPreflopSituationTH",
        "PokerTableWidgetChooseSituationBoxTHRoutingLabelText" },
} };

// Suits in the order s, h, d, c.
constexpr std::array<char, 4> SUIT_ORDER = { 's', 'h', 'd', 'c' };

// Returns at least one part, even for empty text, so callers may use back() without a check. Empty
// parts are kept: "a::b" gives "a", "" and "b". The parts are views into the text, which must
// outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// Chips of a "b" step in big blinds; no value for anything else.
std::optional<Decimal> bet_amount(std::string_view step)
{
    // A lone "b" has no amount and is refused here, before the rest is read as a number.
    if (step.size() < 2 || step[0] != 'b')
        return std::nullopt;
    const auto chips = Decimal::from_string(step.substr(1));
    if (!chips)
        return std::nullopt;
    return *chips / CHIP_VALUE_FACTOR;
}

struct StreetSplit {
    std::size_t street_start = 0; // first step of the current street
    // Bet steps are treated as running totals over the streets, so callers subtract this to get
    // what was bet on the current street.
    Decimal largest_earlier_bet;
};

// The last step containing "c" (a check, a call or a club) starts the current street.
StreetSplit split_streets(const std::vector<std::string_view>& steps, std::size_t count)
{
    StreetSplit result;
    // The test runs before the decrement, so index 0 is still visited and the unsigned counter
    // does not wrap inside the body. If no step matches, the street starts at 0 and no bet counts
    // as earlier.
    for (std::size_t i = count; i-- > 0;) {
        if (contains(steps[i], "c")) {
            result.street_start = i;
            break;
        }
    }
    // In "r:0:b50:c:Ah:b150" the last "c" is step 3, so b50 is the largest earlier bet and b150
    // stands for 100 chips on the new street.
    for (std::size_t i = 0; i < result.street_start; ++i) {
        if (!contains(steps[i], "b"))
            continue;
        const auto amount = bet_amount(steps[i]);
        if (amount && *amount > result.largest_earlier_bet)
            result.largest_earlier_bet = *amount;
    }
    return result;
}

// A combination map's keys know their position; text keys are read.
int position_of(const CombinationKey& key)
{
    return key.index();
}
int position_of(const std::string& key)
{
    return combination_index(key);
}

// Averages the values of the combinations of each hand type, listing the types in the order they
// are first met. Values of 0.5, 0 and 1.0 in one type give 0.75, because the zero is left out of
// the count as well as the sum.
template <typename Map, typename ValueOf>
OrderedMap<double> hand_type_means(const Map& values, ValueOf value_of)
{
    std::array<double, NUM_HAND_TYPES> sums {};
    std::array<int, NUM_HAND_TYPES> counts {};
    // One slot more than there are types, for the branch-free write below.
    std::array<short, NUM_HAND_TYPES + 1> order {};
    std::size_t met = 0;
    for (const auto& [combination, raw] : values) {
        const double value = value_of(raw);
        // Zero and non-finite values count in no mean (NaN fails both tests).
        const double magnitude = std::fabs(value);
        if (!(magnitude > 0.0 && magnitude <= std::numeric_limits<double>::max()))
            continue;
        const int index = position_of(combination);
        // A combination map holds combinations only; text keys may be anything.
        if constexpr (!std::is_same_v<Map, CombinationValues>)
            if (index < 0)
                continue;
        const auto cell = static_cast<std::size_t>(COMBINATION_MATRIX_CELL[static_cast<std::size_t>(index)]);
        // Without a branch: the slot past the last met type is written again until one is new.
        order[met] = static_cast<short>(cell);
        // Must read the count before it is raised below; otherwise no type would ever look new and
        // the result would stay empty.
        met += counts[cell] == 0 ? 1 : 0;
        ++counts[cell];
        sums[cell] += value;
    }
    OrderedMap<double> out;
    out.reserve(met);
    for (std::size_t i = 0; i < met; ++i) {
        const auto cell = static_cast<std::size_t>(order[i]);
        // A cell enters the order once, so the search for an existing key can be skipped, and its
        // count is at least 1, so the division is defined.
        out.append_new(HAND_MATRIX_SEQUENCE[cell], sums[cell] / counts[cell]);
    }
    return out;
}

} // namespace

int rank_value(char rank)
{
    const int index = rank_index(rank);
    // The shift by 2 keeps 0 free for a character that is no rank, which then compares below every
    // real rank.
    return index < 0 ? 0 : index + 2;
}

bool is_card(std::string_view text)
{
    return card_index(text) >= 0;
}

// Swaps the two cards, "KdAh" to "AhKd". Text that is not four characters long comes back
// unchanged.
std::string switch_cards(std::string_view combination)
{
    if (combination.size() != 4)
        return std::string(combination);
    return std::string(combination.substr(2, 2)) + std::string(combination.substr(0, 2));
}

std::string convert_hand_to_hand_type(std::string_view combination)
{
    if (combination.size() != 4)
        return {};
    std::string cards(combination);
    // The higher rank must lead, so "KdAh" and "AhKd" both become "AKo". The characters themselves
    // are not checked here, only the length.
    if (rank_value(cards[0]) < rank_value(cards[2]))
        cards = switch_cards(cards);
    std::string type { cards[0], cards[2] };
    if (cards[0] == cards[2])
        return type;
    return type + (cards[1] == cards[3] ? 's' : 'o');
}

// Expands a hand type into its combinations: 6 for a pair, 4 suited, 12 offsuit. On bad input the
// result is empty and the failure text is set if a pointer was given; on success that text is left
// untouched.
std::optional<std::vector<std::string>> get_all_combos_for_hand(
    std::string_view hand_type, std::string* failure)
{
    // A pair has neither suffix: "33s" and "TTo" would be the same card twice.
    const bool suited = hand_type.size() == 3 && hand_type[2] == 's' && hand_type[0] != hand_type[1];
    const bool offsuit = hand_type.size() == 3 && hand_type[2] == 'o' && hand_type[0] != hand_type[1];
    const bool pair = hand_type.size() == 2 && hand_type[0] == hand_type[1];
    // The length tests come first, so the two characters are read only when they exist. The order
    // of the ranks is not checked: the cards come out in the order given.
    if (hand_type.size() > 3 || hand_type.size() < 2 || rank_index(hand_type[0]) < 0
        || rank_index(hand_type[1]) < 0 || !(suited || offsuit || pair)) {
        if (failure)
            *failure = INVALID_HAND_IMPORTED;
        return std::nullopt;
    }
    const char high = hand_type[0];
    const char low = hand_type[1];
    std::vector<std::string> combos;
    if (pair) {
        // Starting the second suit after the first takes each pair of suits once, 4 * 3 / 2 = 6,
        // so "3s3h" is not repeated as "3h3s".
        for (std::size_t i = 0; i < SUIT_ORDER.size(); ++i)
            for (std::size_t j = i + 1; j < SUIT_ORDER.size(); ++j)
                combos.push_back(std::string { high, SUIT_ORDER[i], low, SUIT_ORDER[j] });
    } else if (offsuit) {
        // Here both orders of two suits are needed, 4 * 3 = 12, since "AsKh" and "AhKs" are
        // different hands.
        for (const char first : SUIT_ORDER)
            for (const char second : SUIT_ORDER)
                if (first != second)
                    combos.push_back(std::string { high, first, low, second });
    } else {
        for (const char suit : SUIT_ORDER)
            combos.push_back(std::string { high, suit, low, suit });
    }
    return combos;
}

std::vector<std::string> get_all_possible_hand_types()
{
    return std::vector<std::string>(preflop_order.begin(), preflop_order.end());
}

OrderedMap<double> convert_hands_to_hand_types(const CombinationValues& values)
{
    return hand_type_means(values, [](double value) { return value; });
}

OrderedMap<double> convert_hands_to_hand_types(const OrderedMap<double>& values)
{
    return hand_type_means(values, [](double value) { return value; });
}

OrderedMap<double> convert_hands_to_hand_types(const OrderedMap<std::string>& values)
{
    // Unreadable text becomes 0.0, which the averaging skips, so a bad entry does not pull a mean
    // down.
    return hand_type_means(values, [](const std::string& text) {
        std::string_view number(text);
        while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
            number.remove_prefix(1);
        while (!number.empty() && (number.back() == ' ' || number.back() == '\t' || number.back() == '\r'))
            number.remove_suffix(1);
        // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed
        // first: " +0.25" reads as 0.25.
        if (!number.empty() && number.front() == '+')
            number.remove_prefix(1);
        double value = 0.0;
        const char* last = number.data() + number.size();
        const auto result = std::from_chars(number.data(), last, value);
        // The whole text must be consumed; "0.5x" counts as unreadable, not as 0.5.
        return result.ec == std::errc() && result.ptr == last ? value : 0.0;
    });
}

// Names the action that the last step of a node stands for. Bets and raises carry their size on
// the current street in big blinds; a step that fits no action is returned as it is.
std::string get_betting_action_from_pio_node(
    std::string_view node, const Decimal& eff_stack, bool raise_to_minimum)
{
    const auto steps = split(node, ':');
    const std::string_view last = steps.back();
    // A dealt card of clubs would otherwise read as a check.
    if (is_card(last))
        return std::string(last);
    if (contains(last, "b")) {
        const auto chips = bet_amount(last);
        if (!chips)
            return std::string(last);
        const StreetSplit streets = split_streets(steps, steps.size());
        Decimal amount = *chips - streets.largest_earlier_bet;
        // A negative effective stack switches the all-in test off.
        if (!eff_stack.is_negative()) {
            const Decimal remaining = eff_stack - streets.largest_earlier_bet;
            // Both sides have the earlier streets taken off. With a stack of 100 and 20 bet
            // earlier, a step worth 99.995 leaves 79.995 against 80, and the difference of 0.005
            // counts as all-in.
            if ((amount - remaining).abs() <= *Decimal::from_string("0.01"))
                return text_of(BettingAction::ALLIN);
        }
        const Decimal minimum = *Decimal::from_string("1.0");
        // Comes after the all-in test, so a very short all-in keeps its own label instead of being
        // lifted to the minimum.
        if (raise_to_minimum && amount < minimum)
            amount = minimum;
        bool raised = false;
        // Stops before the last step, which would otherwise count itself as the bet being raised.
        // "r:0:b50:b150" is a raise, while in "r:0:b50:c:Ah:b150" the b50 lies on an earlier
        // street and the step is a bet.
        for (std::size_t i = streets.street_start; i + 1 < steps.size(); ++i)
            raised = raised || contains(steps[i], "b");
        return std::string(text_of(raised ? BettingAction::RAISE : BettingAction::BET)) + " "
            + amount.to_string();
    }
    if (contains(last, "f"))
        return text_of(BettingAction::FOLD);
    if (contains(last, "c")) {
        // The same letter stands for both actions: directly after a bet step it is a call,
        // otherwise a check.
        const bool after_bet
            = steps.size() >= 2 && !steps[steps.size() - 2].empty() && steps[steps.size() - 2][0] == 'b';
        return text_of(after_bet ? BettingAction::CALL : BettingAction::CHECK);
    }
    return std::string(last);
}

// Returns what each player has bet on the current street, out of position first and in position
// second. Zero means no bet to report, while two missing values mean that the node type and last
// step fit none of the cases.
BetSizes get_bet_size_from_pio_node(std::string_view node, NodeType node_type)
{
    const auto steps = split(node, ':');
    const std::string_view last = steps.back();
    const std::size_t before = steps.size() - 1;
    // The last step is left out. Otherwise the closing call in "r:0:b50:c" would start a new
    // street, and b50 would be taken off as an earlier bet; this way the result is 50 chips for
    // both sides.
    const StreetSplit streets = split_streets(steps, before);
    const Decimal earlier = streets.largest_earlier_bet;

    // The letter tests below depend on this: a club card contains "c" and would pass for a call.
    const bool last_is_card = is_card(last);
    const bool last_call = !last_is_card && contains(last, "c");
    const bool last_bet = !last_is_card && contains(last, "b");
    const bool last_fold = !last_is_card && contains(last, "f");
    const auto last_amount = last_bet ? bet_amount(last) : std::nullopt;

    std::optional<Decimal> latest_chips;
    // Later bets overwrite earlier ones, leaving the bet that the last step answers.
    for (std::size_t i = streets.street_start; i < before; ++i)
        if (contains(steps[i], "b"))
            if (const auto amount = bet_amount(steps[i]))
                latest_chips = amount;

    const Decimal zero;
    // No earlier bet on this street: only a bet as last step gives a size, and it belongs to the
    // player who is not next to act.
    if (!latest_chips) {
        if (last_bet && last_amount) {
            const Decimal amount = *last_amount - earlier;
            if (node_type == NodeType::IP_DEC)
                return { amount, zero };
            if (node_type == NodeType::OOP_DEC)
                return { zero, amount };
        }
        return { zero, zero };
    }

    const Decimal latest = *latest_chips - earlier;
    if (last_call)
        return { latest, latest };
    // The player in position is to act, so the last bet was made out of position and the one
    // before it in position. For "r:0:b50:b150" with the other player to act, the same sizes are
    // 50 and 150 chips.
    if (node_type == NodeType::IP_DEC && last_bet && last_amount)
        return { *last_amount - earlier, latest };
    if ((node_type == NodeType::OOP_DEC || node_type == NodeType::SPLIT_NODE) && last_bet && last_amount)
        return { latest, *last_amount - earlier };
    if (node_type == NodeType::END_NODE && last_fold) {
        // Decisions of the street: checks, bets and raises after its dealt card (on the flop, after "r:0").
        std::size_t start = 1;
        for (std::size_t i = before; i-- > 0;) {
            if (is_card(steps[i])) {
                start = i;
                break;
            }
        }
        std::size_t decisions = 0;
        // In "r:0:c:b50:f" the count starts after "0" and finds two decisions, so the fold is the
        // third, made out of position, and the 50 chips belong to the player in position.
        for (std::size_t i = start + 1; i < before; ++i)
            if (steps[i] == "c" || (!steps[i].empty() && steps[i][0] == 'b'))
                ++decisions;
        // Out of position acts first on every street.
        if (decisions % 2 == 1)
            return { latest, zero };
        return { zero, latest };
    }
    return { std::nullopt, std::nullopt };
}

// Reads a situation, a stack and an action joined by underscores. Any other number of parts, or a
// stack that is not entirely a number ("20bb"), gives no value.
std::optional<SituationParts> split_situation_string(std::string_view text)
{
    const auto parts = split(text, '_');
    if (parts.size() != 3)
        return std::nullopt;
    SituationParts result;
    // The plain text is stored first and stays when no label matches; a match replaces it with the
    // enumeration value.
    result.situation = std::string(parts[0]);
    for (const auto& labels : SITUATION_LABELS) {
        if (labels.situation == Situation::TH_ROUTING)
            continue; // "3H" stays a text
        if (Localizable::string(labels.tree_key) == parts[0])
            result.situation = labels.situation;
    }
    const std::string_view stack = parts[1];
    const auto read = std::from_chars(stack.data(), stack.data() + stack.size(), result.eff_stack);
    if (read.ec != std::errc() || read.ptr != stack.data() + stack.size() || stack.empty())
        return std::nullopt;
    result.action = std::string(parts[2]);
    return result;
}

// Gives the label used in the tree. Text is passed through only if it is a known label; otherwise
// the result is empty.
std::string get_situation_tree_label(const SituationValue& situation)
{
    if (const auto* member = std::get_if<Situation>(&situation)) {
        for (const auto& labels : SITUATION_LABELS)
            if (labels.situation == *member)
                return Localizable::string(labels.tree_key);
        return {};
    }
    const auto& text = std::get<std::string>(situation);
    return is_valid_situation_key(text) ? text : std::string();
}

// Gives the wording for the user. Unlike the tree label, text that is not in the table comes back
// unchanged.
std::string get_situaton_string(const SituationValue& situation)
{
    if (const auto* member = std::get_if<Situation>(&situation)) {
        for (const auto& labels : SITUATION_LABELS)
            if (labels.situation == *member)
                return Localizable::string(labels.display_key);
        return {};
    }
    const auto& text = std::get<std::string>(situation);
    for (const auto& labels : SITUATION_LABELS)
        if (Localizable::string(labels.tree_key) == text)
            return Localizable::string(labels.display_key);
    return text;
}

// Joins the four selections into one name; if one is missing there is no name. Stack 8, action
// "Open-2.5" and the cards Ah, Kd, 2c give the situation label followed by
// "_08bb_OPEN_2.5_AhKd2c".
std::optional<std::string> convert_selection_to_naming_convention(
    const std::optional<SituationValue>& situation, std::optional<int> eff_stack,
    const std::optional<std::string>& action, const std::optional<std::vector<std::string>>& cards)
{
    if (!situation || !eff_stack || !action || !cards)
        return std::nullopt;
    const std::string label = get_situation_tree_label(*situation);
    const std::string stack = (*eff_stack < 10 ? "0" : "") + std::to_string(*eff_stack) + "bb";

    // The size: the text after the first "-", up to a second one.
    std::string size;
    // "3bet-9-x" gives the size "9"; without a dash the size stays empty.
    if (const auto dash = action->find('-'); dash != std::string::npos) {
        size = action->substr(dash + 1);
        if (const auto second = size.find('-'); second != std::string::npos)
            size = size.substr(0, second);
    }
    // The first match wins, so the order of the tests matters for an action that contains several
    // of these words. With no match the part stays empty and its two underscores meet.
    std::string action_part;
    if (contains(*action, "3bet"))
        action_part = "3BET_" + size;
    else if (contains(*action, "Open"))
        action_part = "OPEN_" + size;
    else if (contains(*action, "Limp"))
        action_part = "LIMP";
    else if (contains(*action, "Iso"))
        action_part = "ISO_" + size;

    std::string board;
    for (const auto& card : *cards)
        board += card;
    return label + "_" + stack + "_" + action_part + "_" + board;
}

// Accepts keys in the form that get_betting_action_from_pio_node produces. Fixed actions must
// match exactly; raises and bets are found by the word they contain, because a size follows it.
std::string get_localized_string_for_betting_action(std::string_view action_key)
{
    if (action_key == text_of(BettingAction::FOLD))
        return Localizable::string("bettingActionFold");
    if (action_key == text_of(BettingAction::CHECK))
        return Localizable::string("bettingActionCheck");
    if (action_key == text_of(BettingAction::CALL))
        return Localizable::string("bettingActionCall");
    if (action_key == text_of(BettingAction::ALLIN))
        return Localizable::string("bettingActionAllin");
    const auto second_word = [&]() -> std::string {
        const auto words = split(action_key, ' ');
        // The size is the text between the first and second space: "RAISE 7.5" gives "7.5", and a
        // key without a space gives an empty size.
        return words.size() >= 2 ? std::string(words[1]) : std::string();
    };
    if (contains(action_key, "RAISE"))
        return Localizable::string("bettingActionRaise") + " " + second_word();
    if (contains(action_key, "BET"))
        return Localizable::string("bettingActionBet") + " " + second_word();
    return {};
}

// Checks all rows of the table, including the routing one that split_situation_string leaves as
// text.
bool is_valid_situation_key(std::string_view text)
{
    for (const auto& labels : SITUATION_LABELS)
        if (Localizable::string(labels.tree_key) == text)
            return true;
    return false;
}

} // namespace tv
