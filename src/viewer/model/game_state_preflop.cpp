/*
 * Walks the preflop betting from file to file: the seat to act holds a table from action label to
 * the file that action leads to. get_3h_file picks the opening file and fills the first seat's
 * table, without which no later step can be looked up. traverse_3h_tree then finds the chosen
 * label, books the bet on the seat, copies amounts and pot into the state, passes the turn and
 * loads the next seat's table. A third seat outside the chosen spot is folded automatically on the
 * way.
 */
#include "viewer/model/game_state_preflop.h"

#include "foundation/constants.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"

namespace tv {

namespace {

Decimal dec(const char* text)
{
    // Dereferences without a check, so it is meant for literals that are known to parse.
    return *Decimal::from_string(text);
}

Decimal initial_bet(const std::string& name)
{
    if (name == "SB")
        return dec("0.5");
    if (name == "BB")
        return Decimal(1);
    return Decimal(0);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    // An empty search text matches everywhere, so the loop below would not end.
    if (from.empty() || from == to)
        return text;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string base_name(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string line_name(const std::string& base)
{
    // The plain ending has to come last, as it matches the two longer ones as well.
    // "3H_25bb_BTN_open.txt" becomes "3H_25bb", while "3H_25bb_BTN_2.0x.txt" keeps its action and
    // becomes "3H_25bb_BTN_2.0x".
    for (const char* tail : { "_BTN_open.txt", "_SB_open.txt", ".txt" }) {
        const std::string t(tail);
        if (base.size() >= t.size() && base.compare(base.size() - t.size(), t.size(), t) == 0)
            return base.substr(0, base.size() - t.size());
    }
    return base;
}

std::optional<std::string> action_token(const std::string& option)
{
    if (option.find("BET") != std::string::npos || option.find("RAISE") != std::string::npos) {
        // Takes what follows the last space; without one, npos + 1 wraps to 0 and the whole text
        // is used. "RAISE 2" gives "2.0x" and "RAISE 2.5" gives "2.5x".
        std::string amount = option.substr(option.find_last_of(' ') + 1);
        if (amount.find('.') == std::string::npos)
            amount += ".0";
        return amount + "x";
    }
    if (option == "CALL")
        return "call";
    if (option == "FOLD")
        return "fold";
    if (option == "ALLIN")
        return "Allin";
    if (option == "CHECK")
        return "check";
    return std::nullopt;
}

std::string path_in_family(const std::string& file_name)
{
    // The first two parts of the name form the folders: "3H_25bb_BTN_open.txt" lies under
    // "3H/3H_25bb/". The name needs both underscores for this.
    const auto first = file_name.find('_');
    const auto second = file_name.find('_', first + 1);
    const std::string situ = file_name.substr(0, first);
    return MONKER_SOLUTIONS_PATH() + situ + "/" + file_name.substr(0, second) + "/" + file_name;
}

} // namespace

// The later initialisers read m_name, since the parameter has been moved from; this relies on
// m_name being initialised first.
PlayerTH::PlayerTH(std::string name, const Decimal& eff_stack)
    : m_name(std::move(name))
    , m_bet_size(initial_bet(m_name))
    , m_eff_stack(eff_stack)
    , m_is_player_to_act(m_name == "BTN")
{
    m_stack_size = m_eff_stack - m_bet_size;
}

void PlayerTH::set_bet_size(const Decimal& bet)
{
    m_bet_size = bet;
    // The bet is the seat's total, not an addition, so the stack is counted from the effective
    // stack: with 25, a bet of 2 and then 5 leaves 20.
    m_stack_size = m_eff_stack - bet;
}

void PlayerTH::set_actions(std::optional<PreflopOptions> actions)
{
    // Saved before the overwrite, which keeps one step of history.
    m_prev_actions = m_actions;
    m_actions = std::move(actions);
}

void PlayerTH::set_future_range(std::optional<PreflopHandTable> range)
{
    m_prior_range = m_future_range;
    m_future_range = std::move(range);
}

void PlayerTH::set_latest_action(const std::string& action, std::optional<Decimal> amount)
{
    m_previous_action = m_latest_action;
    m_latest_action = action;
    // A fold leaves the bet in place, so it still counts towards the pot.
    if (action == "FOLD") {
        m_active = false;
    } else if (action.find("RAISE") != std::string::npos || action.find("BET") != std::string::npos) {
        // If the last word is not a number, the bet stays as it was.
        if (const auto value = Decimal::from_string(action.substr(action.find_last_of(' ') + 1)))
            set_bet_size(*value);
    } else if (action.find("CALL") != std::string::npos) {
        // A call without an amount, or with zero, also keeps the seat's present bet.
        if (amount && !amount->is_zero())
            set_bet_size(*amount);
    } else if (action.find("ALLIN") != std::string::npos) {
        set_bet_size(m_eff_stack);
    }
}

GameStatePreflop::GameStatePreflop(Situation s)
    : situation(s)
    , player_to_act(s == Situation::HU || s == Situation::SB_VS_BB ? Player::SB : Player::BTN)
    , pot_size(dec("1.5"))
    , bet_sizes(dec("0.5"), Decimal(1), Decimal(0))
{
    init_players();
}

void GameStatePreflop::init_players()
{
    th_players.clear();
    const Decimal eff(effective_stack);
    if (situation == Situation::HU) {
        PlayerTH sb("SB", eff);
        // The PlayerTH constructor gives the turn to BTN alone, and this table has no BTN.
        sb.set_is_player_to_act(true);
        th_players.append_new("SB", sb);
        th_players.append_new("BB", PlayerTH("BB", eff));
    } else {
        for (const char* seat : { "BTN", "SB", "BB" })
            th_players.append_new(seat, PlayerTH(seat, eff));
    }
}

// The pointer refers into th_players, so it must not be kept across init_players, which clears the
// table. Null means that no seat has the turn.
PlayerTH* GameStatePreflop::get_current_active_player()
{
    for (auto& [name, seat] : th_players) {
        (void)name;
        if (seat.is_player_to_act())
            return &seat;
    }
    return nullptr;
}

GameStatePreflop init_game_state_from_game_state(const GameStatePreflop& state)
{
    GameStatePreflop fresh(state.situation);
    fresh.effective_stack = state.effective_stack;
    return fresh;
}

std::string stack_folder_text(int effective_stack)
{
    // Pads to two digits: 8 gives "08bb", 25 gives "25bb".
    return (effective_stack < 10 ? "0" : "") + std::to_string(effective_stack) + "bb";
}

std::optional<std::string> get_3h_file(GameStatePreflop* state)
{
    if (state == nullptr || !state->open_strategy)
        return std::nullopt;
    const std::string nn = stack_folder_text(state->effective_stack);
    std::string file;
    if (state->situation == Situation::HU)
        file = "HU_" + nn + "_SB_open.txt";
    else if (state->situation == Situation::TH_ROUTING) {
        const PlayerTH* seat = state->get_current_active_player();
        file = "3H_" + nn + "_" + (seat ? seat->name() : std::string("BTN")) + "_open.txt";
    } else
        file = "3H_" + nn + "_BTN_open.txt";
    std::string path = path_in_family(file);
    // Loading the table changes the state passed in, and has to precede the fold below, which
    // looks up its label there.
    if (PlayerTH* seat = state->get_current_active_player())
        seat->set_actions(get_mapped_actions(path, seat->name()));
    // The button is not part of this spot, so it folds at once and the returned file is the one
    // after that fold; if the fold has no entry, the opening file stays.
    if (state->situation == Situation::SB_VS_BB) {
        const auto folded = traverse_3h_tree(*state, "FOLD").first;
        if (folded)
            path = *folded;
    }
    return path;
}

std::optional<PreflopOptions> get_mapped_actions(const std::string& path, const std::string& seat_name)
{
    const PreflopFileResult file = convert_file_to_matrix_input(path);
    // No value means the file could not be converted; a converted file without hands gives an
    // empty table instead.
    if (!file.ok())
        return std::nullopt;
    PreflopOptions options;
    if (file.matrix->hand_type_dict.empty())
        return options;
    const std::string bet = Localizable::string("bettingActionBet");
    const std::string raise = Localizable::string("bettingActionRaise");
    const std::string line = line_name(base_name(path));
    const std::string situ = line.substr(0, line.find('_'));
    std::string stack;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto end = line.find('_', start);
        const std::string part
            = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The first part containing "bb" is the stack, so "3H_25bb_BTN_2.0x" yields "25bb".
        if (part.find("bb") != std::string::npos) {
            stack = part;
            break;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // Only the action keys of the first hand are read, so they stand for the options of the whole
    // file.
    for (const auto& [key, frequency] : file.matrix->hand_type_dict.front().second) {
        (void)frequency;
        const std::string option = replace_all(key, bet, raise);
        const auto token = action_token(option);
        if (!token) {
            cprint("Wasn't able to map action");
            continue;
        }
        // The file name grows by seat and action: after "3H_25bb_BTN_open.txt", BTN with "RAISE 2"
        // leads to "3H_25bb_BTN_2.0x.txt", and a call by SB from there to
        // "3H_25bb_BTN_2.0x_SB_call.txt".
        options.insert_or_assign(option,
            MONKER_SOLUTIONS_PATH() + situ + "/" + situ + "_" + stack + "/" + line + "_" + seat_name + "_"
                + *token + ".txt");
    }
    return options;
}

void set_next_player_to_act(PreflopSeats& players)
{
    std::vector<std::string> order;
    for (const char* seat : { "BTN", "SB", "BB" }) {
        const PlayerTH* record = players.get(seat);
        // A seat that has just folded is inactive but still has the turn; it stays in the order so
        // that its successor can be found. On the next pass it is left out.
        if (record && (record->is_active() || record->is_player_to_act()))
            order.push_back(seat);
    }
    std::size_t current = order.size();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (players.get(order[i])->is_player_to_act())
            current = i;
    // With no seat to act, all flags stay unchanged.
    if (current == order.size())
        return;
    // Wraps from the last seat to the first: with BTN folded, the turn goes from BB back to SB.
    const std::string next = order[(current + 1) % order.size()];
    players.get(order[current])->set_was_previous_player_to_act(true);
    // Clearing every flag first leaves exactly one seat with the turn.
    for (auto& [name, seat] : players) {
        (void)name;
        seat.set_is_player_to_act(false);
    }
    players.get(next)->set_is_player_to_act(true);
}

std::pair<std::optional<std::string>, GameStatePreflop&> traverse_3h_tree(
    GameStatePreflop& state, std::string label)
{
    if (label == "ALL-IN")
        label = "ALLIN";
    PlayerTH* seat = state.get_current_active_player();
    // Both lookups come before any change, so a failed step leaves the state untouched.
    if (seat == nullptr || !seat->actions())
        return { std::nullopt, state };
    const std::string* next_file = seat->actions()->get(label);
    if (next_file == nullptr)
        return { std::nullopt, state };
    // Copied out because next_file points into a seat's table, and set_actions replaces such
    // tables.
    std::optional<std::string> path = *next_file;
    if (label.find("CALL") != std::string::npos) {
        // A call matches the highest bet on the table: after a raise to 2 by BTN, BB goes from 1
        // to 2.
        Decimal largest(0);
        for (const auto& [name, record] : state.th_players) {
            (void)name;
            if (record.bet_size() > largest)
                largest = record.bet_size();
        }
        seat->set_latest_action(label, largest);
    } else {
        seat->set_latest_action(label);
    }
    for (const Player player : ALL_PLAYERS) {
        if (const PlayerTH* record = state.th_players.get(text_of(player_name_of(player)))) {
            state.bet_sizes[player] = record->bet_size();
            state.stack_sizes[player] = record->stack_size();
        }
    }
    const auto& bets = state.bet_sizes;
    // The pot is the sum of the seats' total bets, so a BTN raise to 2 gives 0.5 + 1 + 2 = 3.5.
    state.pot_size = bets[Player::SB] + bets[Player::BB] + bets[Player::BTN];
    set_next_player_to_act(state.th_players);
    PlayerTH* next = state.get_current_active_player();
    if (next == nullptr)
        return { path, state };
    state.player_to_act = player_of(*player_name_from_text(next->name()));
    // Must follow the change of turn, as the seat's name becomes part of the file names in its
    // table.
    next->set_actions(get_mapped_actions(*path, next->name()));
    // The seat outside the spot folds through the same function. It is then inactive and does not
    // get the turn again, so the recursion ends. The caller receives the file after the fold, or
    // the one before it when no fold is listed.
    if ((state.situation == Situation::BTN_VS_BB && next->name() == "SB")
        || (state.situation == Situation::BTN_VS_SB && next->name() == "BB")) {
        const auto folded = traverse_3h_tree(state, "FOLD").first;
        if (folded)
            path = folded;
    }
    return { path, state };
}

} // namespace tv
