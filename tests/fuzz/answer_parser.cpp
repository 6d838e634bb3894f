// Console answers: the first line names the command, the second gives the suit map as the images of
// "cdhs" (anything that is no permutation means no map), the rest are the answer's lines.
#include "sources/answer_parser.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::array<const char*, 13> keys = { "is_ready", "is_tree_present", "solver_time",
        "show_effective_stack", "load_tree", "set_threads", "show_node", "show_children", "show_range",
        "calc_eq_node", "calc_ev", "show_strategy", "exit" };
    auto lines = tv::fuzz::lines_of(tv::fuzz::as_text(data, size));
    if (lines.size() < 2)
        return 0;
    std::string key = lines[0];
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
        key.pop_back();
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
        key = keys[static_cast<unsigned char>(lines[0].empty() ? 0 : lines[0][0]) % keys.size()];

    tv::SuitMap suits;
    std::string image = lines[1].substr(0, 4);
    std::string sorted = image;
    std::sort(sorted.begin(), sorted.end());
    if (sorted == "cdhs") {
        for (int i = 0; i < 4; ++i)
            suits[image[static_cast<std::size_t>(i)]] = "cdhs"[i];
    }
    lines.erase(lines.begin(), lines.begin() + 2);

    const auto parsed = tv::parse_answer(key, lines, suits);
    if (const auto* node = std::get_if<tv::NodeInfo>(&parsed))
        tv::fuzz::check(tv::is_node_id_text(node->node_id), "parsed node with an invalid node id");
    // The sequence reader must agree with the single answer it wraps.
    const auto sequence = tv::parse_command_response({ key }, { lines }, suits);
    tv::fuzz::check(sequence.answers.size() == 1, "sequence of one answer gave another count");
    tv::fuzz::check(sequence.valid == !std::holds_alternative<tv::ResponseErrorItem>(parsed),
        "sequence validity differs from the answer's");
    return 0;
}
