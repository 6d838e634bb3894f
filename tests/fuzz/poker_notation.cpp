// Poker notation texts: hand types, node paths and situation strings.
#include "foundation/poker_notation.h"
#include "fuzz_support.h"

#include <array>

// Hands one input text to each notation reader in turn, whatever kind of text it is. The card
// combinations are the results that get checked, for their form and for a hand type that does not
// depend on card order. The remaining calls drop their results, so they can reveal only a crash,
// an escaping exception or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = tv::fuzz::as_text(data, size);

    if (const auto combos = tv::get_all_combos_for_hand(text)) {
        for (const auto& combo : *combos) {
            tv::fuzz::check(
                combo.size() == 4 && tv::is_card(combo.substr(0, 2)) && tv::is_card(combo.substr(2, 2)),
                "a combination that is no two cards");
            // Two valid halves are not enough: "AhAh" passes the check above, yet names one card
            // twice.
            tv::fuzz::check(combo.substr(0, 2) != combo.substr(2, 2), "a combination of one card twice");
            tv::fuzz::check(tv::convert_hand_to_hand_type(combo)
                    == tv::convert_hand_to_hand_type(tv::switch_cards(combo)),
                "card order changes the hand type");
        }
    }

    tv::get_betting_action_from_pio_node(text);
    tv::get_betting_action_from_pio_node(text, tv::Decimal(20), false);
    for (const auto type :
        { tv::NodeType::OOP_DEC, tv::NodeType::IP_DEC, tv::NodeType::SPLIT_NODE, tv::NodeType::END_NODE })
        tv::get_bet_size_from_pio_node(text, type);
    tv::get_localized_string_for_betting_action(text);
    if (const auto parts = tv::split_situation_string(text)) {
        tv::get_situaton_string(parts->situation);
        tv::get_situation_tree_label(parts->situation);
    }
    tv::is_valid_situation_key(text);
    return 0;
}
