// Server answers as text: the reader, then the conversion into the answer layout. Every node id the
// layout keeps is bounded, and the layout must survive its own JSON form.
#include "fuzz_support.h"
#include "sources/solver_response.h"
#include "support/json_documents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = tv::fuzz::as_text(data, size);
    tv::is_node_id_text(text);
    std::string problem;
    const auto document = tv::read_ordered_json(text, &problem);
    // The stock reader, bounded as ours is, must agree on what is JSON and on the document. It takes
    // a NUL byte for the end of the text: with one in the text ours may refuse what it reads.
    const auto stock = nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr, false);
    const bool stock_reads = !stock.is_discarded() && tv::testing::json_nesting(stock) <= tv::MAX_JSON_DEPTH;
    if (text.find('\0') == std::string_view::npos)
        tv::fuzz::check(
            document.has_value() == stock_reads, "reader and stock reader disagree on acceptance");
    else
        tv::fuzz::check(!document || stock_reads, "reader takes a text with a NUL the stock reader refuses");
    if (!document)
        return 0;
    tv::fuzz::check(tv::testing::json_difference(*document, stock).empty(), "reader and stock reader differ");
    const auto node = tv::node_info_from_json(*document);
    if (node)
        tv::fuzz::check(node->node_id.size() <= tv::MAX_NODE_ID_LENGTH, "node kept an overlong node id");
    const auto response = tv::solver_response_from_json(*document, &problem);
    if (!response)
        return 0;
    if (response->node)
        tv::fuzz::check(
            response->node->node_id.size() <= tv::MAX_NODE_ID_LENGTH, "answer kept an overlong node id");
    if (response->children)
        for (const auto& [key, child] : *response->children)
            tv::fuzz::check(child.node_id.size() <= tv::MAX_NODE_ID_LENGTH, "child kept an overlong node id");
    nlohmann::ordered_json again;
    tv::to_json(again, *response);
    const auto reread = tv::solver_response_from_json(again);
    tv::fuzz::check(reread.has_value(), "written answer does not read back");
    tv::fuzz::check(*reread == *response, "written answer reads back different");
    return 0;
}
