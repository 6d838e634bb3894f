#pragma once

// Shared set-up of the tests that drive real trainer windows against the stand-in server.
#include "support/recording_controller.h"

#include "sources/solver_worker.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/view/window/gto_trainer_table_view.h"
#include "trainer/view/window/gto_trainer_window.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"

#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <string>

namespace tv::test {

constexpr int TRAINER_SERVER_WAIT_MS = 60000;

// Hands out the stand-in's access token, so the window's own connection can start its solver.
class TokenController : public RecordingController {
public:
    std::string token;
    std::string access_token() const override { return token; }
};

// One postflop spot on one flop; a hand ends at the hero's first action.
inline TrainerSettings one_spot(const std::string& session_name)
{
    TrainerSettings settings;
    settings.session_name = session_name;
    settings.pre_post = PRE_POST_POSTFLOP;
    settings.hero_pos = HeroPosition::OOP;
    settings.situation = { "HU_20_Open-2x" };
    settings.board = { "AhKd5c" };
    settings.mixing_threshold = 10;
    settings.stop_hand_after = StopMode::FIRST_ACTION;
    return settings;
}

inline bool wait_for_hero(GTOTrainerWindow& window)
{
    return QTest::qWaitFor(
        [&window] {
            BettingButtonContainer* row = window.table_view()->betting_row();
            return row->isVisible() && !row->buttons().isEmpty() && !window.busy_overlay()->isVisible();
        },
        TRAINER_SERVER_WAIT_MS);
}

// Clicks the first betting button the hero is offered; false when none is.
inline bool click_first_action(GTOTrainerWindow& window)
{
    const auto buttons = window.table_view()->betting_row()->buttons();
    if (buttons.isEmpty())
        return false;
    QGraphicsView* view = window.table_view();
    BettingButton* button = buttons.front();
    const QPoint at = view->mapFromScene(button->mapToScene(button->boundingRect().center()));
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return true;
}

// Events as the window system delivers them: to whatever widget lies at that point of the window
// (`at` in the window's coordinates), so what covers a widget takes its clicks.
inline void click_in_window(QWidget* window, QPoint at)
{
    QTest::mouseMove(window->windowHandle(), at);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}

inline QPoint centre_in_window(QWidget* window, const QWidget* child)
{
    return child->mapTo(window, child->rect().center());
}

// Waits until the window's queue is sending a job's requests, so an answer the stand-in holds is on
// its way.
inline bool wait_for_job_out(GTOTrainerWindow& window)
{
    SolverWorker* queue = window.trainer_controller()->worker();
    return QTest::qWaitFor([queue] { return queue->job_in_progress(); }, TRAINER_SERVER_WAIT_MS);
}

} // namespace tv::test
