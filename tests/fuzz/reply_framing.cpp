// Replies as any JSON the stock parser accepts (no depth limit of its own): the wire form, the success
// and error checks and the error text for log lines.
#include "fuzz_support.h"
#include "server/server_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = tv::fuzz::as_text(data, size);
    const auto reply = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (reply.is_discarded())
        return 0;
    const std::string framed = tv::frame_json(reply);
    tv::fuzz::check(framed.find('\n') == std::string::npos, "framed reply spans lines");
    for (const unsigned char c : framed)
        tv::fuzz::check(c < 0x80, "framed reply is not ASCII");
    tv::reply_has_success(reply);
    tv::reply_has_error(reply);
    tv::reply_error_text(reply);
    tv::frame_json(tv::error_reply(std::string(text)));
    return 0;
}
