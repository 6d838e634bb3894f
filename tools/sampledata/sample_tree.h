#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The sample postflop trees: every tree name of the sample preflop lines and any flop names a tree
// whose nodes are computed on demand from the node id alone (nothing is stored). Answers are
// deterministic for a tree name and node id. Chip amounts: 10 chips to the big blind.
namespace tv::sample {

enum class Position { OOP, IP };
std::optional<Position> position_from_text(std::string_view text); // "OOP" or "IP"

// One value per combination, in pio_hand_order.
using ComboRow = std::array<double, 1326>;

struct SampleNode {
    std::string node_id; // "r:0:c:b30"
    std::string node_type; // "OOP_DEC", "IP_DEC", "SPLIT_NODE", "END_NODE"
    std::vector<std::string> board; // the tree's cards as named, dealt cards after them
    std::array<long, 3> chips {}; // out of position put in, in position put in, starting pot
    int num_children = 0;
    std::string flags;
};

struct SampleStrategy {
    SampleNode node;
    Position acting = Position::OOP;
    std::vector<SampleNode> children;
    std::vector<std::string> labels; // action key of each child ("CHECK", "BET 2.5", "ALLIN")
    std::vector<ComboRow> rows; // one per child: each combination's rows sum to 1 (0 when blocked)
    ComboRow range {}; // the acting player's range at the node
};

struct SampleEquity {
    ComboRow eqs {}; // fraction 0..1; NaN for a combination without a matchup (blocked)
    ComboRow matchups {}; // own weight times the opponent's weight that does not collide with it
    double overall = 0.0; // fraction 0..1
};

struct SampleEv {
    ComboRow evs {}; // chips, counted like the solver's (the put-in amount not added back)
    ComboRow matchups {};
    double total = 0.0;
};

// A value or the reason there is none.
template <typename T> struct Answer {
    std::optional<T> value;
    std::string error;
    bool ok() const { return value.has_value(); }
    static Answer failure(std::string why) { return { std::nullopt, std::move(why) }; }
};

class SampleTree {
public:
    // The tree of a tree name ("HU_20bb_OPEN_2x_AhKd5c"); no value and the reason for a name out of
    // the tree-name grammar, a flop with a repeated card, or a spot the sample solutions lack.
    static std::optional<SampleTree> open(std::string_view tree_name, std::string* error = nullptr);

    const std::string& tree_name() const;
    const std::vector<std::string>& flop() const;
    long effective_stack_chips() const; // what each player has left at the root

    // Every operation validates the node id (grammar and a legal path in this tree).
    Answer<SampleNode> node(std::string_view node_id) const;
    Answer<std::vector<SampleNode>> children(std::string_view node_id) const;
    Answer<ComboRow> range(Position position, std::string_view node_id) const;
    Answer<SampleEquity> equity(Position position, std::string_view node_id) const;
    Answer<SampleEv> ev(Position position, std::string_view node_id) const;
    // Decision nodes only; elsewhere the answer fails with NOT_A_DECISION.
    Answer<SampleStrategy> strategy(std::string_view node_id) const;
    // The acting player's EV (chips) at each child of a decision node, keyed by child node id.
    Answer<std::vector<std::pair<std::string, ComboRow>>> child_evs(std::string_view node_id) const;

    struct Spot;

private:
    SampleTree() = default;
    std::shared_ptr<const Spot> m_spot;
};

inline constexpr const char* NOT_A_DECISION = "not a decision node";

// True for a node id of the grammar ^r:0(:(c|f|b[0-9]+|[2-9TJQKA][cdhs]))*$ (tree-independent).
bool is_node_id(std::string_view node_id);

} // namespace tv::sample
