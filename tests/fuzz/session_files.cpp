// Session files: the strict reader from a real file, and what it keeps must write and read back the same.
#include "fuzz_support.h"
#include "trainer/model/session_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = tv::fuzz::write_scratch_file(
        "Session-Default_12_14_26-10_40_09.txt", tv::fuzz::as_text(data, size));
    std::string failure;
    const auto history = tv::read_session_file(path, &failure);
    if (!history)
        return 0;
    const tv::Json written = tv::to_json(*history);
    const auto reread = tv::session_history_from_json(written, &failure);
    tv::fuzz::check(reread.has_value(), "written session does not read back");
    tv::fuzz::check(tv::to_json(*reread) == written, "written session reads back different");
    return 0;
}
