// The redaction helper over any text, and over the input as a JSON document when it is one.
#include "foundation/redaction.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(tv::fuzz::as_text(data, size));
    const std::string once = tv::redact_secrets(text);
    // What is already redacted has nothing left to hide.
    tv::fuzz::check(tv::redact_secrets(once) == once, "redacting twice changes the text");
    const auto document = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!document.is_discarded())
        tv::redact_secrets(document);
    return 0;
}
