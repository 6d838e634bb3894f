/*
 * Exercises the trainer's table view with simulated mouse input and checks its widgets, the models
 * behind it and the pixels it paints. Most tests have no solver: they push a hand-made decision or
 * model state into the trainer controller and look at how the view reacts. The last three play
 * real hands against a server that is started once before the first test and stopped after the
 * last one. Each test builds its own frame, view, controller and table model, so only the solver
 * set-up is shared between tests. Results that come from the server or from an animation are
 * waited for, the rest is checked at once.
 */
#include "solver/server_solver_setup.h"
#include "support/event_wait.h"
#include "support/near.h"
#include "trainer_window_support.h"
#include "widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/strategy.h"
#include "solver/solver_controller.h"
#include "solver/solver_model.h"
#include "trainer/model/grading.h"
#include "trainer/model/gto_trainer_controller.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/session_files.h"
#include "trainer/view/settings/on_off_switch.h"
#include "trainer/view/window/gto_trainer_table_view.h"
#include "viewer/model/postflop_poker_table_controller.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/button_detail_view.h"
#include "viewer/view/navigation/previous_actions_container.h"
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/seat.h"
#include "viewer/view/table/table_container.h"
#include "widgets/custom_button.h"
#include "widgets/custom_button_widget.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

// The frame and the view both get this size, so the view fills the frame in the grabbed picture.
constexpr QSize VIEW_SIZE(1200, 800);

// Share of the item's drawn area (in the frame's picture) that has the colour.
double share_of(const QImage& image, QRect area, QColor color)
{
    // An item may reach past the edge of the picture, and pixels outside the image have no valid
    // colour, so only the visible part is counted.
    area = area.intersected(image.rect());
    // An empty area has no pixels; returning 0 makes the callers' "more than half" checks fail and
    // keeps the division below from dividing by zero.
    if (area.isEmpty())
        return 0;
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            hits += near(image.pixelColor(x, y), color, 8) ? 1 : 0;
    // For example, 1500 matching pixels in an area of 60 x 40 give 1500 / 2400 = 0.625, which
    // passes a check for more than 0.5.
    return double(hits) / (area.width() * area.height());
}

// One trainer window's table side: its own table model and controller, the hand loop and the view
// inside a white frame, as the window shows it.
struct Window {
    // Members are destroyed in reverse order: the frame takes the view with it first, then the
    // trainer goes, then the table controller, then this model. The view and the controllers hold
    // pointers to what is declared above them, so keep this order.
    PostflopPokerTableModel table_model;
    std::unique_ptr<PostflopPokerTableController> table;
    QTemporaryDir folder;
    std::unique_ptr<GTOTrainerController> trainer;
    QWidget frame;
    // Owned by the frame, its parent widget; it must not be deleted here.
    GTOTrainerTableView* view = nullptr;

    Window(SolverController* solver, const TrainerSettings& settings,
        GTOTrainerModes mode = GTOTrainerModes::TRAIN)
    {
        // Without a solver there is no table controller, and the trainer shows only what a test
        // pushes into it.
        if (solver)
            table = std::make_unique<PostflopPokerTableController>(&table_model, solver);
        trainer = std::make_unique<GTOTrainerController>(7, folder.path().toStdString());
        if (table)
            trainer->set_table_controller(table.get());
        trainer->set_settings(settings);
        // What the session clock sets when the window opens; a session file needs it.
        SessionStats stats;
        stats.session_begin = format_session_begin(2026, 12, 15, 7, 0, 0);
        trainer->model()->set_session_stats(stats);
        // The selector names the object name set on the next line, so the white background applies
        // to the frame alone and is not inherited by the view and its buttons.
        frame.setStyleSheet(QStringLiteral("QWidget#frame { background: white; }"));
        frame.setObjectName(QStringLiteral("frame"));
        frame.resize(VIEW_SIZE);
        view = new GTOTrainerTableView(&frame, &table_model, trainer.get(), TableType::POSTFLOP_T, mode);
        view->resize(VIEW_SIZE);
        // Comes after the resize so that the scene is built for the final size.
        view->populate_scene();
        frame.show();
        QCoreApplication::processEvents();
    }
    QImage drawn()
    {
        // Pending layout, repaint and queued signal work must run first, or the picture could show
        // the state before the last change.
        QCoreApplication::processEvents();
        // One fixed pixel format keeps pictures taken at different times comparable with == and
        // !=.
        return frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The item's scene rectangle in the frame's picture.
    QRect area_of(const QGraphicsItem* item) const
    {
        // Goes from the scene to the view's coordinates and then, by the view's position, to the
        // frame's, because the picture is grabbed from the frame.
        return view->mapFromScene(item->sceneBoundingRect()).boundingRect().translated(view->pos());
    }
    QRect area_of(const QWidget* widget) const { return widget->geometry().translated(view->pos()); }
    void click(const QGraphicsItem* item) { click_at(item, item->boundingRect().center()); }
    // The point is in the item's own coordinates and is mapped through the scene to the viewport,
    // so it stays right after the item has moved.
    void click_at(const QGraphicsItem* item, QPointF local)
    {
        const QPoint at = view->mapFromScene(item->mapToScene(local));
        // Moving first lets the item see the pointer arrive before the press, as with a real
        // mouse.
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    // Looks for the text shown on the button, so the all-in is found as "ALL-IN" and not as
    // "ALLIN". Returns null when no button has the title; the tests use the result unchecked, so
    // the decision on display must contain it.
    BettingButton* button(const QString& title) const
    {
        for (BettingButton* b : view->betting_row()->buttons())
            if (b->text() == title)
                return b;
        return nullptr;
    }
    int history_size() const { return int(table_model.snapshot().history.size()); }
    // Waits until the hero's buttons stand in the row.
    bool wait_for_hero()
    {
        // Gives work queued by the preceding click a chance to run before the row is looked at for
        // the first time.
        QCoreApplication::processEvents();
        // Both conditions are needed, since the row also exists with no buttons before the first
        // decision. The result is false when the time runs out, so callers wrap it in QVERIFY.
        return run_events_until(
            [&] { return view->betting_row()->isVisible() && !view->betting_row()->buttons().isEmpty(); },
            TRAINER_SERVER_WAIT_MS);
    }
    Seat* hero_seat() const
    {
        const auto seats = trainer->get_ip_oop_players();
        // Needs a situation with a hero position; call it only after a decision has arrived,
        // because the optional is dereferenced unchecked.
        const auto& hero = *trainer->get_current_situation_properties().hero_pos;
        return view->table()->seat(seats.at(hero == Position::IP ? NodeType::IP_DEC : NodeType::OOP_DEC));
    }
    Seat* villain_seat() const
    {
        const auto seats = trainer->get_ip_oop_players();
        const auto& hero = *trainer->get_current_situation_properties().hero_pos;
        // The same lookup as for the hero with the two sides swapped: a hero in position gives the
        // seat that acts out of position.
        return view->table()->seat(seats.at(hero == Position::IP ? NodeType::OOP_DEC : NodeType::IP_DEC));
    }
};

// The hero out of position to check (best) or bet.
CurrentSituationProperties check_or_bet_decision()
{
    // Only position, frequencies and EVs are filled; hands and board stay unset. The frequencies
    // 0.7 and 0.3 are chosen so that CHECK grades as best and BET 2.5 as correct, which the help
    // test reads back as colours.
    CurrentSituationProperties properties;
    properties.hero_pos = Position::OOP;
    properties.hero_freq = ActionValues {};
    properties.hero_freq->append_new("CHECK", 0.7);
    properties.hero_freq->append_new("BET 2.5", 0.3);
    properties.hero_evs = ActionValues {};
    properties.hero_evs->append_new("CHECK", 1.0);
    properties.hero_evs->append_new("BET 2.5", 0.8);
    return properties;
}

QStringList texts(const std::optional<Cards>& cards)
{
    // A hand that is not set gives an empty list, so the result can be compared with a seat's
    // cards without a separate check.
    QStringList out;
    if (cards)
        for (const auto& card : *cards)
            out << QString::fromStdString(card);
    return out;
}

// What one button should look like. Buttons of the same column form a stack in which layer 0 is in
// front, and percent is the frequency times 100 with two decimals.
struct ExpectedButton {
    QString title;
    int column;
    int layer;
    bool focusable;
    double percent;
};

} // namespace

// Lets the test data table store the list in a QVariant. The macro has to stand at global scope,
// outside the unnamed namespace that holds the struct.
Q_DECLARE_METATYPE(QList<ExpectedButton>)

class TestGTOTrainerTableView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the tests through these private slots: initTestCase runs before all others,
    // cleanupTestCase after them, and a slot ending in _data fills the rows for the slot of the
    // same name.
    void initTestCase();
    void cleanupTestCase();

    void buttons_of_hero_decision_data();
    void buttons_of_hero_decision();
    void counters_data();
    void counters();
    void help_keeps_confirm_and_sends_nothing();
    void review_mode_shows_table_only();
    void hand_message_until_next_hand();
    void switches_start_and_relay();
    void layout_follows_the_view_size_data();
    void layout_follows_the_view_size();
    void stacked_bets_fold_when_pointer_leaves();

    void hand_played_against_server();
    void show_results_holds_the_action();
    void timeline_entry_restores_its_step();

private:
    SolverModel m_solver_model;
    // Started with the model above and declared after it, so it is destroyed before the model.
    ServerSolverSetup m_setup;
};

void TestGTOTrainerTableView::initTestCase()
{
    // Done before anything else so that the types are known to Qt by the time a signal spy or a
    // queued connection has to carry them.
    register_trainer_metatypes();
    std::string error;
    // A failure here ends the run before any test function starts, and the message from the server
    // set-up is printed as the reason.
    QVERIFY2(m_setup.start(m_solver_model, error), error.c_str());
    // The server's key and settings stay in the set-up's folder; icons and fonts come from the program.
    init_folders_at(TARNVALE_PROGRAM_DIR, root_dir(), FolderLayout::DEVELOPMENT_RUN);
    // Has to follow the folder set-up, because the fonts are read from the program's folder.
    load_fonts();
}

void TestGTOTrainerTableView::cleanupTestCase()
{
    m_setup.stop();
}

void TestGTOTrainerTableView::buttons_of_hero_decision_data()
{
    // The first three columns run in parallel: entry i of each belongs to the same action.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<double>>("frequencies");
    QTest::addColumn<QList<double>>("evs");
    QTest::addColumn<QList<ExpectedButton>>("expected");
    // The number of buttons in layer 0, which equals the number of columns: four actions with two
    // bet sizes in one column give 3.
    QTest::addColumn<int>("first_layer");

    // Both bet sizes share column 1 while the all-in gets a column of its own. Only BET 2.5 is
    // focusable, as the front of a stack with another size behind it.
    QTest::newRow("check, two bets, all-in")
        << QStringList { "CHECK", "BET 2.5", "BET 6.5", "ALLIN" } << QList<double> { 0.62, 0.30, 0.05, 0.03 }
        << QList<double> { 1.2, 1.5, 0.9, -0.4 }
        << QList<ExpectedButton> { { "CHECK", 0, 0, false, 62.0 }, { "BET 2.5", 1, 0, true, 30.0 },
               { "BET 6.5", 1, 1, false, 5.0 }, { "ALL-IN", 2, 0, false, 3.0 } }
        << 3;
    // The frequencies are picked to hit the rounding edge: 0.12345 is 1234.5 hundredths of a
    // percent and rounds up to 12.35, and 0.17655 becomes 17.66. RAISE 14 shows that an action
    // that is never played still gets its button.
    QTest::newRow("fold, call, three raises, half-up percentages")
        << QStringList { "FOLD", "CALL", "RAISE 6", "RAISE 9", "RAISE 14" }
        << QList<double> { 0.12345, 0.5, 0.2, 0.17655, 0.0 } << QList<double> { 0, 0.4, 0.3, 0.2, 0.1 }
        << QList<ExpectedButton> { { "FOLD", 0, 0, false, 12.35 }, { "CALL", 1, 0, false, 50.0 },
               { "RAISE 6", 2, 0, true, 20.0 }, { "RAISE 9", 2, 1, false, 17.66 },
               { "RAISE 14", 2, 2, false, 0.0 } }
        << 3;
    // With no sizes to stack, the all-in moves up to column 1 and nothing is focusable.
    QTest::newRow("check and all-in only")
        << QStringList { "CHECK", "ALLIN" } << QList<double> { 0.5, 0.5 } << QList<double> { 2.0, 2.0 }
        << QList<ExpectedButton> { { "CHECK", 0, 0, false, 50.0 }, { "ALL-IN", 1, 0, false, 50.0 } } << 2;
}

void TestGTOTrainerTableView::buttons_of_hero_decision()
{
    QFETCH(QStringList, actions);
    QFETCH(QList<double>, frequencies);
    QFETCH(QList<double>, evs);
    QFETCH(QList<ExpectedButton>, expected);
    QFETCH(int, first_layer);

    Window window(nullptr, one_spot("Table-View"));
    // The number a fresh window shows; the second check below uses it to prove that an ignored
    // decision does not draw a new one.
    QCOMPARE(window.view->randomizer_label()->text(), QStringLiteral("64"));
    QVERIFY(window.view->betting_row()->buttons().isEmpty());

    CurrentSituationProperties properties;
    properties.hero_pos = Position::OOP;
    ActionValues freq;
    ActionValues ev;
    for (int i = 0; i < actions.size(); ++i) {
        freq.append_new(actions[i].toStdString(), frequencies[i]);
        ev.append_new(actions[i].toStdString(), evs[i]);
    }
    // A decision without EVs leaves the row as it is.
    properties.hero_freq = freq;
    // An EV table that is present but empty, which is a different case from the optional being
    // unset as it is further down.
    properties.hero_evs = ActionValues {};
    window.trainer->set_current_situation_properties(properties);
    QVERIFY(window.view->betting_row()->buttons().isEmpty());
    QCOMPARE(window.view->randomizer_label()->text(), QStringLiteral("64"));

    // A new hand, then the decision with its EVs.
    properties.hero_freq.reset();
    properties.hero_evs.reset();
    window.trainer->set_current_situation_properties(properties);
    properties.hero_freq = freq;
    properties.hero_evs = ev;
    window.trainer->set_current_situation_properties(properties);
    BettingButtonContainer* row = window.view->betting_row();
    QCOMPARE(row->get_num_first_layer_buttons(), first_layer);
    QCOMPARE(row->buttons().size(), expected.size());
    // The expected values come from the grading functions themselves. A button's ev() is compared
    // with the EV difference, not with the raw EV that was passed in.
    const ActionValues diffs = get_ev_diffs_from_evs(ev);
    const ActionRankings grades = get_ranking_for_frequencies(freq);
    // Buttons stand in the order of the actions, so one index serves the row, the expected list
    // and the action names.
    for (int i = 0; i < expected.size(); ++i) {
        BettingButton* b = row->buttons()[i];
        QCOMPARE(b->text(), expected[i].title);
        QCOMPARE(b->column(), expected[i].column);
        QCOMPARE(b->layer(), expected[i].layer);
        QCOMPARE(b->is_focusable(), expected[i].focusable);
        // QVERIFY leaves the test on failure, which protects the dereference on the next line.
        QVERIFY(b->frequency());
        QCOMPARE(*b->frequency(), expected[i].percent);
        QCOMPARE(*b->ev(), *diffs.get(actions[i].toStdString()));
        QVERIFY(!b->detail_view()->isVisible());
        QVERIFY(!b->should_show_details());
        const char* grade = text_of(*grades.get(actions[i].toStdString()));
        // Picks the colour by the grade's text; any text other than the first three is taken as a
        // blunder.
        const QColor wanted = QString(grade) == "Best" ? COLOR_UI_RANKING_BEST
            : QString(grade) == "Correct"              ? COLOR_UI_RANKING_OK
            : QString(grade) == "Mistake"              ? COLOR_UI_RANKING_MISTAKE
                                                       : COLOR_UI_RANKING_BLUNDER;
        QCOMPARE(b->grade_color(), wanted);
    }
    // Stacked sizes lie behind the first size, which lies on top.
    for (BettingButton* b : row->betting_buttons())
        QVERIFY(b->zValue() <= row->betting_buttons().first()->zValue());

    // toInt returns 0 for text that is no number, and 0 is a valid draw, so the flag is needed to
    // tell the two apart.
    bool number = false;
    const int drawn_number = window.view->randomizer_label()->text().toInt(&number);
    QVERIFY(number);
    // The new number is drawn at random, so only its range can be checked, with both ends
    // included.
    QVERIFY(drawn_number >= 0 && drawn_number <= 100);

    // The first-layer buttons are drawn in their action colours.
    const QImage image = window.drawn();
    for (BettingButton* b : row->buttons()) {
        // Deeper layers lie folded behind the front button, so their own colour cannot be measured
        // in the picture.
        if (b->layer() != 0)
            continue;
        // More than half is enough, because the text on the button covers some of the fill.
        QVERIFY2(share_of(image, window.area_of(b), b->fill_color()) > 0.5, qPrintable(b->text()));
    }
    std::vector<std::string> keys;
    for (const auto& action : actions)
        keys.push_back(action.toStdString());
    // The keys hold all actions, but the result is indexed from the first betting button: for
    // CHECK and BET 2.5, entry 0 is the colour of the bet.
    const std::vector<QColor> gradient = get_betting_colors(keys);
    for (int n = 0; n < row->betting_buttons().size(); ++n)
        QCOMPARE(row->betting_buttons()[n]->fill_color(), gradient[std::size_t(n)]);
}

void TestGTOTrainerTableView::counters_data()
{
    // A flat list with four running totals per hand, so each group of four includes the hands
    // before it.
    QTest::addColumn<QList<int>>("counts"); // best, correct, mistake, blunder after each hand
    QTest::addColumn<QList<int>>("streaks");
    // The streak counts hands, not actions: the second hand adds one best and one correct action,
    // yet the streak goes from 1 to 2. The third adds a correct action and a mistake, and the
    // mistake alone resets it to 0.
    QTest::newRow("good, good, mistake, good")
        << QList<int> { 1, 0, 0, 0, 2, 1, 0, 0, 2, 2, 1, 0, 3, 2, 1, 0 } << QList<int> { 1, 2, 0, 1 };
    // The blunder total stays at 1 in the later hands, which must not reset the streak again; only
    // an increase counts, so it runs 0, 1, 2.
    QTest::newRow("blunder first") << QList<int> { 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1 }
                                   << QList<int> { 0, 1, 2 };
}

void TestGTOTrainerTableView::counters()
{
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, streaks);
    Window window(nullptr, one_spot("Table-View"));
    QCOMPARE(window.view->hands_played_label()->text(), QString::fromUtf8("0 / ∞"));
    QCOMPARE(window.view->streak_label()->text(), QStringLiteral("0"));

    // The session clock's start comes first, with every count 0.
    window.trainer->model()->set_session_stats(SessionStats {});
    QCOMPARE(window.view->streak_label()->text(), QStringLiteral("0"));
    HandSummaries hands;
    for (int hand = 0; hand < streaks.size(); ++hand) {
        SessionStats stats;
        // Hand 2, for example, reads entries 8 to 11 of the list.
        stats.best_actions = counts[4 * hand];
        stats.correct_actions = counts[4 * hand + 1];
        stats.mistake_actions = counts[4 * hand + 2];
        stats.blunder_actions = counts[4 * hand + 3];
        window.trainer->model()->set_session_stats(stats);
        // The map grows by one entry per pass and is handed over whole; the label then shows its
        // size, "1 / ∞" after the first pass.
        hands[hand] = HandSummary {};
        window.trainer->model()->set_hands_played(hands);
        QCOMPARE(window.view->streak_label()->text(), QString::number(streaks[hand]));
        QCOMPARE(
            window.view->hands_played_label()->text(), QString::number(hand + 1) + QString::fromUtf8(" / ∞"));
    }
}

void TestGTOTrainerTableView::help_keeps_confirm_and_sends_nothing()
{
    Window window(nullptr, one_spot("Table-View"));
    CurrentSituationProperties properties = check_or_bet_decision();
    window.trainer->set_current_situation_properties(properties);
    QVERIFY(!window.view->confirm_button()->isVisible());
    // The controller emits this signal when an action is sent, so the test uses it as the sign
    // that something went out.
    QSignalSpy sent(window.trainer.get(), &GTOTrainerController::show_loading_indicator_signal);

    // Three clicks switch help on, off and on again. Confirm must stay visible in the off state
    // too, and the loop ends with help on for the pictures below.
    for (bool on : { true, false, true }) {
        QTest::mouseClick(window.view->help_button(), Qt::LeftButton);
        QCOMPARE(window.view->help(), on);
        QCOMPARE(window.view->help_button()->is_selected(), on);
        QVERIFY(window.view->confirm_button()->isVisible());
        for (BettingButton* b : window.view->betting_row()->buttons()) {
            QCOMPARE(b->should_show_details(), on);
            QVERIFY(b->is_selectable());
        }
    }
    // Help on: the buttons are drawn in their grade colours.
    const QImage image = window.drawn();
    QVERIFY(share_of(image, window.area_of(window.button("CHECK")), COLOR_UI_RANKING_BEST) > 0.5);
    QVERIFY(share_of(image, window.area_of(window.button("BET 2.5")), COLOR_UI_RANKING_OK) > 0.5);

    // No action has been chosen, so Confirm has nothing to send.
    QTest::mouseClick(window.view->confirm_button(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(sent.count(), 0);

    // A new decision turns help off.
    properties.hero_freq->append_new("ALLIN", 0.0);
    properties.hero_evs->append_new("ALLIN", -2.0);
    window.trainer->set_current_situation_properties(properties);
    QVERIFY(!window.view->help());
    QVERIFY(!window.view->help_button()->is_selected());
    QVERIFY(!window.view->confirm_button()->isVisible());
}

// A hand that cannot go on says so over the table and leaves nothing to press but a new hand.
void TestGTOTrainerTableView::hand_message_until_next_hand()
{
    Window window(nullptr, one_spot("Table-View"));
    CurrentSituationProperties properties = check_or_bet_decision();
    window.trainer->set_current_situation_properties(properties);
    QVERIFY(window.view->betting_row()->isVisible());

    const QString message = QStringLiteral("The hand cannot go on from here.");
    // Raised directly on the controller, so the view can be tested without bringing a real hand to
    // a halt.
    Q_EMIT window.trainer->hand_message_signal(message);
    // The message may follow other text on the table, so only the end is compared.
    QVERIFY(window.view->table()->text().endsWith(message));
    QVERIFY(!window.view->betting_row()->isVisible());

    // This window has no table controller, so the check below is limited to the message being
    // gone.
    QTest::mouseClick(window.view->next_hand_icon(), Qt::LeftButton);
    QVERIFY(!window.view->table()->text().contains(message));
}

void TestGTOTrainerTableView::review_mode_shows_table_only()
{
    Window window(nullptr, one_spot("Table-View"), GTOTrainerModes::REVIEW);
    // In review mode these controls are not created at all, so their getters return null; code
    // that uses them has to allow for that.
    QVERIFY(!window.view->focus_button());
    QVERIFY(!window.view->timeline());
    QVERIFY(!window.view->showdown_button());
    QVERIFY(!window.view->show_results_switch());
    // Also covers button widgets that have no getter of their own.
    QVERIFY(window.view->findChildren<CustomButtonWidget*>().isEmpty());
    QVERIFY(window.view->betting_row()->buttons().isEmpty());

    GameStatePostflop state;
    state.set_situation(Situation::HU);
    state.set_board({ "Ah", "Kd", "5c", "7s" });
    state.set_pot_size(Decimal::from_string("4.0").value());
    // The state goes into the table model the view was given, and the table on screen follows from
    // there, so both ends are checked.
    window.view->present_game_state(state);
    QCOMPARE(window.table_model.game_state().board(), state.board());
    QCOMPARE(int(window.view->table()->board_cards().size()), 4);

    // Cards are given for one seat only: that seat is turned face up and the other one stays
    // hidden.
    window.view->set_cards_for_player({ { Player::BB, { "Qs", "Qh" } } });
    QCOMPARE(window.view->table()->seat(Player::BB)->hole_cards(), QStringList({ "Qs", "Qh" }));
    QVERIFY(!window.view->table()->seat(Player::BB)->hide_hole_cards());
    QVERIFY(window.view->table()->seat(Player::SB)->hide_hole_cards());

    // The row stands at the bottom, the table above it.
    const qreal H = window.view->height();
    const QRectF row = window.view->betting_row()->sceneBoundingRect();
    // With no timeline below it the row sits at the very bottom, 0.5 % of the height above the
    // edge: at 800 pixels its lower edge is at 796. The tolerance of 1.5 allows for rounding to
    // pixels.
    QVERIFY(qAbs(row.bottom() - (H - 0.005 * H)) < 1.5);
    QVERIFY(window.view->table()->sceneBoundingRect().bottom() < row.top());
}

void TestGTOTrainerTableView::switches_start_and_relay()
{
    // The pieces are built by hand instead of through Window, because the view emits its first
    // switch states inside populate_scene and the spies must be connected before that.
    PostflopPokerTableModel table_model;
    QTemporaryDir folder;
    GTOTrainerController trainer(3, folder.path().toStdString());
    QWidget frame;
    frame.resize(VIEW_SIZE);
    auto* view = new GTOTrainerTableView(&frame, &table_model, &trainer);
    view->resize(VIEW_SIZE);
    QSignalSpy results(view, &GTOTrainerTableView::show_results_stats_signal);
    QSignalSpy stats(view, &GTOTrainerTableView::show_session_stats_signal);
    QSignalSpy focus(view, &GTOTrainerTableView::focus_button_clicked);
    QSignalSpy range(view, &GTOTrainerTableView::range_view_button_clicked);
    view->populate_scene();
    frame.show();
    QCoreApplication::processEvents();

    // The window learns both states while the view is built: results off, session statistics on.
    QCOMPARE(results.count(), 1);
    // takeFirst also removes the entry, so the later checks can expect a count of 1 again after a
    // single press.
    QCOMPARE(results.takeFirst().at(0).toBool(), false);
    QCOMPARE(stats.count(), 1);
    QCOMPARE(stats.takeFirst().at(0).toBool(), true);
    OnOffSwitch* results_switch = view->show_results_switch();
    OnOffSwitch* stats_switch = view->show_session_stats_switch();
    QVERIFY(!results_switch->is_activated());
    QVERIFY(stats_switch->is_activated());
    QCOMPARE(view->show_results_label()->text(), QStringLiteral("Show Results"));
    QCOMPARE(view->show_session_stats_label()->text(), QStringLiteral("Show Session Stats"));

    // Drawn one under the other below the randomizer, the off and the on image.
    const QRectF first
        = results_switch->mapRectToScene(QRectF(0, 0, results_switch->width(), results_switch->height()));
    const QRectF second
        = stats_switch->mapRectToScene(QRectF(0, 0, stats_switch->width(), stats_switch->height()));
    // Compares a scene coordinate with a widget position, which works because the scene has the
    // size of the view and is not scrolled.
    QVERIFY(first.top() > view->randomizer_icon()->geometry().bottom());
    QVERIFY(second.top() > first.bottom());
    const QImage image = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage off_image = image.copy(view->mapFromScene(first).boundingRect());
    const QImage on_image = image.copy(view->mapFromScene(second).boundingRect());
    QVERIFY(off_image != on_image);

    // Clicks the middle of the switch, found from its own width and height.
    const auto press = [view](OnOffSwitch* item) {
        const QPoint at
            = view->mapFromScene(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    };
    press(stats_switch);
    QCOMPARE(stats.count(), 1);
    QCOMPARE(stats.takeFirst().at(0).toBool(), false);
    press(results_switch);
    QCOMPARE(results.count(), 1);
    QCOMPARE(results.takeFirst().at(0).toBool(), true);
    QVERIFY(view->show_results());
    const QImage now = frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The same area is cut out before and after the press, so a difference can only come from what
    // is drawn in it.
    QVERIFY(now.copy(view->mapFromScene(first).boundingRect()) != off_image);

    // The focus and range icons only tell the window.
    QTest::mouseClick(view->focus_button(), Qt::LeftButton);
    QTest::mouseClick(view->range_view_button(), Qt::LeftButton);
    QCOMPARE(focus.count(), 1);
    QCOMPARE(range.count(), 1);
    // The click alone does not mark the icon as selected; it only sends the signal.
    QVERIFY(!view->focus_button()->is_selected());
}

void TestGTOTrainerTableView::layout_follows_the_view_size_data()
{
    QTest::addColumn<QSize>("size");
    // The rows change the starting size in different ways: height alone, width up with height
    // down, and both down.
    QTest::newRow("taller") << QSize(1200, 900);
    QTest::newRow("wider") << QSize(1500, 700);
    QTest::newRow("smaller") << QSize(800, 600);
}

void TestGTOTrainerTableView::layout_follows_the_view_size()
{
    QFETCH(QSize, size);
    Window window(nullptr, one_spot("Table-View"));
    // Created after the window is built, so only layouts caused by the resize below are counted.
    QSignalSpy laid_out(window.view, &GTOTrainerTableView::scene_updated_signal);
    window.frame.resize(size);
    // The view is not in a Qt layout, so it does not follow the frame and has to be resized
    // itself.
    window.view->resize(size);
    QCoreApplication::processEvents();
    QVERIFY(laid_out.count() >= 1);
    GTOTrainerTableView* view = window.view;
    const qreal W = size.width();
    const qreal H = size.height();
    const qreal off = 0.005 * H;
    QCOMPARE(view->scene()->sceneRect(), QRectF(0, 0, W, H));

    const QRectF timeline = view->timeline()->sceneBoundingRect();
    const QRectF row = view->betting_row()->sceneBoundingRect();
    const QRectF table = view->table()->sceneBoundingRect();
    // The rows are stacked from the bottom up. For a height of 600 the gap is 3, so the timeline
    // ends at 597 and the betting row ends 3 above the timeline's top.
    QVERIFY(qAbs(timeline.bottom() - (H - off)) < 1.5);
    QVERIFY(qAbs(row.bottom() - (timeline.top() - off)) < 1.5);
    // The table is centred in the space above the row, less a margin of H / 50, which is 12 for a
    // height of 600.
    QVERIFY(qAbs(table.top() - ((row.top() - H / 50) - table.height()) / 2) < 1.5);
    QVERIFY(table.bottom() < row.top());

    // The icon size is cut to a whole number before the positions are derived from it. For a width
    // of 800 it is 26, which puts replay at 13, next hand at 52, focus at 761 and range at 722.
    const int b = int(W / 30);
    QCOMPARE(view->replay_button()->width(), b);
    QCOMPARE(view->replay_button()->pos(), QPoint(int(0.5 * b), int(0.5 * b)));
    QCOMPARE(view->next_hand_icon()->pos(), QPoint(int(2 * b), int(0.5 * b)));
    QCOMPARE(view->focus_button()->pos(), QPoint(int(W - 1.5 * b), int(0.5 * b)));
    QCOMPARE(view->range_view_button()->pos(), QPoint(int(W - 3 * b), int(0.5 * b)));
    QCOMPARE(view->randomizer_icon()->y(), int(0.58 * H));
    // Only the order from top to bottom is checked for these icons, not their exact places.
    QVERIFY(view->hands_played_icon()->y() > view->replay_button()->y());
    QVERIFY(view->streak_icon()->y() > view->hands_played_icon()->y());
    QCOMPARE(view->confirm_button()->y(), int(0.75 * H));

    // The end-of-hand buttons stand centred where the row is.
    view->on_end_of_hand_reached();
    const QRectF showdown = view->showdown_button()->sceneBoundingRect();
    const QRectF next = view->next_hand_button()->sceneBoundingRect();
    // Two buttons with a gap of 0.2 widths span 2.2 widths. With a width of 100 in a view of 800
    // the first starts at 290 and the second at 410, leaving 290 free on the right.
    QVERIFY(qAbs(showdown.left() - (W - 2.2 * showdown.width()) / 2) < 1.5);
    QVERIFY(qAbs(next.left() - (showdown.left() + 1.2 * showdown.width())) < 1.5);
    QVERIFY(qAbs(showdown.top() - row.top()) < 1.5);
}

void TestGTOTrainerTableView::stacked_bets_fold_when_pointer_leaves()
{
    Window window(nullptr, one_spot("Table-View"));
    CurrentSituationProperties properties;
    properties.hero_pos = Position::OOP;
    properties.hero_freq = ActionValues {};
    properties.hero_evs = ActionValues {};
    for (const auto& [action, frequency] :
        { std::pair { "CHECK", 0.5 }, { "BET 2.5", 0.2 }, { "BET 6.5", 0.2 }, { "BET 12", 0.1 } }) {
        properties.hero_freq->append_new(action, frequency);
        // The frequency doubles as the EV, because this test needs the EVs to be present but does
        // not look at them.
        properties.hero_evs->append_new(action, frequency);
    }
    window.trainer->set_current_situation_properties(properties);
    BettingButtonContainer* row = window.view->betting_row();
    const QList<BettingButton*> stack = row->betting_buttons();
    // CHECK is not part of the stack, so three of the four buttons remain.
    QCOMPARE(stack.size(), 3);

    const auto move_to = [&window](const QGraphicsItem* item, QPointF local) {
        QTest::mouseMove(window.view->viewport(), window.view->mapFromScene(item->mapToScene(local)));
        QCoreApplication::processEvents();
    };
    // Pointing at the front button opens the whole stack, not just that button.
    move_to(stack.first(), stack.first()->boundingRect().center());
    for (BettingButton* b : stack)
        QVERIFY(b->is_unfolded());
    // Inside the unfolded stack it stays open; over the check button it folds.
    QTRY_COMPARE(stack.last()->pos(), stack.last()->unfolded_point());
    // The target is worked out from the button's present position, so the wait for the end of its
    // movement above must come first, or the pointer could land outside the open stack.
    move_to(stack.last(), stack.last()->boundingRect().center());
    QVERIFY(stack.last()->is_unfolded());
    move_to(window.button("CHECK"), window.button("CHECK")->boundingRect().center());
    for (BettingButton* b : stack)
        QVERIFY(!b->is_unfolded());
    QTRY_COMPARE(stack.last()->pos(), stack.last()->folded_point());
}

void TestGTOTrainerTableView::hand_played_against_server()
{
    Window window(m_setup.solver.get(), one_spot("Table-View"));
    QSignalSpy stats_shown(window.view, &GTOTrainerTableView::show_session_stats_signal);
    QCOMPARE(window.view->randomizer_number(), QStringLiteral("64"));

    // Next Hand deals the first hand; the hero out of position acts at the root.
    QTest::mouseClick(window.view->next_hand_icon(), Qt::LeftButton);
    QVERIFY(window.wait_for_hero());
    // A copy, which keeps the first decision for comparison while the hand goes on.
    const auto properties = window.trainer->get_current_situation_properties();
    QVERIFY(properties.hero_hand && properties.hero_freq && properties.hero_evs);
    QCOMPARE(window.view->table()->text(), QStringLiteral("Heads-Up:   Open-2x  20bb"));
    QCOMPARE(window.hero_seat()->hole_cards(), texts(properties.hero_hand));
    QVERIFY(!window.hero_seat()->hide_hole_cards());
    QVERIFY(window.villain_seat()->hide_hole_cards());

    // One button per action of the hero's frequencies, in their order, graded like the frequencies.
    QList<BettingButton*> buttons = window.view->betting_row()->buttons();
    QCOMPARE(buttons.size(), int(properties.hero_freq->size()));
    const ActionRankings grades = get_ranking_for_frequencies(*properties.hero_freq);
    int k = 0;
    for (const auto& [action, frequency] : *properties.hero_freq) {
        // Button titles are the display form of the action names, so the names are converted
        // before comparing.
        QCOMPARE(buttons[k]->text().toStdString(), get_localized_string_for_betting_action(action));
        // Rounds half up to two decimals of a percent: 0.333333 gives 3333.33, plus 0.5 and cut is
        // 3333, which is 33.33.
        QCOMPARE(*buttons[k]->frequency(), int(frequency * 10000 + 0.5) / 100.0);
        QVERIFY(buttons[k]->grade_color() != COLOR_UI_GRAY_4);
        (void)grades;
        ++k;
    }
    // The timeline shows the one step so far.
    QVERIFY(window.view->timeline()->isVisible());
    QCOMPARE(int(window.view->timeline()->get_timeline_entries().size()), 1);
    QCOMPARE(window.view->timeline()->get_timeline_entries().front()->state(), CircleState::ACTIVE);

    // Show Results is off: the click sends the action and the First Action stop ends the hand.
    QVERIFY(!window.view->show_results());
    BettingButton* first = buttons.first();
    window.click(first);
    QTRY_VERIFY_WITH_TIMEOUT(window.view->showdown_button()->isVisible(), TRAINER_SERVER_WAIT_MS);
    // The start of the hand and the hero's action make two entries; an answer by the villain would
    // add more.
    QVERIFY(window.history_size() >= 2);
    QVERIFY(window.view->next_hand_button()->isVisible());
    QVERIFY(!window.view->betting_row()->isVisible());
    QVERIFY(!window.view->timeline()->isVisible());
    const auto ended = window.trainer->get_current_situation_properties();
    // The villain's hand is known to the seat as soon as the hand ends, but it stays face down
    // until Showdown is pressed.
    QVERIFY(ended.villain_hand);
    QCOMPARE(window.villain_seat()->hole_cards(), texts(ended.villain_hand));
    QVERIFY(window.villain_seat()->hide_hole_cards());

    // The end-of-hand buttons are drawn side by side where the row was.
    QImage image = window.drawn();
    const QRect showdown_area = window.area_of(window.view->showdown_button());
    const QRect next_area = window.area_of(window.view->next_hand_button());
    QVERIFY(share_of(image, showdown_area, COLOR_UI_BLUE_3) > 0.5);
    QVERIFY(share_of(image, next_area, COLOR_UI_BLUE_3) > 0.5);
    QVERIFY(showdown_area.right() < next_area.left());
    // Starts as a null rectangle, which leaves the first union equal to the first card's area.
    QRect villain_area;
    for (Card* card : window.villain_seat()->hole_card_items())
        villain_area |= window.area_of(card);
    // Taken before the click on Showdown, as the picture that the open cards must differ from.
    const QImage hidden = image.copy(villain_area);

    // Showdown turns the villain's cards up, and the drawing changes with them.
    window.click(window.view->showdown_button());
    QTRY_VERIFY(!window.villain_seat()->hide_hole_cards());
    QVERIFY(!window.villain_seat()->hole_card_items().front()->is_showing_back());
    QVERIFY(window.drawn().copy(villain_area) != hidden);

    // Next Hand records the hand and deals the next one; the seats are emptied in between.
    window.click(window.view->next_hand_button());
    QTRY_COMPARE(window.view->hands_played_label()->text(), QString::fromUtf8("1 / ∞"));
    QCOMPARE(window.view->hand_count(), 1);
    QVERIFY(window.wait_for_hero());
    QVERIFY(!window.view->showdown_button()->isVisible());
    QVERIFY(window.villain_seat()->hide_hole_cards());
    QCOMPARE(window.hero_seat()->hole_cards(),
        texts(window.trainer->get_current_situation_properties().hero_hand));
    QCOMPARE(window.trainer->model()->session_history().size(), std::size_t(1));

    // Replay deals the same spot again; the hand without a decision is not recorded.
    const auto before = window.trainer->get_current_situation_properties();
    // Replay puts a new row in place of this one. Straight after the click the old row may still
    // be visible with its buttons, so a wait on those alone could end too early; the changed
    // pointer shows that the new row is there. The old pointer is only compared, never
    // dereferenced.
    BettingButtonContainer* old_row = window.view->betting_row();
    QTest::mouseClick(window.view->replay_button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.view->betting_row() != old_row && window.view->betting_row()->isVisible()
            && !window.view->betting_row()->buttons().isEmpty(),
        TRAINER_SERVER_WAIT_MS);
    const auto replayed = window.trainer->get_current_situation_properties();
    // Board and position must be the same as before. The hero's hand is compared with the seat
    // only, so the test does not require it to repeat.
    QCOMPARE(replayed.board, before.board);
    QCOMPARE(replayed.hero_pos, before.hero_pos);
    QCOMPARE(window.hero_seat()->hole_cards(), texts(replayed.hero_hand));
    QCOMPARE(window.view->hands_played_label()->text(), QString::fromUtf8("1 / ∞"));
}

void TestGTOTrainerTableView::show_results_holds_the_action()
{
    Window window(m_setup.solver.get(), one_spot("Table-View"));
    OnOffSwitch* results = window.view->show_results_switch();
    window.click_at(results, QPointF(results->width() / 2, results->height() / 2));
    QVERIFY(results->is_activated());
    QVERIFY(window.view->show_results());
    QTest::mouseClick(window.view->next_hand_icon(), Qt::LeftButton);
    QVERIFY(window.wait_for_hero());
    const auto properties = window.trainer->get_current_situation_properties();
    const ActionRankings grades = get_ranking_for_frequencies(*properties.hero_freq);
    // Created after the deal, so that a signal from dealing the hand is not counted.
    QSignalSpy sent(window.trainer.get(), &GTOTrainerController::show_loading_indicator_signal);

    BettingButton* chosen = window.view->betting_row()->buttons().first();
    // The title is kept as text, because it is still needed after the hand has ended and the row
    // has been hidden.
    const QString title = chosen->text();
    window.click(chosen);
    QTRY_VERIFY(window.view->confirm_button()->isVisible());
    QCOMPARE(window.view->selected_action(), std::optional<QString>(title));
    // With Show Results on, the click only selects: nothing is sent and the history still holds
    // just the start.
    QCOMPARE(sent.count(), 0);
    QCOMPARE(window.history_size(), 1);

    // Every button shows its grade and takes no further click.
    const QImage image = window.drawn();
    int k = 0;
    for (const auto& [action, grade] : grades) {
        // The grades come in the order of the frequencies, as do the buttons, so a running index
        // pairs them.
        BettingButton* b = window.view->betting_row()->buttons()[k++];
        QVERIFY(b->should_show_details());
        QVERIFY(!b->is_selectable());
        if (b->layer() == 0)
            QVERIFY2(share_of(image, window.area_of(b), b->grade_color()) > 0.5, action.c_str());
    }

    QTest::mouseClick(window.view->confirm_button(), Qt::LeftButton);
    QCOMPARE(sent.count(), 1);
    // Confirm hands the chosen action over and clears the selection.
    QVERIFY(!window.view->selected_action());
    QTRY_VERIFY_WITH_TIMEOUT(window.view->showdown_button()->isVisible(), TRAINER_SERVER_WAIT_MS);
    // Entry 0 of the history is the start, so entry 1 is the hero's action. The table labels the
    // all-in "ALLIN" while the button says "ALL-IN", so that one title is turned back; the others
    // are equal in both places.
    QCOMPARE(QString::fromStdString(window.table_model.snapshot().history.at(1).label),
        title == QStringLiteral("ALL-IN") ? QStringLiteral("ALLIN") : title);
}

void TestGTOTrainerTableView::timeline_entry_restores_its_step()
{
    Window window(m_setup.solver.get(), one_spot("Table-View"));
    QTest::mouseClick(window.view->next_hand_icon(), Qt::LeftButton);
    QVERIFY(window.wait_for_hero());
    // Connected after the deal, so the single change expected below is the one made by the
    // timeline click. The table controller exists because the window was given a solver.
    QSignalSpy changed(window.table.get(), &PostflopPokerTableController::table_information_changed_signal);
    // A copy of the list of pointers; equality at the end means the very same button objects, not
    // just buttons with equal text.
    const auto buttons_before = window.view->betting_row()->buttons();

    // The entry of the step on display goes back to that step through the table controller.
    TimelineEntry* start = window.view->timeline()->get_timeline_entries().front();
    QCOMPARE(start->text(), QStringLiteral("Start"));
    window.click(start);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toBool(), false);
    QCOMPARE(window.table_model.active_game_state_index(), std::optional<int>(0));
    // The same decision again: the row is not rebuilt.
    QCoreApplication::processEvents();
    QCOMPARE(window.view->betting_row()->buttons(), buttons_before);
}

// Creates the application object that widgets need and runs the slots. The moc output has to be
// included below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(TestGTOTrainerTableView)
#include "tst_gto_trainer_table_view.moc"
