#include "sources/error_handler.h"

#include "foundation/error.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "sources/solver_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <mutex>

namespace tv {
namespace {

std::atomic<ErrorHandler*> g_error_handler { nullptr };
std::mutex g_init_mutex;

void report_uninitialized()
{
    oprint("[ErrorHandler] Error Handler is uninitialized. ");
}

ActionDict as_shown(const ActionDict& action)
{
    return action.is_button() ? action : ActionDict {};
}

// A window that has closed its queue is gone: what its last jobs meet is logged, never shown.
bool muted(const std::string& title)
{
    if (!SolverWorker::on_closed_queue_thread())
        return false;
    cprint("[ErrorHandler] Not shown, its window is gone:", title);
    return true;
}

} // namespace

ErrorHandler::ErrorHandler(AppController* controller)
    : m_controller(controller)
{
}

AppController* ErrorHandler::controller() const
{
    return m_controller;
}

void ErrorHandler::show_error_message(const std::string& title, const std::string& message,
    const ActionDict& f_action, const ActionDict& s_action)
{
    // Queued also on the interface thread itself, so that no call overtakes one made earlier elsewhere.
    QMetaObject::invokeMethod(
        this,
        [this, title, message, first = as_shown(f_action), second = as_shown(s_action)] {
            if (m_controller)
                m_controller->show_error_message(title, message, first, second);
        },
        Qt::QueuedConnection);
}

void ErrorHandler::show_reconnect_message(SolverWorker* queue)
{
    const auto [title, description]
        = get_localized_string_for_error(ErrorDomain::SERVER, ErrorCases::UNREACHABLE);
    const std::string message = Localizable::string("baseErrorDescription") + "\n" + description;

    const bool own_queue = queue != nullptr;
    QPointer<SolverWorker> target(queue);
    ActionDict reconnect
        = ActionDict::button(Localizable::string("buttonReconnectTitle"), [own_queue, target] {
              SolverWorker* worker = own_queue ? target.data() : get_solver_worker();
              if (!worker) {
                  cprint("[ErrorHandler] No job queue left to reconnect on.");
                  return;
              }
              worker->answer_reconnect_message(true);
          });
    ActionDict ok = ActionDict::button(Localizable::string("buttonOkTitle"));
    // A queue of its own hears of OK too (its window comes back to the front).
    if (own_queue)
        ok = ActionDict::button(Localizable::string("buttonOkTitle"), [target] {
            if (target)
                target->answer_reconnect_message(false);
        });
    show_error_message(title, message, ok, reconnect);
}

void init_error_handler(AppController* controller)
{
    // Without a controller there is nothing to show on; a later call with one still creates the reporter.
    if (!controller)
        return;
    std::lock_guard<std::mutex> lock(g_init_mutex);
    if (g_error_handler.load())
        return;
    auto* handler = new ErrorHandler(controller);
    // Lives until the process ends, on the interface thread.
    if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() != handler->thread())
        handler->moveToThread(app->thread());
    g_error_handler.store(handler);
}

void show_error_message(const std::string& title, const std::string& message, const ActionDict& f_action,
    const ActionDict& s_action)
{
    ErrorHandler* handler = g_error_handler.load();
    if (!handler) {
        report_uninitialized();
        return;
    }
    if (muted(title))
        return;
    handler->show_error_message(title, message, f_action, s_action);
}

void show_reconnect_message(SolverWorker* queue)
{
    ErrorHandler* handler = g_error_handler.load();
    if (!handler) {
        report_uninitialized();
        return;
    }
    if (muted("reconnect message"))
        return;
    handler->show_reconnect_message(queue);
}

std::string standard_error_message(const std::string& description, const std::string& function_info)
{
    return Localizable::string("baseErrorDescription") + "\n" + description + "(f:" + function_info + ")";
}

} // namespace tv
