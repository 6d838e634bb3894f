// One step in a postflop tree, clicked on the drawn page against the stand-in server on loopback:
// the program's own CPU time for the click, and the time until the screen is still; beside it the
// floors of its parts: the press pulse, the wire, the reading of the reply and the grid's new content.
#include "bare_tls.h"
#include "floor_check.h"
#include "grid_floor.h"
#include "gui_bench_main.h"
#include "instruction_count.h"
#include "reply_road.h"
#include "same_pixels.h"
#include "skip_repetition.h"
#include "support/betting_button_lookup.h"
#include "support/event_wait.h"
#include "support/queue_drain.h"
#include "viewer/view/navigation_test_support.h"
#include "viewer/view/viewer_server_env.h"

#include "foundation/constants.h"
#include "foundation/heap_policy.h"
#include "server/base_client.h"
#include "server/server_protocol.h"
#include "server/server_settings.h"
#include "sources/preflop_files.h"
#include "sources/solver_worker.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_view.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/navigation/table_navigation_view.h"
#include "viewer/view/pages/postflop_tab.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/card_selector_container.h"
#include "widgets/animation_constants.h"
#include "widgets/custom_button.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QStaticText>
#include <QTimer>
#include <QtTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

using namespace tv;
using namespace tv::bench;
using namespace tv::test;

namespace {

constexpr int LOAD_WAIT_MS = 60000;
// The figure that the floors below add up to.
constexpr const char* STEP_FIGURE = "node step click, client CPU";
// The screen counts as still once nothing was painted for this long.
constexpr int QUIET_MS = 400;

double process_cpu_seconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Notes the time of every paint of any widget.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    qint64 last_paint_ns = 0;
    int paints = 0;
    PaintWatch() { clock.start(); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            last_paint_ns = clock.nsecsElapsed();
            ++paints;
        }
        return QObject::eventFilter(object, event);
    }
};

// The server, a shown postflop page of a window's size and a flop loaded; shared by the benchmarks.
struct Setup {
    ViewerServerEnv env;
    std::unique_ptr<PostflopTab> page;
    PaintWatch watch;
    std::string error;

    Setup()
    {
        error = env.start();
        if (!error.empty())
            return;
        load_fonts();
        const std::string catalogues = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
        if (!get_preflop_to_postflop_map(catalogues)) {
            error = "no preflop to postflop map";
            return;
        }
        page = std::make_unique<PostflopTab>(0, 0, 1440, 900, env.setup.solver.get());
        page->resize(1440, 900);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) {
            error = "the page was never shown";
            return;
        }
        TableNavigationView* table = page->table_view();
        if (!choose(table->chooser()->section("situation"), "Heads-Up")
            || !choose(table->chooser()->section("eff_stack_size"), "20")
            || !choose(table->chooser()->section("action_hist"), "Raised 2bb")) {
            error = "the spot could not be chosen";
            return;
        }
        CardSelectorContainer* selector = table->chooser()->card_selector();
        for (const char* card : { "Qh", "Td", "2c" })
            click_item(selector->grid_card(card));
        click_item(selector->accept_button());
        if (!QTest::qWaitFor([&] { return !page->model()->historical_game_states().empty(); }, LOAD_WAIT_MS)
            || !tv::test::drain(get_solver_worker(), LOAD_WAIT_MS)) {
            error = "the flop did not load";
            return;
        }
        qApp->installEventFilter(&watch);
        settle();
        // One CHECK shows the node the figure steps to.
        if (!step()) {
            error = "the first step did not happen";
            return;
        }
        const std::string child = page->model()->game_state().current_node();
        if (!back_to_root()) {
            error = "could not return to the root";
            return;
        }
        error = take_step_bytes(child);
    }

    // The figure's request and the stand-in's reply to it, byte for byte, taken on a connection of
    // their own with the same tree loaded: what the floors of the wire and of the reading work on.
    std::string step_request;
    std::string step_reply;

    std::string take_step_bytes(const std::string& node)
    {
        DevServerFixture& server = *env.setup.server;
        const std::string token = server.token_for(DevServerFixture::demo_user().toStdString(), 3600);
        const auto framed = [&](POST_TYPE type, std::vector<nlohmann::ordered_json> values) {
            values.emplace_back(token);
            const auto request = build_request(type, values);
            return request ? frame_json(*request) : std::string();
        };
        BaseClient client(
            server.host().toStdString(), server.port(), REQUEST_TIMEOUT, server.ca_file().toStdString());
        client.init_connection();
        step_request = framed(POST_TYPE::SHOW_STRATEGY, { node });
        for (const std::string& request : { framed(POST_TYPE::START_SOLVER, {}),
                 framed(POST_TYPE::LOAD_TREE, { env.solver_model.loaded_tree() }), step_request }) {
            const RequestResult result = client.send_request(request);
            if (!result.has_reply() || result.response->status != 200 || !result.reply_problem.empty()
                || reply_has_error(*result.reply))
                return "the stand-in did not answer the step's request on a connection of its own";
            step_reply = result.response->body;
        }
        client.disconnect();
        return {};
    }
    ~Setup()
    {
        qApp->removeEventFilter(&watch);
        page.reset();
        env.stop();
    }

    // Waits until nothing was painted for QUIET_MS; the time of the last paint.
    qint64 settle()
    {
        const qint64 quiet_ns = qint64(QUIET_MS) * 1000000;
        QElapsedTimer timer;
        timer.start();
        QTimer wake;
        wake.setSingleShot(true);
        for (;;) {
            const qint64 left_ns = quiet_ns - (watch.clock.nsecsElapsed() - watch.last_paint_ns);
            if (left_ns <= 0 || timer.elapsed() > LOAD_WAIT_MS)
                break;
            // Wakes when the quiet time would be over; a paint before that starts it again.
            wake.start(int(left_ns / 1000000) + 1);
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return watch.last_paint_ns;
    }

    // Back at the flop's root with the screen still, so every step starts alike.
    bool back_to_root()
    {
        if (page->model()->historical_game_states().size() > 1
            && !page->controller()->fetch_table_information_for_index(0))
            return false;
        if (!tv::test::drain(get_solver_worker(), LOAD_WAIT_MS))
            return false;
        settle();
        return true;
    }

    // Process CPU when the last click was reported, at the end of its pulse.
    double clicked_cpu = 0;
    // Whether callgrind counts from the click on (the pulse before it draws as many frames as the
    // machine's speed lets it, so it is left out).
    bool count_from_click = false;

    // Clicks that action at the root (the next player decides); false when that step did not happen.
    bool step(const QString& action = QStringLiteral("CHECK"))
    {
        BettingButton* button = button_titled(page->table_view(), action);
        if (!button)
            return false;
        const std::string node = page->model()->game_state().current_node();
        const QMetaObject::Connection noted
            = QObject::connect(button, &BettingButton::clicked, button, [this] {
                  clicked_cpu = process_cpu_seconds();
                  if (count_from_click)
                      count_instructions_from_here();
              });
        click_item(button);
        const bool stepped
            = tv::test::run_events_until_event(
                  [&] { return page->model()->game_state().current_node() != node; }, LOAD_WAIT_MS)
            && tv::test::drain(get_solver_worker(), LOAD_WAIT_MS);
        QObject::disconnect(noted);
        return stepped;
    }
};

// The root's actions clicked in turn, each from the root: with three of them, the node stepped to is
// never one of the last two the page showed.
const QStringList ROOT_ACTIONS { QStringLiteral("CHECK"), QStringLiteral("BET 1.3"),
    QStringLiteral("ALL-IN") };

void node_step_cpu(benchmark::State& state, bool in_turn)
{
    Setup* ready = shared_setup<Setup>(state);
    if (!ready)
        return;
    Setup& s = *ready;
    double pulse = 0;
    double answer = 0;
    int turn = 0;
    for (auto _ : state) {
        if (!s.back_to_root()) {
            state.SkipWithError("could not return to the root");
            return;
        }
        const double before = process_cpu_seconds();
        s.count_from_click = true;
        const bool stepped
            = s.step(in_turn ? ROOT_ACTIONS[turn++ % ROOT_ACTIONS.size()] : ROOT_ACTIONS.front());
        // The first paint of the new node belongs to the click.
        if (stepped)
            QCoreApplication::processEvents();
        const double after = process_cpu_seconds();
        count_instructions_until_here();
        s.count_from_click = false;
        if (!stepped) {
            state.SkipWithError("the step did not happen");
            return;
        }
        state.SetIterationTime(after - before);
        pulse += s.clicked_cpu - before;
        answer += after - s.clicked_cpu;
    }
    // The two halves of the step: the 133 ms press pulse, and from the click to the new node drawn.
    state.counters["pulse_ms"] = benchmark::Counter(pulse * 1e3 / double(state.iterations()));
    state.counters["click_to_drawn_ms"] = benchmark::Counter(answer * 1e3 / double(state.iterations()));
    state.SetLabel(in_turn
            ? "target <= 5 ms: as above, each step to a node not among the last two shown"
            : "target <= 5 ms: click, request, answer, tables, first paint (process CPU, no wire wait)");
}

void node_step_cpu_back_and_forth(benchmark::State& state)
{
    node_step_cpu(state, false);
}

void node_step_cpu_in_turn(benchmark::State& state)
{
    node_step_cpu(state, true);
}

void node_step_settle(benchmark::State& state)
{
    Setup* ready = shared_setup<Setup>(state);
    if (!ready)
        return;
    Setup& s = *ready;
    for (auto _ : state) {
        if (!s.back_to_root()) {
            state.SkipWithError("could not return to the root");
            return;
        }
        const qint64 clicked = s.watch.clock.nsecsElapsed();
        if (!s.step()) {
            state.SkipWithError("the step did not happen");
            return;
        }
        const qint64 still = s.settle();
        state.SetIterationTime(double(still - clicked) / 1e9);
    }
    state.SetLabel("target <= 250 ms in the Debug build: click to the last paint");
}

// What the same wait costs when the stand-in answers a bare liveness request.
void server_round_trip(benchmark::State& state)
{
    if (!shared_setup<Setup>(state))
        return;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (!tv::test::drain(get_solver_worker(), LOAD_WAIT_MS)) {
            state.SkipWithError("the queue did not answer");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.SetLabel("reference: an empty job through the queue and back");
}

// The least a press pulse draws: one antialiased rounded button with a one-word label laid out once,
// alone on a plain view of the table's size, under the same 133 ms animation.
class StaticLabel : public QGraphicsTextItem {
public:
    StaticLabel(const QString& text, QGraphicsItem* parent)
        : QGraphicsTextItem(text, parent)
        , m_text(text)
    {
        m_text.prepare(QTransform(), font());
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setPen(Qt::white);
        painter->setFont(font());
        painter->drawStaticText(QPointF(4, 4), m_text);
    }

private:
    QStaticText m_text;
};

class PlainButton : public QCustomGraphicsWidget {
public:
    PlainButton()
    {
        m_text_label = new StaticLabel(QStringLiteral("CHECK"), this);
        m_text_label->setPos(40, 10);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x3c, 0x8d, 0x5a));
        painter->drawRoundedRect(rect(), height() / 4, height() / 4);
    }
    void update_geometry() override { }
};

// A pulse's frames: the button's geometry and its label's place at every sixteenth of the pulse.
using PulseFrames = std::vector<std::pair<QRectF, QPointF>>;

PulseFrames pulse_frames(QCustomGraphicsWidget* button)
{
    PulseFrames frames;
    std::unique_ptr<QParallelAnimationGroup> pulse(button_click_animation(button));
    // A stopped animation writes no property: paused, it is stepped by hand.
    pulse->start();
    pulse->pause();
    const int duration = pulse->duration();
    for (int k = 0; k <= 16; ++k) {
        pulse->setCurrentTime(duration * k / 16);
        frames.emplace_back(
            button->geometry(), button->text_label() ? button->text_label()->pos() : QPointF());
    }
    pulse->stop();
    return frames;
}

// The process CPU of one whole pulse on `button`, drawn by its view as the frames come.
double pulse_cpu(QCustomGraphicsWidget* button)
{
    bool done = false;
    QParallelAnimationGroup* pulse = button_click_animation(button);
    QObject::connect(pulse, &QAbstractAnimation::finished, [&done] { done = true; });
    const double before = process_cpu_seconds();
    pulse->start(QAbstractAnimation::DeleteWhenStopped);
    if (!tv::test::run_events_until_event([&] { return done; }, LOAD_WAIT_MS))
        return -1;
    QCoreApplication::processEvents();
    return process_cpu_seconds() - before;
}

// A part of the click's floor names the part it stands for and what it does; the name comes first, so
// that a repetition skipped before its end still counts the part as missing from the sum.
std::string step_floor_part(const std::string& part, const std::string& what)
{
    return "part of the floor of \"" + std::string(STEP_FIGURE) + "\" (" + part + "): " + what;
}

void pulse_floor(benchmark::State& state)
{
    const std::string label = step_floor_part(
        "its pulse_ms", "the same pulse on one plain button alone, frame for frame as the page's CHECK");
    state.SetLabel(label);
    Setup* ready = shared_setup<Setup>(state);
    if (!ready)
        return;
    // The root's CHECK, whatever node the benchmarks before left the page at.
    if (!ready->back_to_root()) {
        skip_repetition(state, "could not return to the root");
        return;
    }
    BettingButton* check = button_titled(ready->page->table_view(), QStringLiteral("CHECK"));
    if (!check || !check->text_label()) {
        skip_repetition(state, "the page has no CHECK button with a label");
        return;
    }
    QGraphicsScene scene(0, 0, 580, 868);
    auto* button = new PlainButton;
    button->setGeometry(check->geometry());
    button->text_label()->setPos(check->text_label()->pos());
    scene.addItem(button);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(580, 868);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) {
        skip_repetition(state, "the view was never shown");
        return;
    }
    QCoreApplication::processEvents();
    // The floor's pulse is the page's: the same frames of the same geometry, and no dearer.
    if (pulse_frames(button) != pulse_frames(check)) {
        skip_repetition(state, "the plain button's pulse has other frames than the page's CHECK button");
        return;
    }
    std::string cost;
    const bool cheaper = floor_no_dearer(
        state, [&] { return pulse_cpu(check); }, [&] { return pulse_cpu(button); }, cost, 5);
    ready->settle();
    if (!cheaper)
        return;
    for (auto _ : state) {
        const double cpu = pulse_cpu(button);
        if (cpu < 0) {
            state.SkipWithError("the pulse did not end");
            return;
        }
        state.SetIterationTime(cpu);
    }
    state.SetLabel(label + "; " + cost);
}

// The least a step's new content costs the grid: the page's 169 cells drawn with new bars as plain
// rectangles and kept pictures, at the size the page shows them; checked first against the same look
// drawn from shapes.
void new_grid_floor(benchmark::State& state)
{
    const std::string label = step_floor_part(
        "the grid's part of click_to_drawn_ms", "five rectangles and two kept pictures a cell");
    state.SetLabel(label);
    Setup* ready = shared_setup<Setup>(state);
    if (!ready)
        return;
    const QSizeF size = ready->page->matrix_view()->panel()->grid()->size();
    const GridFloor floor(size);
    QImage image(floor.size(), QImage::Format_ARGB32_Premultiplied);
    QImage shapes(floor.size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        floor.draw_new_content(painter, 1);
        QPainter shape_painter(&shapes);
        floor.draw_new_content_from_shapes(shape_painter, 1);
    }
    std::string note;
    if (!same_pixels(state, shapes, image, note))
        return;
    int turn = 0;
    for (auto _ : state) {
        const double before = process_cpu_seconds();
        QPainter painter(&image);
        floor.draw_new_content(painter, ++turn);
        painter.end();
        state.SetIterationTime(process_cpu_seconds() - before);
    }
    state.SetLabel(label + ", " + std::to_string(floor.size().width()) + "x"
        + std::to_string(floor.size().height()) + " px; against shapes: " + note);
}

std::string kilobytes(const std::string& bytes)
{
    return std::to_string((bytes.size() + 512) / 1024) + " KiB";
}

// The least the step's wire costs the program: its request and the stand-in's reply to it, byte for
// byte, on one kept curl connection to a TLS server of the stand-in's library that does no work.
// Checked before timing against the program's own client sending the same request to the same server.
void wire_floor(benchmark::State& state)
{
    const std::string label = step_floor_part("the wire's part of click_to_drawn_ms",
        "the step's show_strategy request and its reply on one kept curl connection to a TLS server "
        "that does no work, this thread's CPU");
    state.SetLabel(label);
    Setup* ready = shared_setup<Setup>(state);
    if (!ready)
        return;
    const Setup& s = *ready;
    const DevServerFixture& server = *s.env.setup.server;
    const std::string ca = server.ca_file().toStdString();
    BareTlsServer bare(DevServerFixture::certificate_file(ServerCertificate::Trusted).toStdString(),
        DevServerFixture::server_key_file().toStdString(), R"("show_strategy")", s.step_reply);
    if (bare.port() <= 0) {
        skip_repetition(state, "the bare server could not listen");
        return;
    }
    KeptClient client(bare.port(), ca);
    BaseClient program(server.host().toStdString(), bare.port(), REQUEST_TIMEOUT, ca);
    program.init_connection();
    const RequestResult programs = program.send_request(s.step_request);
    if (client.post(s.step_request) != 200 || client.last != s.step_reply || !programs.has_reply()
        || programs.response->body != s.step_reply) {
        skip_repetition(state, "the bare server does not answer the step's request with the step's reply");
        return;
    }
    std::string cost;
    if (!floor_no_dearer(
            state,
            [&] { return cpu_seconds_of([&] { return program.send_request(s.step_request).has_reply(); }); },
            [&] { return cpu_seconds_of([&] { return client.post(s.step_request) == 200; }); }, cost, 5))
        return;
    const long connections = client.connects();
    for (auto _ : state) {
        count_instructions_from_here();
        const double before = thread_cpu_seconds();
        const long status = client.post(s.step_request);
        state.SetIterationTime(thread_cpu_seconds() - before);
        count_instructions_until_here();
        if (status != 200) {
            state.SkipWithError("the bare server did not answer");
            break;
        }
    }
    if (client.connects() != connections)
        state.SkipWithError("the connection was not kept");
    state.SetLabel(
        label + "; " + kilobytes(s.step_request) + " out, " + kilobytes(s.step_reply) + " back; " + cost);
}

// The least the step's reply costs to read: the JSON reader alone on the same bytes, its document
// freed as the program frees it. Checked before timing to read the document the program's client reads,
// and to cost no more than the program's reading of the reply to its answer layout.
void reader_floor(benchmark::State& state)
{
    const std::string label = step_floor_part("the reading's part of click_to_drawn_ms",
        "the JSON reader alone on the step's reply, the document freed, this thread's CPU");
    state.SetLabel(label);
    Setup* ready = shared_setup<Setup>(state);
    if (!ready)
        return;
    const std::string& body = ready->step_reply;
    const RequestResult programs = BaseClient::read_reply(HttpResponse { 200, "OK", body });
    const auto read = read_ordered_json(body);
    if (!programs.reply || !read || *read != *programs.reply) {
        skip_repetition(state, "the reader alone reads another document than the program's client");
        return;
    }
    const auto read_alone = [&] { return read_ordered_json(body).has_value(); };
    std::string cost;
    if (!floor_no_dearer(
            state, [&] { return cpu_seconds_of([&] { return read_as_the_program_does(body).has_value(); }); },
            [&] { return cpu_seconds_of(read_alone); }, cost, 5))
        return;
    for (auto _ : state) {
        count_instructions_from_here();
        const double seconds = cpu_seconds_of(read_alone);
        count_instructions_until_here();
        if (seconds < 0) {
            state.SkipWithError("the reply did not read");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetLabel(label + "; " + kilobytes(body) + "; " + cost);
}

} // namespace

BENCHMARK(node_step_cpu_back_and_forth)
    ->Name(STEP_FIGURE)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(node_step_cpu_in_turn)
    ->Name("node step click to a node not shown lately, client CPU")
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(pulse_floor)
    ->Name("press pulse alone on a plain view, client CPU")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(new_grid_floor)
    ->Name("new content on a plain grid of the page's size, client CPU")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(wire_floor)
    ->Name("step's request and reply, bare kept connection, client CPU")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(reader_floor)
    ->Name("step's reply read by the JSON reader alone, client CPU")
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(node_step_settle)
    ->Name("node step click to still screen")
    ->UseManualTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(server_round_trip)
    ->Name("empty job through the queue")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The program's own allocator settings.
    keep_freed_heap();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    drop_shared_setup<Setup>();
    return 0;
}
