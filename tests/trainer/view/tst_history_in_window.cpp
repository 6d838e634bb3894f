// The history page inside the program's main window, on the road a user takes: session files on disk,
// Trainer, History, Sessions and a click on a row, at each window size the program allows.
#include "chart_texts.h"
#include "decision_cells.h"
#include "shell/shell_test_env.h"
#include "support/recording_controller.h"

#include "server/credential_store.h"
#include "shell/my_app_model.h"
#include "shell/my_app_view.h"
#include "trainer/model/gto_trainer_model.h"
#include "trainer/model/session_files.h"
#include "trainer/view/charts/gto_trainer_action_error_view.h"
#include "trainer/view/charts/gto_trainer_ev_loss_view.h"
#include "trainer/view/charts/gto_trainer_rankings_view.h"
#include "trainer/view/history/gto_trainer_filter_view.h"
#include "trainer/view/history/gto_trainer_history_filter_container.h"
#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/history/session_history_cell.h"
#include "trainer/view/settings/gto_trainer_settings_container.h"
#include "trainer/view/settings/gto_trainer_settings_view.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/gto_trainer_tab.h"
#include "widgets/custom_button.h"

#include <QScreen>
#include <QtTest>

using namespace tv;
using namespace tv::test;

namespace {

constexpr int LOAD_WAIT_MS = 120000;

// A session of `hands` hands as the trainer writes them. The hero mostly checks where a check is best
// and sometimes bets instead, so the two bars of an action differ, and answers a bet in every way.
// Every eleventh hand, the first among them, loses `blunder` more.
SessionHistory played_session(const std::string& name, int hands, double blunder = 1.5)
{
    using G = GTOTrainerActionRanking;
    SessionHistory history;
    SessionStats stats;
    stats.session_begin = "Dec-15-2026 10:00:00";
    std::vector<double> hand_evs;
    for (int k = 0; k < hands; ++k) {
        SessionEntry entry;
        HandInfo& info = entry.current_hand_infos.hand_info;
        info[0] = HandInfoCell::street({ Decimal(), { "Ah", "Kd", "5c" }, "FLOP" });
        info[1] = HandInfoCell::hero(k % 10 < 7
                ? decision("CHECK", { { "CHECK", G::BEST }, { "BET 2.5", G::OK } })
                : decision("BET 2.5", { { "CHECK", G::BEST }, { "BET 2.5", G::MISTAKE } }));
        if (k % 3 != 0) {
            const char* answer = k % 27 == 5 ? "ALLIN"
                : k % 9 == 1                 ? "FOLD"
                : k % 9 == 2                 ? "RAISE 9"
                                             : "CALL";
            info[2] = HandInfoCell::villain(decision("BET 3", { { "BET 3", G::BEST } }));
            info[3] = HandInfoCell::hero(decision(answer,
                { { "CALL", k % 9 == 2 ? G::OK : G::BEST }, { "FOLD", G::BLUNDER },
                    { "RAISE 9", k % 9 == 2 ? G::BEST : G::MISTAKE },
                    { "ALLIN", k % 27 == 5 ? G::OK : G::BLUNDER } }));
        }
        HandSummary& summary = entry.hand_history_entry;
        summary.situation = "Heads-Up";
        summary.preflop_action = "Open-2x";
        summary.eff_stack = 20;
        summary.hero_pos = Position::OOP;
        summary.hero_hand = { "Qs", "Qh" };
        summary.board = { "Ah", "Kd", "5c" };
        summary.ev_total_loss = -0.05 * (1 + k % 7) - (k % 11 == 0 ? blunder : 0.0);
        entry.session_settings.session_name = name;
        entry.session_settings.pre_post = "POSTFLOP";
        entry.session_settings.hero_pos = HeroPosition::ANY;
        entry.session_settings.stop_hand_after = StopMode::HAND_END;
        hand_evs.push_back(summary.ev_total_loss);
        stats.total_ev_loss += summary.ev_total_loss;
        stats.best_actions = k;
        stats.session_duration = format_session_duration(60LL * (k + 1));
        entry.session_stats = stats;
        // The growing list goes with the last entry only, as the trainer keeps it.
        if (k + 1 == hands)
            entry.session_stats.hand_evs = std::move(hand_evs);
        append_session_entry(history, std::move(entry));
    }
    return history;
}

void click(QGraphicsView* view, const QGraphicsItem* item, QPointF local)
{
    const QPoint at = view->mapFromScene(item->mapToScene(local));
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

// The part of `widget` that shows on the screen, in its own coordinates: its rectangle cut by each of
// its parents'.
QRect shown_part(const QWidget* widget)
{
    QRect shown = widget->rect();
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        shown &= QRect(widget->mapFrom(parent, QPoint(0, 0)), parent->size());
    return shown;
}

// That part in the chart's scene.
QRectF shown_in_scene(const GTOTrainerChartView& view)
{
    const QRect shown = shown_part(&view).intersected(view.viewport()->geometry());
    return QRectF(view.mapToScene(view.viewport()->mapFrom(&view, shown.topLeft())),
        view.mapToScene(view.viewport()->mapFrom(&view, shown.bottomRight() + QPoint(1, 1))));
}

} // namespace

class TestHistoryInWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void charts_read_at_every_size_data();
    void charts_read_at_every_size();

private:
    GTOTrainerHistoryView* open_history();
    bool show_hands(int hands);
    // Lets the redraws that a resize or new data asked for run, until the charts stop drawing.
    void settle_charts();
    QSize window_size(const QString& name) const;

    std::unique_ptr<DevServerFixture> m_server;
    ShellTestEnv m_env;
    RecordingController m_reporter;
    MemoryCredentialStore m_store;
    std::unique_ptr<MyAppView> m_window;
    // Hands of the largest session on disk, kept for the selection of a million hands.
    HandSet m_largest;
    // The amount of hands the charts show; -1 before the first.
    int m_shown = -1;
};

void TestHistoryInWindow::initTestCase()
{
    register_trainer_metatypes();
    const std::string failure = start_window_tests(m_server, m_env, &m_reporter);
    QVERIFY2(failure.empty(), failure.c_str());
    QVERIFY(link_viewer_data());
    QVERIFY(register_chart_fonts());
    // The smallest window follows the screen's dots per inch, as at the program's start.
    init_device_constants(1920, 1080, 1.0, QGuiApplication::primaryScreen()->logicalDotsPerInch());
    QDir(QString::fromStdString(SESSION_HISTORIES_PATH())).removeRecursively();
    int minute = 0;
    for (int hands : { 1, 2, 7, 999, 25000 }) {
        const std::string name = "Hands-" + std::to_string(hands);
        const std::string begin = format_session_begin(2026, 12, 15, 10, minute++, 0);
        // The shortest sessions lose less than a big blind: -0.74 in the first hand.
        const double blunder = hands <= 2 ? 0.69 : 1.5;
        QVERIFY(!write_session_file(played_session(name, hands, blunder), name, begin));
    }
    m_window = std::make_unique<MyAppView>(m_store);
    m_window->show();
    m_window->model()->set_user_logged_in(true);
    m_window->show_gto_trainer_tab();
}

void TestHistoryInWindow::charts_read_at_every_size_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("hands");
    // One amount of hands at every size in turn: the charts show it once and follow the window, as
    // when a user resizes it. The Sessions face reads the files once; the filter comes last. Every
    // other amount goes from the largest window down, so the charts fit both when hands come at a
    // size and when the window shrinks under them.
    const QStringList windows { "smallest", "1000x593", "1280x720", "default", "1920x1080" };
    bool down = false;
    for (int hands : { 1, 2, 7, 999, 25000, 1000000, 0 }) {
        for (int i = 0; i < windows.size(); ++i) {
            const QString& window = windows[down ? windows.size() - 1 - i : i];
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 hands").arg(window).arg(hands)))
                << window << hands;
        }
        down = !down;
    }
}

QSize TestHistoryInWindow::window_size(const QString& name) const
{
    if (name == "smallest")
        return m_window->minimumSize();
    if (name == "default")
        return MyAppView::compute_start_geometry(MyAppView::available_screen_area()).size();
    const QStringList parts = name.split('x');
    return QSize(parts[0].toInt(), parts[1].toInt());
}

// Trainer page, History button: the history face of the trainer page.
GTOTrainerHistoryView* TestHistoryInWindow::open_history()
{
    GtoTrainerTab* tab = m_window->gto_trainer_tab();
    if (!tab->history_view()->isVisible()) {
        GTOTrainerSettingsContainer* settings = tab->settings_view()->container();
        click(tab->settings_view(), settings->history_button(),
            settings->history_button()->boundingRect().center());
        // The page changes once the button's press has been handed on, which may take a few events.
        if (!QTest::qWaitFor([tab] { return tab->history_view()->isVisible(); }, 5000))
            return nullptr;
    }
    return tab->history_view()->isVisible() ? tab->history_view() : nullptr;
}

// Brings `hands` hands into the charts as a user does: none by the filter with nothing chosen; a
// session's by a click on its row of the Sessions face; a million as the filter frame would hand over
// forty times the largest session. True once all three charts have drawn them.
bool TestHistoryInWindow::show_hands(int hands)
{
    GTOTrainerHistoryView* history = open_history();
    if (!history)
        return false;
    GTOTrainerFilterView* filter = history->filter_view();
    GTOTrainerSwitchButton* face = filter->switch_button();
    GTOTrainerChartView* charts[]
        = { history->action_chart(), history->rankings_chart(), history->ev_loss_chart() };
    int before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = charts[i]->plot_count();

    if (hands == 0) {
        click(filter, face, face->segment_rect(0).center());
        GTOTrainerHistoryFilterContainer* panel = filter->history_filter();
        click(filter, panel->filter_button(), panel->filter_button()->boundingRect().center());
    } else if (hands <= 25000) {
        if (!filter->session_list()->isVisible() || filter->session_list()->get_cells().empty()) {
            // The page's own start-up read may still be on its way: its signal must not count for the
            // click (the pointer's move before the click runs the pending events).
            if (!QTest::qWaitFor([&] { return !filter->is_loading_sessions(); }, LOAD_WAIT_MS))
                return false;
            QSignalSpy loaded(filter, &GTOTrainerFilterView::sessions_loaded_signal);
            click(filter, face, face->segment_rect(1).center());
            if (!QTest::qWaitFor([&] { return !loaded.isEmpty(); }, LOAD_WAIT_MS)
                || filter->is_loading_sessions())
                return false;
        }
        SessionHistoryCell* row = nullptr;
        for (SessionHistoryCell* cell : filter->session_list()->get_cells())
            if (cell->content().num_hands == hands)
                row = cell;
        if (!row)
            return false;
        if (hands == 25000)
            m_largest = row->content().hands;
        if (row->is_selected()) {
            // A selected row answers no click: another row first.
            for (SessionHistoryCell* cell : filter->session_list()->get_cells())
                if (cell != row) {
                    click(filter->session_list(), cell, cell->boundingRect().center());
                    break;
                }
            for (int i = 0; i < 3; ++i)
                if (!QTest::qWaitFor([&] { return charts[i]->plot_count() > before[i]; }))
                    return false;
            for (int i = 0; i < 3; ++i)
                before[i] = charts[i]->plot_count();
        }
        click(filter->session_list(), row, row->boundingRect().center());
    } else {
        if (m_largest.empty())
            return false;
        auto kept = std::make_shared<const HandSet>(m_largest);
        HandSet million;
        million.reserve(std::size_t(hands));
        while (int(million.size()) < hands)
            for (const StoredHandView hand : *kept)
                if (int(million.size()) < hands)
                    million.add_shared(kept, hand.hand_sum, hand.hand, hand.tally);
        Q_EMIT filter->selected_hands_changed_signal(million);
    }
    for (int i = 0; i < 3; ++i)
        if (!QTest::qWaitFor([&] { return charts[i]->plot_count() > before[i]; }, LOAD_WAIT_MS))
            return false;
    settle_charts();
    m_shown = hands;
    return history->ev_loss_chart()->series().size() == std::size_t(hands) + 1;
}

void TestHistoryInWindow::settle_charts()
{
    GTOTrainerHistoryView* history = m_window->gto_trainer_tab()->history_view();
    const auto drawn = [history] {
        return history->action_chart()->plot_count() + history->rankings_chart()->plot_count()
            + history->ev_loss_chart()->plot_count();
    };
    for (int round = 0; round < 10; ++round) {
        const int before = drawn();
        QTest::qWait(20);
        if (drawn() == before)
            break;
    }
}

// Whatever the window size and the amount of hands: every text of every chart is drawn whole inside
// what shows of its chart, no two texts run into each other, every axis keeps at least two labels and
// the chart draws each of them whole, and no count is drawn over a bar.
void TestHistoryInWindow::charts_read_at_every_size()
{
    QFETCH(QString, window);
    QFETCH(int, hands);
    const QSize size = window_size(window);
    m_window->resize(size);
    QCoreApplication::processEvents();
    QCOMPARE(m_window->size(), size);
    if (hands == m_shown)
        settle_charts();
    else
        QVERIFY(show_hands(hands));
    QCOMPARE(m_window->gto_trainer_tab()->history_view()->ev_loss_chart()->series().size(),
        std::size_t(hands) + 1);

    GTOTrainerHistoryView* history = m_window->gto_trainer_tab()->history_view();
    GTOTrainerActionErrorView* action = history->action_chart();
    GTOTrainerRankingsView* rankings = history->rankings_chart();
    GTOTrainerEVLossView* ev_loss = history->ev_loss_chart();
    for (GTOTrainerChartView* chart :
        std::initializer_list<GTOTrainerChartView*> { action, rankings, ev_loss }) {
        // The chart fills its frame on the page.
        QCOMPARE(chart->size(), chart->parentWidget()->size());
        const QtCharts::QAbstractAxis* names
            = chart == action ? chart->chart()->axes(Qt::Horizontal).value(0) : nullptr;
        const QString fault = text_fault(*chart, shown_in_scene(*chart), names);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    for (const QString& fault : { action_count_fault(*action), ranking_count_fault(*rankings) })
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Counts stay in sight where there is room: every one from the default size on, more than half
    // of them from 1280x720 on.
    for (GTOTrainerChartView* chart : std::initializer_list<GTOTrainerChartView*> { action, rankings }) {
        int shown = 0;
        for (const QGraphicsSimpleTextItem* count : chart->count_label_items())
            shown += count->isVisible() ? 1 : 0;
        const int all = chart->count_label_items().size();
        if (size.width() > 1280)
            QVERIFY2(shown == all, qPrintable(chart->chart()->title() + ": a count is left out"));
        else if (size.width() == 1280)
            QVERIFY2(shown > all / 2, qPrintable(chart->chart()->title() + ": most counts are left out"));
    }
}

QTEST_MAIN(TestHistoryInWindow)
#include "tst_history_in_window.moc"
