// Start pressed on the trainer's settings page, until the new training window has drawn the first
// hand's table with the hero to act: the real main window, logged in to the stand-in server on loopback.
#include "floor_check.h"
#include "gui_bench_main.h"
#include "shell/login_typing.h"
#include "shell/shell_test_env.h"
#include "support/recording_controller.h"
#include "support/scene_clicks.h"

#include "foundation/constants.h"
#include "server/credential_store.h"
#include "shell/login_view.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "sources/preflop_files.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/gto_trainer_model.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_settings_container.h"
#include "trainer/view/settings/gto_trainer_settings_view.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/gto_trainer_tab.h"
#include "trainer/view/settings/on_off_switch.h"
#include "trainer/view/settings/settings_container.h"
#include "trainer/view/window/gto_trainer_table_view.h"
#include "trainer/view/window/gto_trainer_window.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "widgets/custom_button.h"
#include "widgets/tab_bar_item.h"
#include "widgets/text_edit.h"
#include "widgets/v_tab_bar_widget.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QRect>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using namespace tv;
using namespace tv::test;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int SERVER_WAIT_MS = 60000;

// Runs the event loop until the condition holds, looking every millisecond.
template <typename Condition> bool wait_for(Condition condition, int timeout_ms)
{
    if (condition())
        return true;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || timer.elapsed() > timeout_ms)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return condition();
}

// Counts the paints of one widget.
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(object, event);
    }
};

// The logged-in main window on the trainer's settings page, a spot and its flops chosen.
struct Setup {
    std::unique_ptr<DevServerFixture> server;
    ShellTestEnv env;
    RecordingController reporter;
    MemoryCredentialStore store;
    std::unique_ptr<MyAppView> window;
    std::string error;
    // Where the last Start opened its training window.
    QRect trainer_geometry;

    Setup()
    {
        error = start_window_tests(server, env, &reporter);
        if (!error.empty())
            return;
        const QString base = QString::fromStdString(basedir());
        QFile::link(QStringLiteral(TARNVALE_PROGRAM_DIR "/MonkerConversion"), base + "/MonkerConversion");
        for (const char* folder : { "Table", "CardIcons" })
            QFile::link(QStringLiteral(TARNVALE_SOURCE_DIR "/data/ViewerGUI/GFX/") + folder,
                base + "/ViewerGUI/GFX/" + folder);
        if (!read_preflop_catalogues()) {
            error = "no preflop catalogues";
            return;
        }
        window = std::make_unique<MyAppView>(store);
        window->resize(1600, 950);
        GTOTrainerWindow::Options options;
        options.seed = 7;
        options.session_folder = SESSION_HISTORIES_PATH();
        window->set_trainer_window_options(options);
        if (!log_in()) {
            error = "the login did not succeed";
            return;
        }
        if (!open_settings()) {
            error = "the trainer's settings page did not open";
            return;
        }
        if (!choose_spot()) {
            error = "the spot could not be chosen";
            return;
        }
    }

    ~Setup()
    {
        window.reset();
        if (server)
            server->stop();
    }

    bool log_in()
    {
        if (!start_active(*window))
            return false;
        LoginView* view = window->login_view();
        if (!wait_for([view] { return view->visible_screen() == LoginView::LOGIN; }, SERVER_WAIT_MS))
            return false;
        LoginScreen* screen = view->login_screen();
        type_login(view, screen, DevServerFixture::demo_password());
        click_centre(view, screen->login_button());
        return wait_for([this] { return window->model()->user_logged_in().value_or(false); }, SERVER_WAIT_MS);
    }

    bool open_settings()
    {
        for (TabBarItem* item : window->side_bar()->top_items())
            if (item->identifier() == TabBarItemId::GTO_TRAINER)
                QTest::mouseClick(item, Qt::LeftButton);
        return wait_for(
            [this] { return window->gto_trainer_tab()->settings_view()->isVisible(); }, SERVER_WAIT_MS);
    }

    bool choose_spot()
    {
        GTOTrainerSettingsView* view = window->gto_trainer_tab()->settings_view();
        GTOTrainerSettingsContainer* panel = view->container();
        while (!panel->grid()->is_ready())
            panel->grid()->build_next_cells();
        QCoreApplication::processEvents();
        const auto choose = [&](const char* headline, const char* label) {
            OnOffSwitch* toggle = panel->box(headline)->switch_for(label);
            if (toggle)
                click_centre(view, toggle);
            return toggle != nullptr;
        };
        if (!choose("Situation", "HU") || !choose("Actions", "Limp"))
            return false;
        for (const char* box : { "Suits", "Ranks", "Cards", "Connectedness" })
            if (!choose(box, "All"))
                return false;
        click(view, panel->stop_switch(), panel->stop_switch()->segment_rect(0).center());
        QCoreApplication::processEvents();
        return panel->start_button()->is_enabled();
    }

    GTOTrainerWindow* trainer(int index) const
    {
        return qobject_cast<GTOTrainerWindow*>(window->trainer_windows().window(index));
    }
};

// One press of Start until the first hand's table is drawn, in seconds (negative: it was not dealt);
// the window is closed again afterwards, outside the time.
double start_once(Setup& s)
{
    GTOTrainerSettingsView* view = s.window->gto_trainer_tab()->settings_view();
    CustomButton* start = view->container()->start_button();
    const int index = s.window->trainer_windows().next_index();
    PaintCount table_paints;
    bool watching = false;
    const auto begin = Clock::now();
    click_centre(view, start);
    // The hero's buttons shown and the busy cover gone, then one more paint of the table: drawn.
    const bool dealt = wait_for(
        [&] {
            GTOTrainerWindow* trainer = s.trainer(index);
            if (!trainer)
                return false;
            GTOTrainerTableView* table = trainer->table_view();
            BettingButtonContainer* row = table->betting_row();
            if (!row->isVisible() || row->buttons().isEmpty() || trainer->busy_overlay()->isVisible())
                return false;
            if (!watching) {
                table->viewport()->installEventFilter(&table_paints);
                table->viewport()->update();
                watching = true;
            }
            return table_paints.paints > 0;
        },
        SERVER_WAIT_MS);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    GTOTrainerWindow* trainer = s.trainer(index);
    if (!trainer)
        return -1;
    trainer->table_view()->viewport()->removeEventFilter(&table_paints);
    s.trainer_geometry = trainer->geometry();
    trainer->exit();
    wait_for([&] { return !s.trainer(index) || !s.trainer(index)->isVisible(); }, SERVER_WAIT_MS);
    // The closed window's connection and queue wind down before the next press.
    QTest::qWait(200);
    return dealt ? seconds : -1;
}

// A bare top-level window of the given geometry shown and drawn once, in seconds (negative: it was
// never drawn or did not take that size).
double bare_once(const QRect& geometry)
{
    if (geometry.isEmpty())
        return -1;
    const auto begin = Clock::now();
    auto bare = std::make_unique<QDialog>();
    PaintCount paints;
    bare->installEventFilter(&paints);
    bare->setGeometry(geometry);
    bare->show();
    const bool drawn = wait_for([&] { return paints.paints > 0; }, SERVER_WAIT_MS);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    const bool same_size = bare->size() == geometry.size();
    bare.reset();
    QCoreApplication::processEvents();
    return drawn && same_size ? seconds : -1;
}

void start_to_first_table(benchmark::State& state)
{
    Setup* ready = shared_setup<Setup>(state);
    if (!ready)
        return;
    for (auto _ : state) {
        const double seconds = start_once(*ready);
        if (seconds < 0) {
            state.SkipWithError("the first hand was not dealt");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel("target <= 1000 ms");
}

// A reference, not a floor: no bare window can do the Start's work (the window's own connection, its
// solver started, the tree loaded, the table and both matrices of the range window built and the
// table drawn). It shows and draws a window of the trainer window's size, checked, and before timing
// it must not cost more than the Start it stands beside.
void bare_window_drawn(benchmark::State& state)
{
    const std::string label = "reference for \"trainer: Start pressed to the first hand's table drawn\": an "
                              "empty window of the trainer window's size shown and drawn; the Start's "
                              "connection, solver, tree and widgets have no bare counterpart";
    state.SetLabel(label);
    Setup* ready = shared_setup<Setup>(state);
    if (!ready)
        return;
    Setup& s = *ready;
    std::string cost;
    if (!floor_no_dearer(
            state, [&] { return start_once(s); }, [&] { return bare_once(s.trainer_geometry); }, cost))
        return;
    for (auto _ : state) {
        // Each right after a Start, as the Start's own window comes after the last one's: shown one
        // after another, bare windows took 2 ms against 8-40 ms right after a Start.
        state.PauseTiming();
        const bool started = start_once(s) >= 0;
        state.ResumeTiming();
        const double seconds = started ? bare_once(s.trainer_geometry) : -1;
        if (seconds < 0) {
            state.SkipWithError("the bare window was never drawn at the trainer window's size");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(label + "; " + cost);
}

} // namespace

BENCHMARK(bare_window_drawn)
    ->Name("trainer: bare window shown and drawn")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(start_to_first_table)
    ->Name("trainer: Start pressed to the first hand's table drawn")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    register_trainer_metatypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    drop_shared_setup<Setup>();
    return 0;
}
