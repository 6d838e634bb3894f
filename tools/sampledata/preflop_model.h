#pragma once

#include "foundation/hand_tables.h"

#include <array>
#include <string>
#include <vector>

// The sample preflop solutions: a small heads-up and three-handed game tree per stack depth, with
// strategies from a hand-strength ranking of the 169 hand types. Pure and deterministic.
namespace tv::sample {

using TypeValues = std::array<double, NUM_HAND_TYPES>; // indexed by position in preflop_order

// Stack depths of the sample solutions, in big blinds.
inline constexpr std::array<int, 4> SAMPLE_DEPTHS = { 10, 15, 20, 25 };

// One run file: its headers in file order and, per header, each hand type's frequency in thousandths.
struct RunFile {
    std::string relative_path; // below the run-file folder: "HU/HU_20bb/HU_20bb_SB_open.txt"
    std::string base_name; // "HU_20bb_SB_open"
    std::vector<std::string> headers; // "FOLD", "CALL", "BET 20", "ALLIN"
    std::vector<std::array<int, NUM_HAND_TYPES>> thousandths; // one row per header
};

// A preflop line that ends with two players seeing a flop.
struct SpotLine {
    std::string situation; // "HU", "BBvsSB", "BTNvsBB", "BTNvsSB"
    std::string stack; // "20"
    std::string action; // "Limp", "Open-2x", "Iso-4x", "3bet-6x"
    std::string base_name; // the line's last run file: "HU_20bb_SB_2.0x_BB_call"
    int depth_bb = 0;
    int pot_chips = 0; // everything put in preflop, folded blinds included
    int stack_chips = 0; // what each of the two players has left
    std::string oop_seat, ip_seat;
    TypeValues oop_weights {}, ip_weights {}; // the preflop line's frequencies multiplied per seat
};

struct SampleSolutions {
    std::vector<RunFile> files;
    std::vector<SpotLine> spots;
};

// Built once on first use.
const SampleSolutions& sample_solutions();

// Strength of each hand type from 0 (weakest) to 1 (strongest), weighted by combinations.
const TypeValues& hand_type_strength();

// Position in preflop_order of the hand type of a combination given by its pio_hand_order index.
int type_of_combination(int combination);

// Frequency text of a run file: "0", "1", "0.25".
std::string frequency_text(int thousandths);

// The three catalogues as file texts.
std::string postflop_situations_text(const SampleSolutions& solutions);
std::string preflop_situations_text(const SampleSolutions& solutions);
std::string preflop_to_postflop_map_text(const SampleSolutions& solutions);
// A run file's text: every block lists all 1,326 combinations.
std::string run_file_text(const RunFile& file);

} // namespace tv::sample
