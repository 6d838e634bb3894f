/*
 * Checks hand statistics, hand selection, session summaries and the history page that shows them,
 * partly by plain function calls and partly by clicks on real widgets. Small builders make hands,
 * entries and sessions; a test hands them to the functions in memory, passes them to the charts,
 * or writes them to disk for the page to read. Session files are read on a worker, so those tests
 * wait for the loaded signal and count signals with spies. initTestCase sets up folders, language
 * and catalogues for the whole run. The session folder is shared, so a test that writes to it
 * empties it first.
 */
#include "decision_cells.h"
#include "support/console_capture.h"
#include "support/recording_controller.h"
#include "support/scene_clicks.h"

#include "foundation/constants.h"
#include "foundation/localizable.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "trainer/model/session_files.h"
#include "trainer/view/charts/gto_trainer_action_error_view.h"
#include "trainer/view/charts/gto_trainer_ev_loss_view.h"
#include "trainer/view/charts/gto_trainer_rankings_view.h"
#include "trainer/view/history/gto_trainer_filter_view.h"
#include "trainer/view/history/gto_trainer_history_filter_container.h"
#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/history/history_helpers.h"
#include "trainer/view/history/session_history_cell.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_settings_container.h"
#include "trainer/view/settings/gto_trainer_settings_view.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/gto_trainer_tab.h"
#include "trainer/view/settings/settings_container.h"
#include "widgets/custom_button.h"

#include <QDir>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtTest>

using namespace tv;
using tv::test::click;
using tv::test::decision;

namespace {

const std::string CATALOGUES = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";

// Builds one hand in which hero position, hero cards and preflop action are fixed, so tests tell
// hands apart by label, stack, board, loss and decisions. The tally is left at its default;
// statistics() relies on that to compare a plain count with one prepared in advance.
StoredHand hand(const std::string& label, int stack, Cards board, double loss, HandInfo info = {})
{
    StoredHand stored;
    stored.hand_sum.situation = label;
    stored.hand_sum.preflop_action = "Open-2x";
    stored.hand_sum.eff_stack = stack;
    stored.hand_sum.hero_pos = Position::OOP;
    stored.hand_sum.hero_hand = { "Qs", "Qh" };
    stored.hand_sum.board = std::move(board);
    stored.hand_sum.ev_total_loss = loss;
    stored.hand.hand_info = std::move(info);
    return stored;
}

SessionEntry entry(const StoredHand& stored, const std::string& name, int hands_so_far)
{
    SessionEntry e;
    e.current_hand_infos = stored.hand;
    e.hand_history_entry = stored.hand_sum;
    e.session_settings.session_name = name;
    e.session_settings.pre_post = "POSTFLOP";
    e.session_settings.hero_pos = HeroPosition::ANY;
    e.session_settings.stop_hand_after = StopMode::HAND_END;
    e.session_stats.best_actions = hands_so_far;
    e.session_stats.session_begin = "Dec-15-2026 10:00:00";
    e.session_stats.session_duration = "0:01:00";
    e.session_stats.hand_evs.assign(std::size_t(hands_so_far), 0.5);
    e.session_stats.total_ev_loss = 0.5 * hands_so_far;
    return e;
}

// Builds a session whose keys run from 0 without gaps. Entry i carries statistics for i + 1 hands,
// so the last entry has the totals: session("First", 4) ends at key 3 with four hand_evs. With 0
// hands the history is empty.
SessionHistory session(const std::string& name, int hands)
{
    SessionHistory history;
    for (int i = 0; i < hands; ++i)
        history[i] = entry(hand("Heads-Up", 20, { "Ah", "Kd", "5c" }, 0.5), name, i + 1);
    return history;
}

// Short names for the tables below; BLUNDER is written out in full at its one use.
const GTOTrainerActionRanking BEST = GTOTrainerActionRanking::BEST;
const GTOTrainerActionRanking OK = GTOTrainerActionRanking::OK;
const GTOTrainerActionRanking MISTAKE = GTOTrainerActionRanking::MISTAKE;

// The instance is made on the first call and lives until the program ends, so the pointer given to
// the error handler stays valid through the whole run.
test::RecordingController& controller()
{
    static test::RecordingController instance;
    return instance;
}

// Shows the history face of `tab` at `size` with `hands` in its charts and draws it once they are
// plotted; false when they never are.
bool draw_history(GtoTrainerTab& tab, QSize size, const HandSet& hands)
{
    tab.resize(size);
    tab.show();
    tab.show_history_view();
    QCoreApplication::processEvents();
    GTOTrainerHistoryView& history = *tab.history_view();
    // Sums the plot counters of the action and EV loss charts; the rankings chart is not waited
    // for.
    const auto plots
        = [&history] { return history.action_chart()->plot_count() + history.ev_loss_chart()->plot_count(); };
    // Taken after the page is shown and its events have run, so plots made up to here do not count
    // as drawings of the new hands.
    const int drawn = plots();
    history.on_selected_hands_changed(hands);
    if (!QTest::qWaitFor([&] { return plots() >= drawn + 2; }))
        return false;
    // The chart layout runs after the drawing; the names are placed again when it has.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Renders the page into a pixmap that is thrown away. The painting itself is what matters:
    // callers then read positions and texts of chart items that have been through a real draw.
    tab.grab();
    return true;
}

} // namespace

// QtTest runs the private slots in the order declared here, with initTestCase before the tests and
// each _data slot before the test of the same name. One object serves the whole run, so what a
// test leaves on disk is there for the next one.
class TestHistoryPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void statistics_data();
    void statistics();
    void selection_data();
    void selection();
    void summaries_data();
    void summaries();
    void sessions_face_reads_the_files_again();
    void filter_before_any_choice_emits_nothing_chosen();
    void trainer_page_switches_faces();
    void legend_labels_drawn_whole_data();
    void legend_labels_drawn_whole();
    void chart_texts_keep_apart_data();
    void chart_texts_keep_apart();
    void unchanged_sessions_keep_their_rows();

private:
    // Holds the captured console output and is passed to init_folders_at as the place for the
    // run's own files. The directory is deleted with the test object.
    QTemporaryDir m_root;
};

// Runs once. If a check in it fails, QtTest skips the test functions, so a failure to read the
// catalogues shows up here and not as a row of odd mismatches later.
void TestHistoryPage::initTestCase()
{
    // QSignalSpy can record an argument only if its type is registered under the name the signal
    // uses, hence the names with their namespace. Without these two lines the tests could not read
    // hands or review information back from the spies.
    qRegisterMetaType<HandSet>("tv::HandSet");
    qRegisterMetaType<SessionReviewInfo>("tv::SessionReviewInfo");
    init_folders_at(TARNVALE_PROGRAM_DIR, m_root.path().toStdString(), FolderLayout::DEVELOPMENT_RUN);
    load_fonts();
    // The tests compare visible English text, such as the column title of the ranks and the filter
    // labels, so the language must be set before a page is built.
    Localizable::set_language("en");
    QVERIFY(get_selector_dict(CATALOGUES));
    init_error_handler(&controller());
}

// Each row gives a set of hands with the statistics expected from it. The word lists are in
// alphabetical order because the test collects them from a std::map: "BET=1" comes before
// "CHECK=1" although the check was played first.
void TestHistoryPage::statistics_data()
{
    QTest::addColumn<HandSet>("hands");
    QTest::addColumn<QList<int>>("grades"); // Best, Correct, Mistake, Blunder
    QTest::addColumn<QStringList>("hero"); // action word=count, only the non-zero ones
    QTest::addColumn<QStringList>("gto");
    QTest::addColumn<QList<double>>("losses");
    // How many console lines must contain "skipped" while the statistics are counted.
    QTest::addColumn<int>("skip_lines");

    QTest::newRow("empty set") << HandSet {} << QList<int> { 0, 0, 0, 0 } << QStringList {} << QStringList {}
                               << QList<double> {} << 0;

    // The hero checks, which is graded best, then bets, which is graded a mistake. That gives one
    // Best and one Mistake. The hero's words are CHECK and BET, while the other list takes the
    // best action of each decision, CHECK and RAISE. The amount after the word is dropped, so "BET
    // 2.5" counts as BET.
    HandInfo two_decisions;
    two_decisions[0] = HandInfoCell::street({ Decimal(), { "Ah", "Kd", "5c" }, "FLOP" });
    two_decisions[1] = HandInfoCell::hero(decision("CHECK", { { "CHECK", BEST }, { "BET 2.5", OK } }));
    // The villain's bet is graded best too, but must not be counted: otherwise Best would be 2 and
    // BET would appear twice for the hero.
    two_decisions[2] = HandInfoCell::villain(decision("BET 3", { { "BET 3", BEST } }));
    two_decisions[3] = HandInfoCell::hero(
        decision("BET 2.5", { { "RAISE 9", BEST }, { "CALL", OK }, { "BET 2.5", MISTAKE } }));
    QTest::newRow("check best, then a bet graded mistake where a raise was best")
        << HandSet { hand("Heads-Up", 20, { "Ah", "Kd", "5c" }, 1.25, two_decisions) }
        << QList<int> { 1, 0, 1, 0 } << QStringList { "BET=1", "CHECK=1" }
        << QStringList { "CHECK=1", "RAISE=1" } << QList<double> { 1.25 } << 0;

    // Two of these three decisions cannot be counted, one for want of a grade for the action
    // played and one for want of a best action. Each is left out with its own console line, and
    // the third still counts.
    HandInfo odd;
    odd[0] = HandInfoCell::hero(decision("FOLD", { { "CALL", BEST } })); // no grade for the used action
    odd[1] = HandInfoCell::hero(decision("CALL", { { "CALL", OK } })); // no Best action
    odd[2] = HandInfoCell::hero(decision("ALLIN", { { "ALLIN", BEST } })); // counted
    // The second hand has a situation the statistics do not know, so it is left out whole: its
    // loss of 9.0 is missing from the losses and its ALLIN from the counts. It adds one line, not
    // one per decision, so the lines come to 2 + 1 = 3.
    QTest::newRow("ungraded decisions and an unknown situation are skipped")
        << HandSet { hand("Heads-Up", 20, { "Ah", "Kd", "5c" }, 0.5, odd),
               hand("3-Handed", 20, { "Ah", "Kd", "5c" }, 9.0, odd) }
        << QList<int> { 1, 0, 0, 0 } << QStringList { "ALLIN=1" } << QStringList { "ALLIN=1" }
        << QList<double> { 0.5 } << 3;
}

// Counts the same hands twice, first directly and then through a session with prepared tallies,
// and expects equal results. Both passes are captured, since the skip messages are part of what
// must agree.
void TestHistoryPage::statistics()
{
    QFETCH(HandSet, hands);
    QFETCH(QList<int>, grades);
    QFETCH(QStringList, hero);
    QFETCH(QStringList, gto);
    QFETCH(QList<double>, losses);
    QFETCH(int, skip_lines);

    test::ConsoleCapture capture(m_root.filePath("console.txt"));
    const HandStatistics stats = get_statistics_from_hands(hands);
    const QStringList lines = capture.finish();

    QCOMPARE(int(stats.grade_counts.size()), 4);
    QCOMPARE(stats.grade_counts.at(BEST), grades[0]);
    QCOMPARE(stats.grade_counts.at(OK), grades[1]);
    QCOMPARE(stats.grade_counts.at(MISTAKE), grades[2]);
    QCOMPARE(stats.grade_counts.at(GTOTrainerActionRanking::BLUNDER), grades[3]);
    // Keeps the table rows short by dropping zero counts; the order is that of the map's keys.
    const auto non_zero = [](const std::map<std::string, int>& counts) {
        QStringList out;
        for (const auto& [word, count] : counts)
            if (count)
                out << QString::fromStdString(word) + "=" + QString::number(count);
        return out;
    };
    // The maps hold an entry for each of the six action words even when its count is zero, so the
    // size is 6 for the empty set as well.
    QCOMPARE(int(stats.hero_counts.size()), 6);
    QCOMPARE(int(stats.gto_counts.size()), 6);
    QCOMPARE(non_zero(stats.hero_counts), hero);
    QCOMPARE(non_zero(stats.gto_counts), gto);
    QCOMPARE(QList<double>(stats.ev_losses.begin(), stats.ev_losses.end()), losses);
    int skipped = 0;
    for (const QString& line : lines)
        skipped += line.contains("skipped") ? 1 : 0;
    QCOMPARE(skipped, skip_lines);

    // The same hands as a loaded session, counted on the loader's thread: the same statistics and
    // the same console lines.
    if (hands.empty())
        return;
    // The empty set has returned by now, as the checks on the first summary and its first hand
    // need at least one hand. Keys run from 0, as in session().
    SessionHistory history;
    for (std::size_t i = 0; i < hands.size(); ++i) {
        history[int(i)].hand_history_entry = hands[i].hand_sum;
        history[int(i)].current_hand_infos = hands[i].hand;
    }
    const SharedSessionHistories loaded { { "s.txt", std::make_shared<const SessionHistory>(history) } };
    // Runs before the second capture starts. The skip lines counted below must therefore be
    // printed while the statistics are gathered, even though the decisions were tallied earlier.
    prepare_hand_tallies(loaded);
    test::ConsoleCapture again(
        m_root.filePath(QStringLiteral("console-%1.txt").arg(QTest::currentDataTag())));
    // One file went in, so at(0) is its summary; at() throws if the session was not listed.
    const HandSet counted = get_session_summary_entries(loaded).at(0).hands;
    const HandStatistics fast = get_statistics_from_hands(counted);
    const QStringList fast_lines = again.finish();
    // Proves that the prepared tally travelled with the hand. Without this check the comparisons
    // below could pass by counting the decisions a second time.
    QVERIFY(counted[0].tally);
    QCOMPARE(fast.grade_counts, stats.grade_counts);
    QCOMPARE(fast.hero_counts, stats.hero_counts);
    QCOMPARE(fast.gto_counts, stats.gto_counts);
    QCOMPARE(fast.ev_losses, stats.ev_losses);
    int fast_skipped = 0;
    for (const QString& line : fast_lines)
        fast_skipped += line.contains("skipped") ? 1 : 0;
    QCOMPARE(fast_skipped, skip_lines);
}

// A situation key is made of a short situation name, the stack in two digits and the preflop
// action: "Heads-Up" with stack 8 and "Open-2x" becomes HU_08_Open-2x. A board is given as its
// three flop cards run together.
void TestHistoryPage::selection_data()
{
    QTest::addColumn<QStringList>("situations");
    QTest::addColumn<QStringList>("boards");
    QTest::addColumn<int>("selected");
    QTest::newRow("stack 8 matches 08") << QStringList { "HU_08_Open-2x" } << QStringList { "AhKd5c" } << 1;
    // The stack is compared as part of the text, so a key without the leading zero finds nothing.
    QTest::newRow("stack 8 does not match 8")
        << QStringList { "HU_8_Open-2x" } << QStringList { "AhKd5c" } << 0;
    QTest::newRow("flop matches, situation does not")
        << QStringList { "BTNvsBB_08_Open-2x" } << QStringList { "AhKd5c" } << 0;
    QTest::newRow("situation matches, flop does not")
        << QStringList { "HU_08_Open-2x" } << QStringList { "AhKd6c" } << 0;
    // The second stored hand has a fourth card, Td, yet is found by its flop 2c3c4c. With both
    // situations and both flops chosen, the two hands are selected.
    QTest::newRow("turn plays no part")
        << QStringList { "HU_08_Open-2x", "BBvsSB_20_Open-2x" } << QStringList { "AhKd5c", "2c3c4c" } << 2;
    // Empty lists mean that no hand is chosen, not that the filter is off.
    QTest::newRow("nothing chosen") << QStringList {} << QStringList {} << 0;
}

// Both sessions are present for each row, so the expected number also shows that the other hand
// was left out. A hand needs its situation and its flop in the lists; one of the two is not
// enough.
void TestHistoryPage::selection()
{
    QFETCH(QStringList, situations);
    QFETCH(QStringList, boards);
    QFETCH(int, selected);
    SessionHistories sessions;
    sessions["a.txt"][0] = entry(hand("Heads-Up", 8, { "Ah", "Kd", "5c" }, 0.1), "a", 1);
    sessions["b.txt"][0] = entry(hand("Blind vs Blind", 20, { "2c", "3c", "4c", "Td" }, 0.2), "b", 1);
    std::vector<std::string> spots;
    for (const QString& s : situations)
        spots.push_back(s.toStdString());
    std::vector<std::string> flops;
    for (const QString& b : boards)
        flops.push_back(b.toStdString());
    QCOMPARE(int(get_hands_for_selection(sessions, spots, flops).size()), selected);
}

// The last two columns differ on purpose: num_hands is the number a session reports, hands the
// number of stored hands that come with its summary.
void TestHistoryPage::summaries_data()
{
    QTest::addColumn<SessionHistory>("history");
    QTest::addColumn<QString>("name"); // empty: not listed
    QTest::addColumn<int>("num_hands");
    QTest::addColumn<int>("hands");

    QTest::newRow("named, three hands") << session("Evening", 3) << "Evening" << 3 << 3;
    QTest::newRow("no name") << session("", 2) << "UnnamedSession" << 2 << 2;
    // Starts with keys 0, 1 and 2, then loses 2 and gains 5. The size is still 3, but the key that
    // a gapless history of three would end with is missing, and such a session is not listed.
    SessionHistory gap = session("Gap", 3);
    gap.erase(2);
    gap[5] = gap[1];
    QTest::newRow("last entry missing: Keys not found") << gap << "" << 0 << 0;
    // One stored entry with four values in hand_evs: the reported number is 4, while the summary
    // has a single hand.
    SessionHistory counted = session("Counted", 1);
    counted[0].session_stats.hand_evs = { 0.1, 0.2, 0.3, 0.4 };
    QTest::newRow("hands counted from hand_evs") << counted << "Counted" << 4 << 1;
}

void TestHistoryPage::summaries()
{
    QFETCH(SessionHistory, history);
    QFETCH(QString, name);
    QFETCH(int, num_hands);
    QFETCH(int, hands);
    test::ConsoleCapture capture(m_root.filePath("console.txt"));
    const auto result = get_session_summary_entries({ { "s.txt", history } });
    const QStringList lines = capture.finish();
    // An empty name in the row stands for a session that must be left out; the console message
    // tells this apart from a silent loss.
    if (name.isEmpty()) {
        QVERIFY(result.empty());
        QVERIFY(lines.contains("Keys not found"));
        return;
    }
    QCOMPARE(int(result.size()), 1);
    QCOMPARE(QString::fromStdString(result[0].name), name);
    QCOMPARE(result[0].num_hands, num_hands);
    QCOMPARE(int(result[0].hands.size()), hands);
    QCOMPARE(QString::fromStdString(result[0].session_begin), QString("Dec-15-2026 10:00:00"));
    // The review information is built from the summary alone, so the best action count must come
    // back out of the first of the four ranking numbers.
    const SessionReviewInfo info = review_info_of(result[0]);
    QVERIFY(info.session_stats);
    QCOMPARE(info.session_stats->best_actions, result[0].rankings[0]);
    // A review shows the stored session time.
    QCOMPARE(info.session_stats->session_duration.value_or(""), result[0].session_duration);
}

// One page goes through the whole story, and each step builds on the files and rows of the one
// before: empty folder, one session, the same session grown, a second session, then clicks on a
// row.
void TestHistoryPage::sessions_face_reads_the_files_again()
{
    // Must come before the view is built, because the view starts a read of its own and would pick
    // up sessions left by another test.
    QDir(QString::fromStdString(SESSION_HISTORIES_PATH())).removeRecursively();
    QWidget page;
    page.resize(1400, 900);
    GTOTrainerHistoryView history(nullptr, nullptr, &page);
    history.resize(1400, 900);
    page.show();
    GTOTrainerFilterView* filter = history.filter_view();
    GTOTrainerSwitchButton* face = filter->switch_button();
    // The spies are attached before the first click and never cleared, so the exact counts further
    // down also prove that filling the list emits no selection.
    QSignalSpy hands(filter, &GTOTrainerFilterView::selected_hands_changed_signal);
    QSignalSpy review(filter, &GTOTrainerFilterView::open_session_signal);
    QSignalSpy loaded(filter, &GTOTrainerFilterView::sessions_loaded_signal);
    // The files are read on a worker: a click shows the list at once and fills it when the read is done.
    const auto show_sessions = [&] {
        // The page's own start-up read may still be on its way: its signal must not count for the click
        // (the pointer's move before the click runs the pending events, so it can land between the two).
        QTRY_VERIFY(!filter->is_loading_sessions());
        // Signals are compared with this count instead of with zero, because the spy also holds
        // those of earlier reads.
        const int before = loaded.count();
        click(filter, face, face->segment_rect(1).center());
        QVERIFY(filter->session_list()->isVisible());
        QTRY_VERIFY(loaded.count() > before);
        QVERIFY(!filter->is_loading_sessions());
        QVERIFY(!filter->loading_label()->isVisible());
    };

    // No sessions: an empty list under its column titles.
    show_sessions();
    QVERIFY(filter->session_list()->isVisible());
    QVERIFY(!filter->history_filter()->isVisible());
    QVERIFY(!filter->history_filter()->grid()->isVisible());
    QVERIFY(filter->column_titles().front()->isVisible());
    // The abbreviations name the four grades in the order in which the rankings are listed.
    QCOMPARE(filter->column_titles().at(4)->text(), QString("Ranks (Be, C, M, Bl)"));
    QVERIFY(filter->session_list()->get_cells().empty());

    // A new file adds a row; a session that gained hands gets its new count on the next click.
    QVERIFY(!write_session_file(session("First", 2), "First", "Dec-15-2026 10:00:00"));
    show_sessions();
    QCOMPARE(int(filter->session_list()->get_cells().size()), 1);
    // Same name and begin as before, so this replaces the file: the list still has one row, now
    // with 4 hands instead of 2.
    QVERIFY(!write_session_file(session("First", 4), "First", "Dec-15-2026 10:00:00"));
    show_sessions();
    QCOMPARE(int(filter->session_list()->get_cells().size()), 1);
    QCOMPARE(filter->session_list()->get_cells().front()->content().num_hands, 4);
    // The name inside the entries contains an HTML entity, while the file name is plain. The row
    // must later show the five characters of the entity unchanged.
    QVERIFY(!write_session_file(session("Second &amp; Co", 1), "Second", "Dec-15-2026 11:00:00"));
    show_sessions();
    QCOMPARE(int(filter->session_list()->get_cells().size()), 2);

    // The progress of a read goes below the list, clear of every row and column title, in full.
    QLabel* progress = filter->loading_label();
    // Applies the style to the label now, so that the font metrics used below are those of the
    // font it is drawn with.
    progress->ensurePolished();
    const QRect note = progress->geometry();
    QVERIFY(filter->rect().contains(note));
    QVERIFY(!note.intersects(filter->session_list()->geometry()));
    for (const QLabel* title : filter->column_titles())
        QVERIFY(!note.intersects(title->geometry()));
    QVERIFY(note.height() >= progress->fontMetrics().height());

    // A click selects a row and hands on its hands; again on the same row: nothing.
    SessionHistoryCell* row = filter->session_list()->get_cells().front();
    GTOTrainerSessionHistoryView* list = filter->session_list();
    // Turns the row's centre into viewport coordinates, as a graphics view takes its mouse events
    // there. The point stays good for the later clicks, since the list is not filled again in
    // between.
    const QPoint at = list->mapFromScene(row->mapToScene(row->boundingRect().center()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(hands.count(), 1);
    QCOMPARE(int(hands.last().at(0).value<HandSet>().size()), 4);
    QVERIFY(row->is_selected());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    // The curve has one point more than there are hands, so four hands make 5.
    QCOMPARE(hands.count(), 1);
    // The charts got the row's hands.
    QCOMPARE(history.ev_loss_chart()->series().size(), std::size_t(5));
    // The text from the file is shown as it is.
    QVERIFY(filter->session_list()->get_cells().back()->texts().front() == QString("Second &amp; Co"));

    // The row is already selected at this point; the double click must ask for a review exactly
    // once and bring along the name and the four hands.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(review.count(), 1);
    const auto info = review.last().at(0).value<SessionReviewInfo>();
    QCOMPARE(QString::fromStdString(info.name), QString("First"));
    QCOMPARE(int(info.hands.size()), 4);

    // Back to the filters.
    click(filter, face, face->segment_rect(0).center());
    QVERIFY(filter->history_filter()->isVisible());
    QVERIFY(filter->history_filter()->grid()->isVisible());
    QVERIFY(!filter->column_titles().front()->isVisible());
}

// Pressing the filter button with nothing chosen must still send an empty set, which resets the
// charts. The second half makes two choices and checks the list of situations that remains.
void TestHistoryPage::filter_before_any_choice_emits_nothing_chosen()
{
    QWidget page;
    page.resize(1400, 900);
    GTOTrainerHistoryView history(nullptr, nullptr, &page);
    history.resize(1400, 900);
    page.show();
    GTOTrainerHistoryFilterContainer* panel = history.filter_view()->history_filter();
    QSignalSpy confirmed(panel, &GTOTrainerHistoryFilterContainer::selection_confirmed_signal);
    QSignalSpy hands(history.filter_view(), &GTOTrainerFilterView::selected_hands_changed_signal);
    QVERIFY(panel->filter_button()->isVisible());
    click(history.filter_view(), panel->filter_button(), panel->filter_button()->boundingRect().center());
    // The press may be handed on a few events after the click, hence the wait. The hands are
    // checked right after it without another wait, so they must have been sent by then.
    QTRY_COMPARE(confirmed.count(), 1);
    QVERIFY(confirmed.at(0).at(0).toStringList().isEmpty());
    QVERIFY(confirmed.at(0).at(1).toStringList().isEmpty());
    QCOMPARE(hands.count(), 1);
    QVERIFY(hands.at(0).at(0).value<HandSet>().empty());
    // The charts show zeros.
    for (int count : history.rankings_chart()->counts())
        QCOMPARE(count, 0);
    // The same filter pass as the settings page: Situation HU, Actions Limp.
    const auto choose = [&](const QString& headline, const QString& label) {
        panel->box(headline)->set_default_selection(label);
        QCoreApplication::processEvents();
    };
    // The order matches the nested call below, which narrows the catalogue to HU first and then
    // narrows that result to Limp.
    choose("Situation", "HU");
    choose("Actions", "Limp");
    QCOMPARE(panel->situation_list(),
        get_situations_for_filter(get_situations_for_filter(all_catalogue_situations(), "HU"), "Limp"));
}

// Goes from settings to history and back. The hidden history face must already have the size of
// the page, and a choice made in the settings must survive the round trip.
void TestHistoryPage::trainer_page_switches_faces()
{
    GtoTrainerTab tab;
    tab.resize(1400, 900);
    tab.show();
    QCoreApplication::processEvents();
    QCOMPARE(tab.objectName(), QString("gto_trainer_page"));
    QVERIFY(tab.settings_view()->isVisible());
    QVERIFY(!tab.history_view()->isVisible());
    QCOMPARE(tab.history_view()->size(), tab.size());
    GTOTrainerSettingsContainer* settings = tab.settings_view()->container();
    settings->box("Situation")->set_default_selection("HU");
    // Remembered before the switch and compared at the end.
    const QStringList chosen = settings->box("Situation")->get_selection();

    click(
        tab.settings_view(), settings->history_button(), settings->history_button()->boundingRect().center());
    QTRY_VERIFY(tab.history_view()->isVisible());
    QVERIFY(!tab.settings_view()->isVisible());
    QVERIFY(!settings->grid()->isVisible());
    GTOTrainerFilterView* filter = tab.history_view()->filter_view();
    click(filter, filter->trainer_button(), filter->trainer_button()->boundingRect().center());
    QTRY_VERIFY(tab.settings_view()->isVisible());
    QVERIFY(!tab.history_view()->isVisible());
    QCOMPARE(settings->box("Situation")->get_selection(), chosen);

    // Emits the settings view's signal directly, without a click, to check that the page passes it
    // on once.
    QSignalSpy opened(&tab, &GtoTrainerTab::open_gto_trainer_signal);
    Q_EMIT tab.settings_view()->open_gto_trainer_signal(TrainerSettings {});
    QCOMPARE(opened.count(), 1);
}

// The legend texts as the legend's marker items draw them, and whether each lies inside the legend.
static QStringList drawn_legend_texts(QtCharts::QChart* chart, bool& inside)
{
    QtCharts::QLegend* legend = chart->legend();
    const QRectF box = legend->mapRectToScene(legend->rect());
    QStringList texts;
    inside = true;
    // Serves as the queue of the walk: children are appended while the loop runs, and its
    // condition reads the grown size again on each turn.
    QList<QGraphicsItem*> items = legend->childItems();
    // Marker items sit a few levels below the legend; the walk is bounded by the legend's items.
    for (int i = 0; i < items.size() && i < 10000; ++i) {
        QGraphicsItem* item = items.at(i);
        // Leaves out the item together with what lies below it, since its children are not added.
        if (!item->isVisible())
            continue;
        items += item->childItems();
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
            texts << text->toPlainText();
            const QRectF drawn = text->mapRectToScene(text->boundingRect());
            // Allows one scene unit on each side for rounding. `inside` stays true when no text is
            // found, so callers also compare the texts themselves.
            inside = inside && box.adjusted(-1, -1, 1, 1).contains(drawn);
        }
    }
    return texts;
}

void TestHistoryPage::legend_labels_drawn_whole_data()
{
    QTest::addColumn<QSize>("page");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("2560x1440") << QSize(2560, 1440);
}

// No legend label is cut short ("…") on the history page, whatever the screen.
void TestHistoryPage::legend_labels_drawn_whole()
{
    // A label that is cut short contains the ellipsis in its text, so comparing with the full
    // wording finds it. The lists are sorted first because the order of the marker items plays no
    // part. The single hand loses 0.5, which makes the average in the legend -0.50.
    QFETCH(QSize, page);
    GtoTrainerTab tab;
    QVERIFY(draw_history(tab, page, HandSet { hand("Heads-Up", 20, { "Ah", "Kd", "5c" }, -0.5) }));
    GTOTrainerHistoryView& history = *tab.history_view();

    bool inside = false;
    QStringList action = drawn_legend_texts(history.action_chart()->chart(), inside);
    action.sort();
    QCOMPARE(action, QStringList({ "GTO", "Hero" }));
    QVERIFY(inside);
    QStringList ev = drawn_legend_texts(history.ev_loss_chart()->chart(), inside);
    ev.sort();
    QCOMPARE(ev, QStringList({ "Avg. Hand EV Loss: -0.50", "EV Loss (BB)" }));
    QVERIFY(inside);
}

void TestHistoryPage::chart_texts_keep_apart_data()
{
    // The main window's size; its page stack gets everything right of the side bar (1/28 of the width)
    // and below the title bar (1/15 of the height).
    QTest::addColumn<QSize>("window");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1680x1050") << QSize(1680, 1050);
    QTest::newRow("1600x900") << QSize(1600, 900);
    QTest::newRow("1440x900") << QSize(1440, 900);
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1280x720") << QSize(1280, 720);
}

// On the history page in the program's chart font: no two category names of the Action Distribution
// touch, each is drawn whole inside its chart, and neither legend covers its plot area.
void TestHistoryPage::chart_texts_keep_apart()
{
    QFETCH(QSize, window);
    QVERIFY(register_chart_fonts());
    HandInfo decisions;
    decisions[0] = HandInfoCell::street({ Decimal(), { "Ah", "Kd", "5c" }, "FLOP" });
    decisions[1] = HandInfoCell::hero(decision("CHECK", { { "CHECK", BEST }, { "BET 2.5", OK } }));
    decisions[2] = HandInfoCell::hero(decision("ALLIN", { { "RAISE 9", BEST }, { "ALLIN", MISTAKE } }));
    GtoTrainerTab tab;
    // Works out the page from the window as described at the data: 1920x1080 loses int(68.57) = 68
    // in width and 72 in height, leaving 1852x1008. 1366x768 leaves 1318x717.
    QVERIFY(draw_history(tab,
        QSize(window.width() - int(window.width() / 28.0), window.height() - window.height() / 15),
        HandSet { hand("Heads-Up", 20, { "Ah", "Kd", "5c" }, -0.5, decisions) }));
    GTOTrainerHistoryView& history = *tab.history_view();

    GTOTrainerActionErrorView* action = history.action_chart();
    const QList<QRectF> names = action->category_label_rects();
    // One name for each of the six action words, also for those the hand never uses.
    QCOMPARE(names.size(), 6);
    // The visible area in scene coordinates, the same in which the name rectangles are compared.
    const QRectF shown = action->mapToScene(action->viewport()->rect()).boundingRect();
    for (int i = 0; i < names.size(); ++i) {
        QVERIFY2(shown.contains(names[i]), qPrintable(QStringLiteral("name %1 is cut off").arg(i)));
        // Starting at i + 1 compares each pair once and no name with itself.
        for (int j = i + 1; j < names.size(); ++j)
            QVERIFY2(!names[i].intersects(names[j]),
                qPrintable(QStringLiteral("names %1 and %2 touch").arg(i).arg(j)));
    }

    // The element type is spelled out because the two charts are pointers to different classes,
    // from which no common list type could be deduced.
    for (GTOTrainerChartView* chart :
        std::initializer_list<GTOTrainerChartView*> { action, history.ev_loss_chart() }) {
        QtCharts::QChart* c = chart->chart();
        QtCharts::QLegend* legend = c->legend();
        QVERIFY(legend->isVisible());
        // The legend and the plot area are each given in the coordinates of their own item, so
        // both are mapped to the scene before they are compared.
        const QRectF box = legend->mapRectToScene(legend->rect());
        const QRectF plot = c->mapRectToScene(c->plotArea());
        QVERIFY2(!box.intersects(plot), qPrintable(c->title()));
        QVERIFY2(chart->mapToScene(chart->viewport()->rect()).boundingRect().contains(box),
            qPrintable(c->title()));
    }
}

// A Sessions click that finds every file as it was keeps every row (and its selection); a changed
// file gets a new row, the others stay.
void TestHistoryPage::unchanged_sessions_keep_their_rows()
{
    QDir(QString::fromStdString(SESSION_HISTORIES_PATH())).removeRecursively();
    QVERIFY(!write_session_file(session("Kept", 2), "Kept", "Dec-15-2026 09:00:00"));
    QVERIFY(!write_session_file(session("Grown", 1), "Grown", "Dec-15-2026 10:00:00"));
    QWidget page;
    page.resize(1400, 900);
    GTOTrainerHistoryView history(nullptr, nullptr, &page);
    history.resize(1400, 900);
    page.show();
    GTOTrainerFilterView* filter = history.filter_view();
    GTOTrainerSwitchButton* face = filter->switch_button();
    QSignalSpy loaded(filter, &GTOTrainerFilterView::sessions_loaded_signal);
    const auto show_sessions = [&] {
        // As in sessions_face_reads_the_files_again: no earlier read's signal counts for this click.
        QTRY_VERIFY(!filter->is_loading_sessions());
        const int before = loaded.count();
        click(filter, face, face->segment_rect(1).center());
        QTRY_VERIFY(loaded.count() > before);
    };
    show_sessions();
    // Copies the row pointers. The checks below compare these pointers, so they prove that the
    // same row objects are kept and not merely rows with equal content.
    const auto rows = filter->session_list()->get_cells();
    QCOMPARE(int(rows.size()), 2);
    // Rows in file-name order: "Grown_..." before "Kept_...".
    QCOMPARE(QString::fromStdString(rows[1]->content().name), QString("Kept"));
    GTOTrainerSessionHistoryView* list = filter->session_list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
        list->mapFromScene(rows[1]->mapToScene(rows[1]->boundingRect().center())));
    QVERIFY(rows[1]->is_selected());

    // Nothing was written since the last read, so both rows and the selection must come through
    // the new read untouched.
    show_sessions();
    QCOMPARE(filter->session_list()->get_cells(), rows);
    QVERIFY(rows[1]->is_selected());

    // Replaces the file of the first row only. That row must be a new object with 3 hands, while
    // the selected row behind it keeps its object, its index 1 and its selection.
    QVERIFY(!write_session_file(session("Grown", 3), "Grown", "Dec-15-2026 10:00:00"));
    show_sessions();
    const auto after = filter->session_list()->get_cells();
    QCOMPARE(int(after.size()), 2);
    QVERIFY(after[0] != rows[0]);
    QCOMPARE(after[0]->content().num_hands, 3);
    QCOMPARE(after[1], rows[1]);
    QCOMPARE(after[1]->index(), 1);
    QVERIFY(after[1]->is_selected());
}

// Supplies main() with the application object that widgets need. The moc file has to be included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestHistoryPage)
#include "tst_history_page.moc"
