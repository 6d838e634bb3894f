// Session files: the strict reader from a real file, and what it keeps must write and read back the same.
// The one-pass text reader and the document reader must take and refuse the same texts, with the same
// history for the ones they take.
#include "trainer/model/session_files.h"
#include "fuzz_support.h"
#include "trainer/model/session_text_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = tv::fuzz::as_text(data, size);
    std::string failure;
    const auto document = tv::parse_json_strictly(text, &failure);
    const auto by_document = document ? tv::session_history_from_json(*document, &failure) : std::nullopt;
    const auto by_text = tv::session_history_from_text(text, &failure);
    tv::fuzz::check(by_text.has_value() == by_document.has_value(), "the two readers disagree on a text");
    if (by_text)
        tv::fuzz::check(*by_text == *by_document
                && tv::session_file_text(*by_text) == tv::session_file_text(*by_document),
            "the two readers read a text differently");

    const std::string path = tv::fuzz::write_scratch_file("Session-Default_12_14_26-10_40_09.txt", text);
    const auto history = tv::read_session_file(path, &failure);
    if (!history)
        return 0;
    const tv::Json written = tv::to_json(*history);
    const auto reread = tv::session_history_from_json(written, &failure);
    tv::fuzz::check(reread.has_value(), "written session does not read back");
    tv::fuzz::check(tv::to_json(*reread) == written, "written session reads back different");
    return 0;
}
