/*
 * Runs one solver console on a SolverThread and turns a list of commands into parsed answers.
 * init_solver creates the thread object, start_solver launches it, and stop_solver ends and
 * discards it. Sending queues all the lines first, then polls for one answer per command and
 * parses them with the inverse suit map. m_suit_mutex guards the two suit maps and nothing else.
 */
#include "sources/solver_logic.h"

#include "foundation/error.h"
#include "sources/solver_settings.h"
#include "sources/suit_canonicalisation.h"

namespace tv {

SolverLogic::SolverLogic(std::string name, std::optional<SolverWaitLimits> limits)
    : m_name(name.empty() ? "Solver_None" : std::move(name))
    , m_limits(limits)
{
}

SolverLogic::~SolverLogic()
{
    stop_solver();
}

void SolverLogic::init_solver()
{
    // An existing thread object is kept, so changed settings take effect only after stop_solver
    // and another init_solver.
    if (m_thread)
        return;
    SolverWaitLimits limits;
    if (m_limits)
        limits = *m_limits;
    else
        limits.timeout = std::chrono::seconds(solver_answer_timeout_seconds());
    m_thread = std::make_unique<SolverThread>(m_name, solver_path(), pio_version(), limits);
}

bool SolverLogic::start_solver()
{
    return m_thread && m_thread->start();
}

void SolverLogic::stop_solver()
{
    if (!m_thread)
        return;
    m_thread->stop();
    m_thread.reset();
}

bool SolverLogic::is_solver_thread_running() const
{
    return m_thread && m_thread->is_running();
}

ParsedAnswers SolverLogic::send_command_sequence_to_solver(const std::vector<SolverCommand>& commands)
{
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> answers;
    if (m_thread && m_thread->is_running()) {
        for (const auto& [line, key] : commands) {
            m_thread->queue_command(line + "\n");
            keys.push_back(key);
        }
        answers = m_thread->poll(commands.size());
    }
    // A thread that stopped in between leaves answers missing: those commands fail as unanswered.
    keys.clear();
    for (const auto& command : commands)
        keys.push_back(command.second);
    // The parser gets one answer per key: with three commands and one answer, two error lines are
    // added.
    while (answers.size() < keys.size())
        answers.push_back({ bridge_error_line("the solver console is not running") });
    return parse_command_response(keys, answers, inverse_suit_map());
}

bool SolverLogic::set_suit_map(const SuitMap& map)
{
    std::lock_guard<std::mutex> lock(m_suit_mutex);
    if (!is_valid_suit_map(map)) {
        // A rejected map also drops the one set before, so the two maps stay a matching pair.
        m_suit_map.clear();
        m_inverse_suit_map.clear();
        std::string text;
        for (const auto& [real, solver] : map)
            text += std::string(text.empty() ? "" : ", ") + real + ": " + solver;
        log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::CRITICAL,
            "[SOLVER-LOGIC] Invalid suit map!: {" + text + "}");
        return false;
    }
    m_suit_map = map;
    // The tv:: prefix is needed because the member inverse_suit_map hides the free function.
    m_inverse_suit_map = tv::inverse_suit_map(map);
    return true;
}

SuitMap SolverLogic::suit_map() const
{
    std::lock_guard<std::mutex> lock(m_suit_mutex);
    return m_suit_map;
}

SuitMap SolverLogic::inverse_suit_map() const
{
    std::lock_guard<std::mutex> lock(m_suit_mutex);
    return m_inverse_suit_map;
}

} // namespace tv
