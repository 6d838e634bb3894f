// Run files and the three catalogues, read from a real file as the program reads them.
#include "fuzz_support.h"
#include "sources/preflop_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path
        = tv::fuzz::write_scratch_file("HU_20bb_SB_2.0x.txt", tv::fuzz::as_text(data, size));
    const auto run = tv::convert_file_to_matrix_input(path);
    if (run.ok()) {
        // Every combination kept carries a value for every action.
        const auto& hands = run.matrix->hand_dict;
        std::size_t actions = 0;
        for (const auto& [combination, values] : hands) {
            if (actions == 0)
                actions = values.size();
            tv::fuzz::check(values.size() == actions, "combinations with different action counts");
        }
    }
    tv::read_postflop_situations(path);
    tv::read_preflop_situations(path);
    tv::read_preflop_to_postflop_map(path);
    return 0;
}
