#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tv::devserver {

// What the scenario file asks for one request. Empty fields keep the normal answer.
struct Fault {
    std::optional<int> status;
    std::optional<std::string> reason;
    std::optional<std::string> body;
    int delay_ms = 0;
    bool close = false;
    // A point of the operation at which the server kills itself (SIGKILL), as a crash would.
    std::optional<std::string> kill_at;
};

// Faults per request type ("liveness" for GET /, "*" for every operation), read from a JSON file:
// {"faults": [{"request_type": "...", "status": 500, "reason": "...", "body": "...",
//              "delay_ms": 0, "close": false, "kill_at": "after_code_check", "count": 1}]}
// "kill_at" names a point of an operation: "after_code_check" (register: the code was found good,
// the account is not stored yet).
// The file is read again at every request, so a test can change it while the server runs; the
// "count" of a rule counts matches since the file's content last changed.
class FaultScenario {
public:
    explicit FaultScenario(std::string path);
    std::optional<Fault> match(const std::string& request_type);
    // Last reading problem, for the start-up check.
    std::string check();

private:
    std::string m_path;
    std::mutex m_mutex;
    std::string m_content;
    std::map<std::size_t, int> m_used;
};

} // namespace tv::devserver
