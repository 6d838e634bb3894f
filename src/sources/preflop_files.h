#pragma once

#include "foundation/combination_map.h"
#include "foundation/ordered_map.h"

#include <optional>
#include <string>
#include <vector>

namespace tv {

// Per combination (in the order of a run file's first block): action key to frequency text.
using PreflopHandTable = CombinationMap<OrderedMap<std::string>>;
// Per hand type (all 169 in preflop_order): action key to the mean of the non-zero frequencies.
using PreflopHandTypeTable = OrderedMap<OrderedMap<double>>;

struct PreflopMatrixInput {
    PreflopHandTable hand_dict;
    PreflopHandTypeTable hand_type_dict;
};

// A run file read: the two tables, or no tables and the reader's message.
struct PreflopFileResult {
    std::optional<PreflopMatrixInput> matrix;
    std::string message;
    bool ok() const { return matrix.has_value(); }
};

// Situation label to stack text to preflop action texts: the postflop spots.
using PostflopSituationCatalogue = OrderedMap<OrderedMap<std::vector<std::string>>>;
// Situation label to stack texts: the preflop viewer's spots.
using PreflopSituationCatalogue = OrderedMap<std::vector<std::string>>;
// Run-file base name to postflop spot ("HU-20-Open-2x").
using PreflopToPostflopMap = OrderedMap<std::string>;

// The catalogues, filled once at load before any other thread runs and only read afterwards.
inline PostflopSituationCatalogue MONKER_SOLUTIONS_DICT;
inline PreflopSituationCatalogue MONKER_SOLUTIONS_DICT_PREFLOP;
inline PreflopToPostflopMap MONKER_SOLUTIONS_PREFLOP_TO_POSTFLOP_MAP;

inline constexpr const char* POSTFLOP_SITUATIONS_FILE = "preflop_to_postflop_situations.txt";
inline constexpr const char* PREFLOP_SITUATIONS_FILE = "preflop_situations.txt";
inline constexpr const char* PREFLOP_TO_POSTFLOP_MAP_FILE = "preflop_to_postflop_map.txt";

// Reads one run file. A missing file, a stray line, a value that is no number or a block that does
// not list the first block's combinations is logged and gives no tables.
PreflopFileResult convert_file_to_matrix_input(const std::string& path);

// Catalogue readers: no value (the failure logged) for a missing file or a line out of format.
std::optional<PostflopSituationCatalogue> read_postflop_situations(const std::string& path);
std::optional<PreflopSituationCatalogue> read_preflop_situations(const std::string& path);
std::optional<PreflopToPostflopMap> read_preflop_to_postflop_map(const std::string& path);

// Read the three catalogues of the folder (the program data folder's MonkerConversion/) into the
// globals; false when a file is missing or damaged (that global is then left empty).
bool get_selector_dict(const std::string& folder);
bool get_selector_dict_preflop(const std::string& folder);
bool get_preflop_to_postflop_map(const std::string& folder);
// The same for the program data folder's MonkerConversion/.
bool get_selector_dict();
bool get_selector_dict_preflop();
bool get_preflop_to_postflop_map();
// All three, as the load step reads them; false when any of them failed.
bool read_preflop_catalogues();

struct PostflopSpot {
    std::string situation;
    std::string stack;
    std::string action;
    bool operator==(const PostflopSpot& other) const
    {
        return situation == other.situation && stack == other.stack && action == other.action;
    }
};

// The postflop spot of a run-file base name, or three empty texts.
PostflopSpot get_situation_from_last_preflop_file(const std::string& base_name);

struct PostflopSwitch {
    PostflopSpot spot;
    bool go_on = false;
};

// After a preflop step reached the run file at path: the postflop spot to switch to, or empty texts
// and whether the preflop viewer goes on with that file.
PostflopSwitch analyze_postflop_switch(const std::string& path);

} // namespace tv
