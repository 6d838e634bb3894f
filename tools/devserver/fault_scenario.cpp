/*
 * Picks a fault to inject for a request from a JSON file of rules. check reports a malformed file
 * as a message, while match reads the file again for each request and returns the first rule that
 * fits. The text last seen and the use counts per rule are shared between requests under a mutex.
 */
#include "fault_scenario.h"

#include "foundation/json.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tv::devserver {

namespace {

// Nullopt means the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

FaultScenario::FaultScenario(std::string path)
    : m_path(std::move(path))
{
}

std::string FaultScenario::check()
{
    const auto content = read_file(m_path);
    if (!content)
        return {};
    // With exceptions switched off, bad JSON yields a discarded value, which is not an object and
    // so fails the test below.
    const auto doc = nlohmann::json::parse(*content, nullptr, false);
    if (content->find_first_not_of(" \t\r\n") == std::string::npos)
        return {};
    if (!doc.is_object() || !doc.contains("faults") || !doc["faults"].is_array())
        return "scenario file " + m_path + " is not {\"faults\": [...]}";
    return {};
}

std::optional<Fault> FaultScenario::match(const std::string& request_type)
{
    // A missing or empty file means no faults: tests create and delete it as they go.
    const auto content = read_file(m_path);
    if (!content)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts are kept by rule index and fit only this exact text, so any edit starts them at zero.
    if (*content != m_content) {
        m_content = *content;
        m_used.clear();
    }
    const auto doc = nlohmann::json::parse(m_content, nullptr, false);
    if (!doc.is_object() || !doc.contains("faults") || !doc["faults"].is_array())
        return std::nullopt;
    const auto& rules = doc["faults"];
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const auto& rule = rules[i];
        if (!rule.is_object() || !rule.contains("request_type") || !rule["request_type"].is_string())
            continue;
        const std::string type = rule["request_type"].get<std::string>();
        // "*" leaves out liveness requests; a rule has to name that type to affect them.
        if (type != request_type && !(type == "*" && request_type != "liveness"))
            continue;
        if (rule.contains("count") && rule["count"].is_number_integer()) {
            // With count 2, the first two matching requests use the rule and the third moves on to
            // later rules. Without an integer count the rule has no limit.
            if (m_used[i] >= rule["count"].get<int>())
                continue;
        }
        ++m_used[i];
        // Fields that are absent or of the wrong type keep Fault's defaults.
        Fault fault;
        if (rule.contains("status") && rule["status"].is_number_integer())
            fault.status = rule["status"].get<int>();
        if (rule.contains("reason") && rule["reason"].is_string())
            fault.reason = rule["reason"].get<std::string>();
        if (rule.contains("body")) {
            // A string is sent as it stands; other JSON values are turned into their JSON text.
            if (rule["body"].is_string())
                fault.body = rule["body"].get<std::string>();
            else
                fault.body = rule["body"].dump();
        }
        if (rule.contains("delay_ms") && rule["delay_ms"].is_number_integer())
            fault.delay_ms = std::max(0, rule["delay_ms"].get<int>());
        if (rule.contains("close") && rule["close"].is_boolean())
            fault.close = rule["close"].get<bool>();
        if (rule.contains("kill_at") && rule["kill_at"].is_string())
            fault.kill_at = rule["kill_at"].get<std::string>();
        return fault;
    }
    return std::nullopt;
}

} // namespace tv::devserver
