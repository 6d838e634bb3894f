#include "preflop_page_support.h"
#include "support/recording_controller.h"

#include "foundation/constants.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_model.h"
#include "viewer/view/matrix/bet_information_container.h"
#include "viewer/view/matrix/detail_matrix_view_container.h"
#include "viewer/view/matrix/matrix_cell.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_view.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/table/chips_bet.h"
#include "viewer/view/table/seat.h"
#include "viewer/view/table/table_container.h"

#include <QFrame>
#include <QSignalSpy>
#include <QtTest>

using namespace tv;
using namespace tv::test;

// The preflop page on its own, as a user drives it: a spot, its steps, a change of situation, a line
// without a stored solution, and the pointer over the matrix.
class TestPreflopPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void preflop_situation_change_clears_the_spot_data();
    void preflop_situation_change_clears_the_spot();
    void preflop_line_without_a_solution_data();
    void preflop_line_without_a_solution();
    void pop_up_goes_when_the_pointer_leaves_the_matrix_data();
    void pop_up_goes_when_the_pointer_leaves_the_matrix();

private:
    RecordingController m_reporter;
};

void TestPreflopPage::initTestCase()
{
    use_program_folder();
    const std::string catalogues = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
    QVERIFY(get_selector_dict(catalogues) && get_selector_dict_preflop(catalogues));
    QVERIFY(get_preflop_to_postflop_map(catalogues));
    init_error_handler(&m_reporter);
}

void TestPreflopPage::preflop_situation_change_clears_the_spot_data()
{
    QTest::addColumn<QString>("situation");
    for (const char* label : { "Heads-Up", "Blind vs Blind", "BTN vs BB", "BTN vs SB", "Full Game Tree" })
        QTest::newRow(label) << QString(label);
}

// Heads-Up at 25 bb, then another situation chosen before any stack: nothing of the old spot is drawn
// or answers a click, and no seat shows a negative stack; a stack then brings the new spot.
void TestPreflopPage::preflop_situation_change_clears_the_spot()
{
    QFETCH(QString, situation);
    PreflopPage p;
    TableNavigationView* table = p.table();
    QVERIFY(choose(section(table, "situation"), "Heads-Up"));
    QVERIFY(choose(section(table, "eff_stack_size"), "25"));
    const QStringList raises = button_titles(table).filter("RAISE");
    QVERIFY(!raises.isEmpty());
    QVERIFY(p.act(raises.front()));
    QVERIFY(!button_titles(table).isEmpty());
    QCOMPARE(table->get_previous_action_entries().size(), std::size_t(2));
    const QPoint old_button
        = table->mapFromScene(table->betting_buttons()->buttons().front()->sceneBoundingRect().center());
    const QPoint old_entry
        = table->mapFromScene(table->get_previous_action_entries().front()->sceneBoundingRect().center());

    click_item(section(table, "situation")->arrow_button());
    QVERIFY(choose(section(table, "situation"), situation));
    QCoreApplication::processEvents();

    QCOMPARE(section(table, "situation")->selection_text(), situation);
    QVERIFY(button_titles(table).isEmpty());
    QVERIFY(table->get_previous_action_entries().empty());
    QVERIFY(p.page->model()->historical_game_states().empty());
    MatrixContainer* panel = p.page->matrix_view()->panel();
    for (MatrixCell* cell : panel->grid()->cells())
        QCOMPARE(cell->mode(), MatrixCellMode::DEFAULT);
    QVERIFY(panel->bar()->labels().empty());
    QVERIFY(panel->bet_informations()->boxes().empty());
    for (const Player player : { Player::SB, Player::BB, Player::BTN }) {
        const QString text = table->table()->seat(player)->label_text();
        QVERIFY2(!text.contains('-'), qPrintable(text));
        QVERIFY(table->table()->chips(player)->big_blinds() >= 0);
    }
    // Drawn: no strategy colours left in the matrix frame.
    const QImage image = p.page->grab().toImage();
    const QRect right(p.page->matrix_frame()->geometry());
    int coloured = 0;
    for (int y = right.top(); y < right.bottom(); y += 4)
        for (int x = right.left(); x < right.right(); x += 4)
            coloured += image.pixelColor(x, y).saturation() > 80 ? 1 : 0;
    QVERIFY2(coloured < 50, qPrintable(QString::number(coloured)));

    // Where the old buttons and steps were, a click starts nothing.
    QSignalSpy presented(p.page->controller(), &PreflopPokerTableController::present_strategy_signal);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, old_button);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, old_entry);
    QCoreApplication::processEvents();
    QCOMPARE(presented.count(), 0);
    QCOMPARE(p.opened.count, 2);
    QVERIFY(p.page->model()->historical_game_states().empty());

    // The new spot comes with its stack.
    QVERIFY(choose(section(table, "eff_stack_size"), "20"));
    QTRY_VERIFY(!button_titles(table).isEmpty());
    QCOMPARE(p.page->model()->situation(), p.page->model()->historical_game_states().at(0).state.situation);
    QVERIFY(!panel->bar()->labels().empty());
}

void TestPreflopPage::preflop_line_without_a_solution_data()
{
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("named");
    // A three-way pot at the flop: the tree goes on but no solution of it is stored.
    QTest::newRow("three-way call") << QStringList { "RAISE 2", "CALL", "CALL" } << "NO SOLUTION"
                                    << "BTN RAISE 2, SB CALL, BB CALL";
    // Two folds leave the big blind alone: nothing is left to decide.
    QTest::newRow("folded to the big blind") << QStringList { "FOLD", "FOLD" } << "HAND OVER"
                                             << "BTN FOLD, SB FOLD";
}

// The last step of the line has no run file: the user is told why nothing follows, and the step on
// display keeps working.
void TestPreflopPage::preflop_line_without_a_solution()
{
    QFETCH(QStringList, line);
    QFETCH(QString, title);
    QFETCH(QString, named);
    PreflopPage p;
    TableNavigationView* table = p.table();
    QVERIFY(choose(section(table, "situation"), "Full Game Tree"));
    QVERIFY(choose(section(table, "eff_stack_size"), "25"));
    for (int i = 0; i + 1 < line.size(); ++i)
        QVERIFY2(p.act(line[i]), qPrintable(line[i] + " of " + button_titles(table).join(',')));
    const QStringList buttons = button_titles(table);
    const std::size_t steps = p.page->model()->historical_game_states().size();
    const std::string to_act = p.page->model()->game_state().get_current_active_player()->name();
    const std::size_t shown = m_reporter.messages.size();

    BettingButton* last = button_titled(table, line.back());
    QVERIFY2(last, qPrintable(button_titles(table).join(',')));
    click_item(last);
    QTRY_COMPARE(m_reporter.messages.size(), shown + 1);
    const ShownMessage& message = m_reporter.messages.back();
    QCOMPARE(QString::fromStdString(message.title), title);
    QVERIFY2(QString::fromStdString(message.message).contains(named), message.message.c_str());
    QVERIFY(message.first.is_button());

    // Nothing moved: the same seat to act with the same buttons, the same steps.
    QCOMPARE(button_titles(table), buttons);
    QCOMPARE(p.page->model()->historical_game_states().size(), steps);
    QCOMPARE(p.page->model()->game_state().get_current_active_player()->name(), to_act);
    // Another of the buttons still takes its step: a new step, or the hand-over to the postflop page.
    QString other;
    for (const QString& title_of : buttons)
        if (title_of != line.back() && (other.isEmpty() || other == "FOLD"))
            other = title_of;
    QVERIFY(!other.isEmpty());
    QSignalSpy handed_over(p.page->controller(), &PreflopPokerTableController::switch_to_postflop_signal);
    click_item(button_titled(table, other));
    QTRY_VERIFY2(p.page->model()->historical_game_states().size() == steps + 1 || handed_over.count() == 1,
        qPrintable(other));
    QCOMPARE(m_reporter.messages.size(), shown + 1);
}

void TestPreflopPage::pop_up_goes_when_the_pointer_leaves_the_matrix_data()
{
    QTest::addColumn<QString>("to");
    QTest::newRow("to the stack drop-down") << "stack";
    QTest::newRow("to the panel left of the grid") << "panel";
}

// Real pointer moves over the page: on K9o the pop-up shows it; once the pointer is off the grid it goes.
void TestPreflopPage::pop_up_goes_when_the_pointer_leaves_the_matrix()
{
    QFETCH(QString, to);
    PreflopPage p;
    TableNavigationView* table = p.table();
    QVERIFY(choose(section(table, "situation"), "Heads-Up"));
    QVERIFY(choose(section(table, "eff_stack_size"), "25"));
    MatrixDetailView* matrix = p.page->matrix_view();
    MatrixContainer* panel = matrix->panel();
    MatrixCell* cell = panel->grid()->cell("K9o");
    QVERIFY(cell);
    const auto in_page = [&](QGraphicsView* view, QPointF scene_point) {
        return view->viewport()->mapTo(p.page.get(), view->mapFromScene(scene_point));
    };
    QTest::mouseMove(p.page.get(), in_page(matrix, cell->sceneBoundingRect().center()));
    QTRY_VERIFY(panel->detail_view() && panel->detail_view()->isVisible());
    QCOMPARE(panel->detail_view()->title(), QString("K9o"));

    const QPoint target = to == "stack"
        ? in_page(table, section(table, "eff_stack_size")->sceneBoundingRect().center())
        : in_page(
            matrix, panel->mapToScene(QPointF(panel->grid()->pos().x() / 4, panel->size().height() / 2)));
    QTest::mouseMove(p.page.get(), target);
    QTRY_VERIFY(!panel->detail_view()->isVisible());
}

QTEST_MAIN(TestPreflopPage)
#include "tst_preflop_page.moc"
