#pragma once

#include "foundation/combination_map.h"
#include "foundation/decimal.h"
#include "foundation/enums.h"
#include "foundation/json.h"
#include "foundation/ordered_map.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The entry names of a solver answer.
struct ResponseKeys {
    static constexpr std::string_view ERROR = "Error";
    static constexpr std::string_view STATUS = "Status";
    static constexpr std::string_view SOLVER_TIME = "SolverTime";
    static constexpr std::string_view EFF_STACK = "EffStack";
    static constexpr std::string_view NODE = "Node";
    static constexpr std::string_view CHILDREN = "Children";
    static constexpr std::string_view RANGE = "Range";
    static constexpr std::string_view STRATEGY = "Strategy";
    static constexpr std::string_view POSITION = "Position";
    static constexpr std::string_view EQUITY = "Equity";
    static constexpr std::string_view EV = "Ev";
};

enum class SolverResponseStatus {
    OK, // "0"
    INVALID_NODE_TYPE_FOR_STRATEGY, // "1": no player decides at the node
    TREE_NOT_PRESENT, // "2"
    CONVERSION_ERROR, // "3": strategy rows and children differ in number
};
std::string value_text(SolverResponseStatus status);
std::optional<SolverResponseStatus> solver_response_status_from_text(std::string_view text);

enum class ResponseError {
    INVALID_LENGTH, // "-1": wrong number of lines
    INVALID_VALUE, // "-2": a line without the expected content
};
std::string value_text(ResponseError error);
std::optional<ResponseError> response_error_from_text(std::string_view text);

// A failed answer: its code and the answer's lines as received.
struct ResponseErrorItem {
    ResponseError code = ResponseError::INVALID_VALUE;
    std::vector<std::string> lines;
    bool operator==(const ResponseErrorItem& other) const
    {
        return code == other.code && lines == other.lines;
    }
};

// Longest node id, child key or action label taken from an answer: far beyond any real tree path.
inline constexpr std::size_t MAX_NODE_ID_LENGTH = 1024;

// A node id of the form r:0(:(c|f|b<digits>|<card>))*, at most MAX_NODE_ID_LENGTH characters.
bool is_node_id_text(std::string_view node);

// One game-tree node, cards in real suits.
struct NodeInfo {
    std::string node_id; // "nodeID": "r:0:c:b30"
    NodeType node_type = NodeType::END_NODE; // "nodeType": its text
    std::vector<std::string> board; // "board": cards in the solver's order
    std::array<Decimal, 3> betpotsizes {}; // "betpotsizes": OOP put in, IP put in, starting pot (big blinds)
    int num_child = 0; // "numChild"
    std::string flags; // "flags": the solver's flags line

    bool operator==(const NodeInfo& other) const;
    bool operator!=(const NodeInfo& other) const { return !(*this == other); }
};

// "child 0", "child 1", ... in the solver's order.
using ChildrenMap = OrderedMap<NodeInfo>;
// Action key (or row, or child node id) to combination to value.
using StrategyTable = OrderedMap<CombinationValues>;

struct EquityTable {
    CombinationValues eqs; // percent
    double overall = 0.0; // fraction 0..1
    bool operator==(const EquityTable& other) const { return eqs == other.eqs && overall == other.overall; }
};

struct EvTable {
    CombinationValues evs; // chips
    double total_ev = 0.0;
    bool operator==(const EvTable& other) const { return evs == other.evs && total_ev == other.total_ev; }
};

// The one answer layout of every solver operation, local or remote. Absent entries are empty.
struct SolverResponse {
    std::optional<ResponseErrorItem> error;
    std::optional<SolverResponseStatus> status;
    std::optional<double> solver_time;
    std::optional<Decimal> eff_stack;
    std::optional<NodeInfo> node;
    std::optional<ChildrenMap> children;
    std::optional<CombinationValues> range;
    std::optional<StrategyTable> strategy;
    std::optional<Position> position;
    std::optional<EquityTable> equity;
    std::optional<EvTable> ev;
    // The server's strategy answer carries "Ev" as child node id to combination to value (chips).
    std::optional<StrategyTable> child_evs;

    bool has_error() const { return error.has_value(); }
    bool operator==(const SolverResponse& other) const;
    bool operator!=(const SolverResponse& other) const { return !(*this == other); }
};

// JSON form, the same layout the server sends under "response". Exact amounts are written as texts
// ("2.5"); combination tables as objects in their order.
void to_json(nlohmann::ordered_json& json, const NodeInfo& node);
void to_json(nlohmann::ordered_json& json, const SolverResponse& response);

// Validating conversions: no value (and the reason in problem) for anything malformed; never throw.
// Combination tables must list all 1,326 combinations with finite values (frequencies, weights
// and equities not negative).
std::optional<NodeInfo> node_info_from_json(
    const nlohmann::ordered_json& json, std::string* problem = nullptr);
std::optional<SolverResponse> solver_response_from_json(
    const nlohmann::ordered_json& json, std::string* problem = nullptr);

// Reads strict JSON text (RFC 8259, UTF-8) into an ordered document in one linear pass, without the
// per-key duplicate search of the stock ordered parser, which is quadratic in the size of an object
// (1,326 keys here). Numbers are typed as the stock parser types them. A repeated key keeps its first
// place and takes the last value. No value (and the reason in problem) for malformed text or for
// nesting deeper than max_depth objects and arrays.
inline constexpr std::size_t MAX_JSON_DEPTH = 64;
std::optional<nlohmann::ordered_json> read_ordered_json(
    std::string_view text, std::string* problem = nullptr, std::size_t max_depth = MAX_JSON_DEPTH);

// Frees a document's values and leaves it an empty container of its kind (a plain value stays). The
// library's own teardown moves every value through a heap stack before freeing it, several times the
// cost of this for a large answer; containers nested deeper than max_depth are left to that teardown.
void release_document(nlohmann::ordered_json& document, std::size_t max_depth = MAX_JSON_DEPTH);

} // namespace tv
