#pragma once

// What the program does with a reply body curl collected, and this thread's CPU clock to time it by:
// shared by the benchmarks that set the reading beside the JSON reader alone.
#include "server/base_client.h"
#include "sources/solver_response.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace tv::bench {

// Read, checked as the remote solver checks it, laid out as the solver controller lays it out.
inline std::optional<SolverResponse> read_as_the_program_does(const std::string& body)
{
    RequestResult result = BaseClient::read_reply(HttpResponse { 200, "OK", body });
    if (!result.has_reply() || !result.reply_problem.empty() || reply_has_error(*result.reply))
        return std::nullopt;
    const auto payload = result.reply->find("response");
    if (payload == result.reply->end() || !payload->is_object())
        return std::nullopt;
    return solver_response_from_json(*payload);
}

inline double thread_cpu_seconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// This thread's CPU for one run; negative when the run failed.
inline double cpu_seconds_of(const std::function<bool()>& run)
{
    const double start = thread_cpu_seconds();
    const bool ok = run();
    return ok ? thread_cpu_seconds() - start : -1.0;
}

} // namespace tv::bench
