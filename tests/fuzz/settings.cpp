// The settings file: line splitting, key matching, the value readers on a real file, and the
// in-memory rewrite (a rewrite that changes nothing keeps every byte).
#include "foundation/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = tv::fuzz::as_text(data, size);
    for (const auto& line : tv::fuzz::lines_of(text)) {
        tv::split_config_line(line);
        tv::config_line_matches(line, tv::CONFIG_KEY_LANGUAGE);
    }
    const std::string original(text);
    const auto keep = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    tv::fuzz::check(tv::rewrite_config_text(original, { { tv::CONFIG_KEY_LANGUAGE, keep } }) == original,
        "a rewrite that changes nothing changed the text");
    const auto same = [](const std::string& old) -> std::optional<std::string> { return old; };
    tv::rewrite_config_text(original,
        { { tv::CONFIG_KEY_KEEP_ME_LOGGED_IN, same }, { tv::CONFIG_KEY_FOLD_COLOR, [](const std::string&) {
                                                           return std::optional<std::string>("#ffffff");
                                                       } } });

    tv::set_config_file_path(tv::fuzz::write_scratch_file("config.txt", text));
    tv::read_config_value(tv::CONFIG_KEY_FOLD_COLOR);
    tv::read_language();
    tv::read_keep_me_logged_in();
    return 0;
}
