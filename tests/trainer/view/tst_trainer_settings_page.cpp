/*
 * Drives the trainer's settings page with simulated mouse, key, wheel, clipboard and input-method
 * events and checks what the page then shows, stores and hands on. A Page puts the settings view
 * on a shown widget, and its helpers turn positions on scene items into clicks on the viewport;
 * the expected lists come from a small sample or from the loaded catalogues. The catalogues, the
 * English labels and the error handler are set up once before the cases. The error handler reports
 * to one recording controller shared by all cases, which each new Page empties. The upper stack
 * bound is tested on two panels, the settings page and the history filter, with the same steps.
 */
#include "support/recording_controller.h"
#include "widgets/widget_test_support.h"

#include "foundation/localizable.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "trainer/model/session_files.h"
#include "trainer/view/history/gto_trainer_filter_view.h"
#include "trainer/view/history/gto_trainer_history_filter_container.h"
#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/settings/board_cell.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_settings_container.h"
#include "trainer/view/settings/gto_trainer_settings_view.h"
#include "trainer/view/settings/gto_trainer_spin_label.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/on_off_switch.h"
#include "trainer/view/settings/settings_container.h"
#include "widgets/custom_button.h"
#include "widgets/line_edit.h"
#include "widgets/text_edit.h"

#include <QClipboard>
#include <QGraphicsTextItem>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace tv;

namespace {

const std::string CATALOGUES = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
// The parent widget and the view on it take the same size, for the settings page and for the
// history page alike.
constexpr QSize PAGE_SIZE(1400, 900);

// Both ends are included and each number is padded to two digits, as in the spin entries:
// stacks(1, 3) gives 01, 02, 03. When from is above to the list is empty.
QStringList stacks(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i).rightJustified(2, '0');
    return list;
}

// Turns the handed-on std::string values into a QStringList, so that QCOMPARE can set them against
// the filter functions' results.
QStringList strings(const std::vector<std::string>& values)
{
    QStringList list;
    for (const std::string& value : values)
        list << QString::fromStdString(value);
    return list;
}

// Built on the first call and kept until the program ends, so the pointer given to the error
// handler in initTestCase stays valid through every case.
test::RecordingController& controller()
{
    static test::RecordingController instance;
    return instance;
}

// The settings page on a shown trainer page, its flop grid fully built; or with the grid kept hidden.
struct Page {
    // Parent of the view. Page itself deletes neither the view nor the panel, so pointers taken
    // from them must not be used once the Page is gone.
    QWidget trainer_page;
    GTOTrainerSettingsView* view;
    GTOTrainerSettingsContainer* panel;

    // The scene is populated before its container is fetched, and the grid is hidden before the
    // page is shown, so that with grid_shown false no cell has been made when a case begins.
    explicit Page(bool grid_shown = true)
    {
        trainer_page.resize(PAGE_SIZE);
        view = new GTOTrainerSettingsView(&trainer_page);
        view->resize(PAGE_SIZE);
        view->populate_scene();
        panel = view->container();
        if (!grid_shown)
            panel->grid()->hide();
        trainer_page.show();
        // Builds the cells here in one go instead of waiting for the event loop to do it. With the
        // grid hidden the condition fails at once and the loop is skipped.
        while (grid_shown && !panel->grid()->is_ready())
            panel->grid()->build_next_cells();
        QCoreApplication::processEvents();
        // Comes last, so that a message recorded by an earlier case or while this page was being
        // built is not counted in the case.
        controller().messages.clear();
    }
    // The point is in the item's own coordinates and goes through the scene to the viewport, where
    // a real press would arrive. A button's own signal can still be pending on return, as it
    // follows the button's pulse; cases wait for it with QTRY_COMPARE.
    void click(const QGraphicsItem* item, QPointF local)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(item->mapToScene(local)));
        QCoreApplication::processEvents();
    }
    void click_centre(const QGraphicsItem* item) { click(item, item->boundingRect().center()); }
    // Each click toggles a switch, so choosing a label that is already on turns it off, and the
    // cases use this to undo a choice. The box is looked up on every call, because a choice in one
    // box can change what another one offers. A missing box or label fails the case.
    void choose(const QString& headline, const QStringList& labels)
    {
        SettingsContainer* box = panel->box(headline);
        QVERIFY2(box, qPrintable(headline));
        for (const QString& label : labels) {
            OnOffSwitch* toggle = box->switch_for(label);
            QVERIFY2(toggle, qPrintable(headline + ": " + label));
            click_centre(toggle);
        }
    }
    // Segments count from 0. On the hero switch 2 is OOP, on the stop switch 0 is First Action.
    void click_segment(GTOTrainerSwitchButton* segmented, int index)
    {
        click(segmented, segmented->segment_rect(index).center());
    }
    // The grid is a view of its own inside the page, so the cell is mapped through the grid's
    // viewport and not the page's. The click lands 2 units from the cell's left edge at half its
    // height. The cell has to exist, so the grid must have been built.
    void click_flop(const QString& flop)
    {
        BoardCell* cell = panel->grid()->cell(flop);
        QTest::mouseClick(panel->grid()->viewport(), Qt::LeftButton, {},
            panel->grid()->mapFromScene(cell->mapToScene(QPointF(2, cell->size().height() / 2))));
        QCoreApplication::processEvents();
    }
    // The keys go to the viewport, which passes them to the scene's focus item; the editor
    // therefore needs the focus first. Text already in the field is not removed here.
    void type_into(TextEdit* field, const QString& text)
    {
        click_centre(field);
        field->editor()->setFocus();
        QTest::keyClicks(view->viewport(), text);
    }
    // Pending repaints are handled first, and the fixed pixel format lets two pictures of an item
    // be compared directly.
    QImage drawn(const QGraphicsItem* item)
    {
        QCoreApplication::processEvents();
        const QRect area = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
        return view->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The texts come in the order of the box's entries, which cases rely on when they expect "All"
    // in front.
    QStringList labels(const QString& headline) const
    {
        QStringList list;
        for (const SettingsContainer::Entry& entry : panel->box(headline)->entries())
            list << entry.label->toPlainText();
        return list;
    }
    // Every chosen box but the flop filters: HU, all stacks, all actions.
    void choose_flops_all()
    {
        // Meant for a page where none of the four is chosen yet, since a second call would switch
        // them off again. Ranks comes before Cards because a click in Ranks can refill the Cards
        // box and drop its choice. Together the four leave all 1755 flops.
        choose("Suits", { "All" });
        choose("Ranks", { "All" });
        choose("Cards", { "All" });
        choose("Connectedness", { "All" });
    }
};

// The entries are picked to tell the filter rules apart: "2x" is also part of "12x" but not of
// "2.5x", two stacks occur twice, and a 05 stack stands after the 20 one, so ordering by stack is
// visible.
const QStringList SAMPLE
    = { "HU_10_Open-2x", "HU_20_Open-2.5x", "BBvsSB_10_Iso-12x", "BTNvsBB_05_Limp", "HU_05_3bet-2x" };

// Drives the "Eff. BB (to)" box of a panel as a user does: mouse presses and keys on the view.
// Steps: "clear" (press on the field, caret to the end, both digits deleted), "+", "-", "away"
// (a press beside the field ends editing), "Return", "Backspace", "wheel", "select" (a double
// press on the shown digits), "paste:<text>", or digits and letters typed one by one.
void drive_upper_bound(QGraphicsView* view, GTOTrainerSettingsContainer* panel, const QStringList& steps)
{
    GTOTrainerSpinLabel* spin = panel->upper_bound();
    TextEdit* field = spin->text_field();
    // From a point on an item to the viewport point where the mouse event is sent.
    const auto at = [view](const QGraphicsItem* item, QPointF local) {
        return view->mapFromScene(item->mapToScene(local));
    };
    const qreal w = spin->size().width();
    const qreal h = spin->size().height();
    for (const QString& step : steps) {
        if (step == "clear") {
            QTest::mouseClick(
                view->viewport(), Qt::LeftButton, {}, at(field, field->boundingRect().center()));
            // Wherever the press put the caret, two steps to the right bring it behind both
            // digits, and the two Backspaces then leave the field empty.
            for (const Qt::Key key : { Qt::Key_Right, Qt::Key_Right, Qt::Key_Backspace, Qt::Key_Backspace })
                QTest::keyClick(view->viewport(), key);
        } else if (step == "+" || step == "-") {
            // Plus is pressed at nine tenths of the width and minus at one tenth, both 3 units
            // above the control's lower edge.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                at(spin, QPointF(step == "+" ? 0.9 * w : 0.1 * w, h - 3)));
        } else if (step == "away") {
            // The headline: on the control, but neither a button nor the field.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(spin, QPointF(w / 2, 2)));
        } else if (step == "Return") {
            QTest::keyClick(view->viewport(), Qt::Key_Return);
        } else if (step == "Backspace") {
            QTest::keyClick(view->viewport(), Qt::Key_Backspace);
        } else if (step == "wheel") {
            const QPoint pos = at(field, field->boundingRect().center());
            // An angle delta of 120 is one notch of an ordinary wheel. The event is sent over the
            // field, where a spin control could be expected to react.
            QWheelEvent wheel(pos, view->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->viewport(), &wheel);
        } else if (step == "select") {
            // A drag over the shown digits, from before the first to after the last.
            LineEdit* editor = field->editor();
            const QRectF text = editor->boundingRect();
            // Both ends lie one unit inside the text, so the press and the release still hit the
            // editor.
            const QPoint from = at(editor, QPointF(text.left() + 1, text.center().y()));
            const QPoint to = at(editor, QPointF(text.right() - 1, text.center().y()));
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
            // The event says that the left button is held, which makes the move a drag that
            // selects text and not a mere hover.
            QMouseEvent move(QEvent::MouseMove, to, view->viewport()->mapToGlobal(to), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view->viewport(), &move);
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
            QVERIFY(editor->textCursor().hasSelection());
        } else if (step.startsWith("paste:")) {
            // Drops the six characters of "paste:", so "paste:33" puts 33 on the clipboard.
            QGuiApplication::clipboard()->setText(step.mid(6));
            QTest::keyClick(view->viewport(), Qt::Key_V, Qt::ControlModifier);
        } else {
            // Whatever matches no step name is typed as it stands, so a misspelt step would be
            // entered into the field as letters.
            QTest::keyClicks(view->viewport(), step);
        }
        // Lets focus changes and selection updates from one step finish before the next begins.
        QCoreApplication::processEvents();
    }
}

} // namespace

// Qt Test runs the cases in the order they are declared, with initTestCase before and
// cleanupTestCase after them wherever they stand. A case with a _data partner runs once for each
// row.
class TestTrainerSettingsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void filter_data();
    void filter();
    void situation_limits_stacks();
    void raised_fills_specifics();
    void start_hands_on_settings();
    void boards_counted_before_grid_shown();
    void session_name_rule_data();
    void session_name_rule();
    void refused_name_stops_start();
    void cleanupTestCase() { m_name_page.reset(); }
    void paired_rebuilds_cards();
    void empty_flop_choice_keeps_start_disabled_data();
    void empty_flop_choice_keeps_start_disabled();
    void threshold_input_data();
    void threshold_input();
    void upper_bound_input_data();
    void upper_bound_input();
    void deselected_flops_give_settings_error();
    void preflop_shows_development_message();

private:
    // Made by the first row of session_name_rule and reused by the later rows. It stays open
    // during the cases that follow, until cleanupTestCase drops it.
    std::unique_ptr<Page> m_name_page;
};

// The language is fixed because the cases find boxes and switches by their English labels. The
// catalogues must be loaded before the first Page, and if that fails Qt Test runs none of the
// cases.
void TestTrainerSettingsPage::initTestCase()
{
    test::use_program_folder();
    Localizable::set_language("en");
    QVERIFY(get_selector_dict(CATALOGUES));
    init_error_handler(&controller());
}

// An empty second value stands for a call without a range. The expected lists also fix the order
// of the result, not just its content.
void TestTrainerSettingsPage::filter_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("All: the list itself") << QStringList { "All" } << QString() << SAMPLE;
    QTest::newRow("situation key") << QStringList { "HU" } << QString()
                                   << QStringList { "HU_10_Open-2x", "HU_20_Open-2.5x", "HU_05_3bet-2x" };
    QTest::newRow("stack") << QStringList { "05" } << QString()
                           << QStringList { "BTNvsBB_05_Limp", "HU_05_3bet-2x" };
    QTest::newRow("action word") << QStringList { "Open" } << QString()
                                 << QStringList { "HU_10_Open-2x", "HU_20_Open-2.5x" };
    // The bounds 20 and 05 are taken as 05 to 20. The result is sorted by stack, and entries with
    // the same stack keep their order from the sample: BTNvsBB_05 before HU_05, HU_10 before
    // BBvsSB_10.
    QTest::newRow("range, bounds reversed, ordered by stack")
        << QStringList { "20" } << "05"
        << QStringList { "BTNvsBB_05_Limp", "HU_05_3bet-2x", "HU_10_Open-2x", "BBvsSB_10_Iso-12x",
               "HU_20_Open-2.5x" };
    // No sample entry has the stack 40, and the result is then empty instead of running up to the
    // highest stack there is.
    QTest::newRow("range with a bound outside the list") << QStringList { "05" } << "40" << QStringList {};
    QTest::newRow("size by containment")
        << QStringList { "2x" } << QString()
        << QStringList { "HU_10_Open-2x", "BBvsSB_10_Iso-12x", "HU_05_3bet-2x" };
    // The passes for "2" and "2.5" are joined without removing duplicates: the first finds four
    // entries, HU_20_Open-2.5x among them, and the second adds that one again at the end.
    QTest::newRow("sizes: once per matching text")
        << QStringList { "2", "2.5" } << QString()
        << QStringList { "HU_10_Open-2x", "HU_20_Open-2.5x", "BBvsSB_10_Iso-12x", "HU_05_3bet-2x",
               "HU_20_Open-2.5x" };
}

void TestTrainerSettingsPage::filter()
{
    QFETCH(QStringList, filter);
    QFETCH(QString, second);
    QFETCH(QStringList, expected);
    // Chooses the overload by the row's shape: several filters go in as a list, a null second as a
    // single filter, anything else as the two bounds of a range.
    const QStringList result = filter.size() > 1 ? get_situations_for_filter(SAMPLE, filter)
        : second.isNull()                        ? get_situations_for_filter(SAMPLE, filter.front())
                                                 : get_situations_for_filter(SAMPLE, filter.front(), second);
    QCOMPARE(result, expected);
}

void TestTrainerSettingsPage::situation_limits_stacks()
{
    Page page;
    GTOTrainerSpinLabel* from = page.panel->lower_bound();
    GTOTrainerSpinLabel* to = page.panel->upper_bound();
    page.choose("Situation", { "BBvsSB" });
    QCOMPARE(from->spin_entries(), stacks(1, 25));
    QCOMPARE(to->spin_entries(), stacks(1, 25));
    QCOMPARE(to->selected_entry(), QString("25"));
    // BBvsSB stays on, so both situations are now chosen and the list reaches the higher of their
    // limits, 36 instead of 25. The upper bound moves along to the new last entry.
    page.choose("Situation", { "HU" });
    QCOMPARE(to->spin_entries(), stacks(1, 36));
    QCOMPARE(to->selected_entry(), QString("36"));

    // An upper bound of 12 below a new lower bound of 20 moves up to 20, whatever the situation.
    page.choose("Situation", { "HU", "BBvsSB" });
    // The two clicks before this one switched HU and BBvsSB off again, which leaves BTNvsBB as the
    // only situation.
    page.choose("Situation", { "BTNvsBB" });
    to->on_input("12");
    from->on_input("20");
    QCOMPARE(to->spin_entries(), stacks(20, 36));
    QCOMPARE(to->selected_entry(), QString("20"));
}

// Choosing Raised must offer the sizes of the catalogue's Open situations, all switched on. The
// expected sizes are worked out from the catalogue, so the case still holds when the catalogue
// gains or loses a size.
void TestTrainerSettingsPage::raised_fills_specifics()
{
    Page page;
    page.choose("Situation", { "All" });
    // Opens the stack range from 01 to 36, the same bounds the expected list is filtered with
    // below.
    page.panel->upper_bound()->on_input("36");
    page.choose("Actions", { "Raised" });

    const QStringList opens = get_situations_for_filter(all_catalogue_situations(), "Open");
    QStringList sizes;
    // Takes everything after the first hyphen: "HU_20_Open-2.5x" gives "2.5x".
    for (const QString& text : opens)
        sizes << text.section('-', 1);
    sizes.removeDuplicates();
    // Sorted as text and not by value, as the box lists them: "12x" would come before "2x".
    std::sort(sizes.begin(), sizes.end());
    // With a single size, narrowing the choice to one below would prove nothing.
    QVERIFY(sizes.size() > 1);
    QCOMPARE(page.labels("Specifics"), QStringList { "All" } + sizes);
    QCOMPARE(page.panel->box("Specifics")->get_selection(), QStringList { "All" } + sizes);
    QCOMPARE(page.panel->situation_list(), get_situations_for_filter(opens, "01", QString("36")));

    // One size switched off: the nested pass lists that size's situations by containment.
    page.choose("Specifics", { "All", sizes.front() });
    // The click on "All" cleared the whole choice and the next one switched the first size on. The
    // size goes in as a list here to get the list overload, applied to the result of the range
    // filter.
    QCOMPARE(page.panel->situation_list(),
        get_situations_for_filter(
            get_situations_for_filter(opens, "01", QString("36")), QStringList { sizes.front() }));
}

void TestTrainerSettingsPage::boards_counted_before_grid_shown()
{
    Page page(false);
    page.choose("Situation", { "HU" });
    page.choose("Actions", { "Limp" });
    page.choose_flops_all();
    // Count and Start follow the filters while the grid has made no cell yet.
    QCOMPARE(page.panel->grid()->cell_count(), 0);
    // 1755 is the number of flops when suits that play the same way are counted once: 286 sets of
    // three ranks times 5 suit patterns, 13 times 12 pairs with a side card times 2, and 13
    // triples, so 1430 + 312 + 13.
    QCOMPARE(page.panel->boards_headline()->toPlainText(), QString("Selected Boards (1755)"));
    QCOMPARE(page.panel->flop_list().size(), 1755);
    QVERIFY(page.panel->start_button()->is_enabled());
    // "All" was on, so this click empties the Suits choice; without suits no flop is left and
    // Start goes off. The same click further down brings everything back.
    page.choose("Suits", { "All" });
    QCOMPARE(page.panel->boards_headline()->toPlainText(), QString("Selected Boards (0)"));
    QVERIFY(!page.panel->start_button()->is_enabled());
    page.choose("Suits", { "All" });

    // Shown, the grid holds every flop it counted.
    page.panel->grid()->show();
    // The cells are made by the event loop this time, not by the test, hence the long limit.
    QTRY_VERIFY_WITH_TIMEOUT(page.panel->grid()->is_ready(), 60000);
    QCOMPARE(page.panel->grid()->cell_count(), 1755);
    QCoreApplication::processEvents();
    int visible = 0;
    // Asks for the cell of every chosen flop, so a right count with wrong or hidden cells would
    // still fail.
    for (const QString& flop : page.panel->flop_list())
        visible += page.panel->grid()->cell(flop)->isVisible() ? 1 : 0;
    QCOMPARE(visible, 1755);
    QCOMPARE(page.panel->boards_headline()->toPlainText(), QString("Selected Boards (1755)"));
}

void TestTrainerSettingsPage::start_hands_on_settings()
{
    Page page;
    QSignalSpy opened(page.view, &GTOTrainerSettingsView::open_gto_trainer_signal);
    QSignalSpy history(page.view, &GTOTrainerSettingsView::gto_trainer_history_signal);
    CustomButton* start = page.panel->start_button();
    // Taken before any choice, to prove later that an enabled Start also looks different.
    const QImage disabled = page.drawn(start);

    page.choose("Situation", { "HU" });
    page.choose("Actions", { "Limp" });
    // A situation and an action alone are not enough: without flops Start stays disabled.
    QVERIFY(!start->is_enabled());
    page.choose_flops_all();
    QVERIFY(start->is_enabled());
    QCOMPARE(page.panel->boards_headline()->toPlainText(), QString("Selected Boards (1755)"));
    QVERIFY(page.drawn(start) != disabled);

    page.click_segment(page.panel->hero_switch(), 2);
    page.click_segment(page.panel->stop_switch(), 0);
    page.click_centre(start);
    QTRY_COMPARE(opened.count(), 1); // the click comes at the end of the button's pulse
    const auto settings = opened.at(0).at(0).value<TrainerSettings>();
    // Nothing was typed into the name field, so the default name is handed on. The threshold of 10
    // below is likewise the untouched default.
    QCOMPARE(QString::fromStdString(settings.session_name), QString("Session-Default"));
    QCOMPARE(QString::fromStdString(settings.pre_post), QString("POSTFLOP"));
    QCOMPARE(QString::fromLatin1(text_of(settings.hero_pos)), QString("OOP"));
    QCOMPARE(QString::fromLatin1(text_of(settings.stop_hand_after)), QString("First Action"));
    QCOMPARE(settings.mixing_threshold, 10);
    QCOMPARE(strings(settings.situation),
        get_situations_for_filter(get_situations_for_filter(all_catalogue_situations(), "HU"), "Limp"));
    QCOMPARE(settings.board.size(), all_boards().size());
    QVERIFY(controller().messages.empty());

    // The page keeps its choices: a named second start hands on the same drill.
    page.type_into(page.panel->session_field(), "Evening/1");
    page.click_centre(start);
    QTRY_COMPARE(opened.count(), 2);
    const auto second = opened.at(1).at(0).value<TrainerSettings>();
    QCOMPARE(QString::fromStdString(second.session_name), QString("Evening1"));
    QCOMPARE(second.situation, settings.situation);

    page.click_centre(page.panel->history_button());
    QTRY_COMPARE(history.count(), 1);
}

// Three values describe the outcome: how the text gets in, what the field then holds, and what
// Start hands on. The last two differ where blanks stand at the ends, which the field keeps and
// the settings drop, and where the field is left blank, which gives the default name.
void TestTrainerSettingsPage::session_name_rule_data()
{
    const QString e_acute = QString::fromUtf8("\xc3\xa9"); // 2 bytes
    const QString euro = QString::fromUtf8("\xe2\x82\xac"); // 3 bytes
    // The limit counts UTF-8 bytes and not characters: 100 letters of 2 bytes make exactly 200,
    // and 66 euro signs of 3 bytes make 198.
    const QString bytes_200 = QString(100, e_acute.at(0));
    const QString euro_198 = QString(66, euro.at(0));
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("handed_on");
    QTest::newRow("typed blanks inside") << "typed" << QStringList { "Friday evening" } << "Friday evening"
                                         << "Friday evening";
    QTest::newRow("typed blanks at the ends") << "typed" << QStringList { " Friday " } << " Friday "
                                              << "Friday";
    QTest::newRow("typed blanks only") << "typed" << QStringList { "   " } << "   "
                                       << "Session-Default";
    // Typed characters are judged one by one, so the forbidden ones vanish and the twelve letters
    // stay.
    QTest::newRow("typed forbidden characters")
        << "typed" << QStringList { "a/b\\c,d:e.f<g>h\"i|j?k*l" } << "abcdefghijkl"
        << "abcdefghijkl";
    QTest::newRow("ctrl full stop") << "ctrl-period" << QStringList { "" } << ""
                                    << "Session-Default";
    // A paste is taken whole or not at all: one colon leaves the field empty, where typing would
    // have dropped just the colon.
    QTest::newRow("pasted with a colon") << "pasted" << QStringList { "Friday:evening" } << ""
                                         << "Session-Default";
    QTest::newRow("pasted with blanks") << "pasted" << QStringList { "Friday evening" } << "Friday evening"
                                        << "Friday evening";
    QTest::newRow("pasted tab") << "pasted" << QStringList { "a\tb" } << ""
                                << "Session-Default";
    QTest::newRow("pasted 200 bytes") << "pasted" << QStringList { bytes_200 } << bytes_200 << bytes_200;
    QTest::newRow("pasted 201 bytes") << "pasted" << QStringList { bytes_200 + "a" } << ""
                                      << "Session-Default";
    // The field is already full after the paste, so the typed letter is refused and the 200 bytes
    // stay.
    QTest::newRow("typed past 200 bytes")
        << "pasted+typed" << QStringList { bytes_200, "x" } << bytes_200 << bytes_200;
    QTest::newRow("composed accents") << "composed" << QStringList { e_acute + "t" + e_acute }
                                      << e_acute + "t" + e_acute << e_acute + "t" + e_acute;
    // Text from an input method is filtered character by character like typed text, not refused as
    // a whole like a paste.
    QTest::newRow("composed full stop") << "composed" << QStringList { "a.b" } << "ab"
                                        << "ab";
    QTest::newRow("composed 200 bytes")
        << "composed" << QStringList { euro_198 + e_acute } << euro_198 + e_acute << euro_198 + e_acute;
    // 198 + 2 bytes fill the limit, and the further 3 bytes of the last euro sign no longer fit.
    // That sign alone is dropped; the rest is kept.
    QTest::newRow("composed 201 bytes") << "composed" << QStringList { euro_198 + e_acute + euro }
                                        << euro_198 + e_acute << euro_198 + e_acute;
}

void TestTrainerSettingsPage::session_name_rule()
{
    QFETCH(QString, how);
    QFETCH(QStringList, inputs);
    QFETCH(QString, field);
    QFETCH(QString, handed_on);
    // One page for every row: building its flop grid is the slow part.
    if (!m_name_page)
        m_name_page = std::make_unique<Page>();
    Page& page = *m_name_page;
    TextEdit* name = page.panel->session_field();
    // The page is shared by the rows, so both the shown text and the name the panel has stored are
    // emptied before the next input.
    name->editor()->set_text(QString());
    page.panel->on_session_name_edited(QString());
    page.click_centre(name);
    name->editor()->setFocus();
    if (how == "typed") {
        QTest::keyClicks(page.view->viewport(), inputs[0]);
    } else if (how == "ctrl-period") {
        QTest::keyClick(page.view->viewport(), Qt::Key_Period, Qt::ControlModifier);
    } else if (how.startsWith("pasted")) {
        QGuiApplication::clipboard()->setText(inputs[0]);
        QTest::keyClick(page.view->viewport(), Qt::Key_V, Qt::ControlModifier);
        if (how == "pasted+typed")
            QTest::keyClicks(page.view->viewport(), inputs[1]);
    } else {
        // Text from an input method arrives as a committed string and not as key presses, so the
        // event goes through the scene to the editor.
        QInputMethodEvent composed;
        composed.setCommitString(inputs[0]);
        page.view->scene()->sendEvent(name->editor(), &composed);
    }
    QCOMPARE(name->editor()->text(), field);
    QVERIFY(name->editor()->text().toUtf8().size() <= 200);

    const auto settings = page.panel->trainer_settings();
    QCOMPARE(QString::fromStdString(settings.session_name), handed_on);
    // What Start hands on, the writer takes.
    QTemporaryDir folder;
    SessionHistory history;
    // Passes only when the writer reports no error. An empty history is enough, since the name is
    // what is being tried.
    QVERIFY(!write_session_file(
        history, settings.session_name, std::string("Dec-14-2026 10:40:09"), folder.path().toStdString()));
}

// Puts a slash into the field by a route that skips the input filter. Start must then hand nothing
// on and mark the field as wrong, without a message card; once the name is corrected, the same
// button works again.
void TestTrainerSettingsPage::refused_name_stops_start()
{
    Page page;
    QSignalSpy opened(page.view, &GTOTrainerSettingsView::open_gto_trainer_signal);
    page.choose("Situation", { "HU" });
    page.choose("Actions", { "Limp" });
    page.choose_flops_all();
    // Set from outside the field's own editing: Start still checks.
    page.panel->session_field()->editor()->set_text(QStringLiteral("Friday/evening"));
    page.click_centre(page.panel->start_button());
    // The press is reported when its pulse ends; a Start that went through would have been by then.
    QVERIFY(QTest::qWaitFor([&] { return !page.panel->start_button()->is_pulsing(); }, 10000));
    QCoreApplication::processEvents();
    QCOMPARE(opened.count(), 0);
    QVERIFY(page.panel->session_field()->is_error());
    QVERIFY(controller().messages.empty());

    page.panel->session_field()->editor()->set_text(QStringLiteral("Friday evening"));
    page.click_centre(page.panel->start_button());
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(QString::fromStdString(opened.at(0).at(0).value<TrainerSettings>().session_name),
        QString("Friday evening"));
}

void TestTrainerSettingsPage::paired_rebuilds_cards()
{
    Page page;
    page.choose("Suits", { "All" });
    page.choose("Connectedness", { "All" });
    page.choose("Ranks", { "High-Card" });
    page.choose("Cards", { "All" });
    // The number of flops with High-Card alone, kept as the measure for the wider choice below.
    const int high_cards = page.panel->flop_list().size();
    QVERIFY(high_cards > 0);

    // High-Card stays on and Paired is added, so the Cards box now offers both kinds of classes,
    // "Axx" and "AAx" alike, with nothing chosen.
    page.choose("Ranks", { "Paired" });
    const QStringList cards = page.labels("Cards");
    QCOMPARE(cards.front(), QString("All"));
    QVERIFY(cards.contains("Axx") && cards.contains("5xx") && cards.contains("AAx") && cards.contains("22x"));
    QVERIFY(page.panel->box("Cards")->get_selection().isEmpty());
    // The wider box pushes Connectedness along instead of running under it.
    const SettingsContainer* rebuilt = page.panel->box("Cards");
    QVERIFY(page.panel->box("Connectedness")->x() >= rebuilt->x() + rebuilt->size().width());
    // That pass still used the previous Cards choice.
    QVERIFY(page.panel->flop_list().size() > high_cards);

    // This click starts a new pass. Nothing is chosen in the rebuilt Cards box any more, so no
    // flop remains.
    page.choose("Connectedness", { "All" });
    QVERIFY(page.panel->flop_list().isEmpty());
    QCOMPARE(page.panel->boards_headline()->toPlainText(), QString("Selected Boards (0)"));

    // Switches High-Card off again. The paired classes stand behind the high-card ones, so "All"
    // and the part of the earlier list from "AAx" on are what must remain.
    page.choose("Ranks", { "High-Card" });
    QCOMPARE(page.labels("Cards"), QStringList { "All" } + cards.mid(cards.indexOf("AAx")));
}

void TestTrainerSettingsPage::empty_flop_choice_keeps_start_disabled_data()
{
    QTest::addColumn<QString>("suits");
    QTest::addColumn<QString>("ranks");
    QTest::addColumn<QString>("cards");
    // Three cards of one suit have three different ranks, so no flop is both monotone and paired.
    QTest::newRow("monotone paired") << "monotone"
                                     << "Paired"
                                     << "All";
    // The class KKx is offered and stays chosen, yet together with "All" ranks it yields no flop.
    QTest::newRow("All ranks with a paired card class") << "All"
                                                        << "All"
                                                        << "KKx";
}

void TestTrainerSettingsPage::empty_flop_choice_keeps_start_disabled()
{
    QFETCH(QString, suits);
    QFETCH(QString, ranks);
    QFETCH(QString, cards);
    Page page;
    page.choose("Situation", { "All" });
    page.choose("Actions", { "All" });
    page.choose("Suits", { suits });
    page.choose("Ranks", { ranks });
    page.choose("Cards", { cards });
    page.choose("Connectedness", { "All" });
    // Rules out the other causes: situations are there and the Cards choice was kept, so the empty
    // flop list is what holds Start back.
    QVERIFY(!page.panel->situation_list().isEmpty());
    QVERIFY(page.panel->box("Cards")->get_selection().contains(cards));
    QVERIFY(page.panel->flop_list().isEmpty());
    QVERIFY(!page.panel->start_button()->is_enabled());
}

// 10 is the default, and a refused input falls back to it. A leading zero is no fault: "05" counts
// as 5.
void TestTrainerSettingsPage::threshold_input_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("handed_on");
    QTest::newRow("zero refused") << "0" << 10;
    QTest::newRow("empty refused") << "" << 10;
    QTest::newRow("99 stored") << "99" << 99;
    QTest::newRow("7 stored") << "7" << 7;
    QTest::newRow("05 counts as 5") << "05" << 5;
}

void TestTrainerSettingsPage::threshold_input()
{
    QFETCH(QString, typed);
    QFETCH(int, handed_on);
    Page page;
    TextEdit* field = page.panel->threshold_field();
    // The field starts with a value in it, and type_into does not remove it.
    field->set_text(QString());
    page.type_into(field, typed);
    QTest::keyClick(page.view->viewport(), Qt::Key_Return);
    // Also covers the empty row, where no key but Return is pressed.
    field->editor()->clearFocus(); // editing stops
    QCOMPARE(page.panel->trainer_settings().mixing_threshold, handed_on);
    // After a refused input the field itself must show the 10 again, not just the settings.
    if (handed_on == 10)
        QCOMPARE(field->editor()->toPlainText(), QString("10"));
    QVERIFY(controller().messages.empty());
}

void TestTrainerSettingsPage::upper_bound_input_data()
{
    QTest::addColumn<bool>("history_filter");
    QTest::addColumn<QStringList>("steps");
    // The entry selected afterwards, which the field shows and the filter pass reads.
    QTest::addColumn<QString>("shown");
    // Each row starts from 01, the first of the entries 01 to 36. Two presses on plus therefore
    // give 03, and a leading "+" makes an undone input show as 02 and not as the starting value.
    // In the row that replaces a digit, 2 is confirmed as 02, Backspace leaves 0, and 5 makes it
    // 05.
    const struct {
        const char* name;
        QStringList steps;
        const char* shown;
    } cases[] = {
        { "two digits taken when editing ends", { "clear", "2", "5", "away" }, "25" },
        { "40 is no entry: undone", { "clear", "4", "0", "away" }, "01" },
        { "the highest entry", { "clear", "3", "6", "away" }, "36" },
        { "the lowest entry", { "+", "+", "clear", "0", "1", "away" }, "01" },
        { "one digit confirmed gets a zero", { "clear", "4", "Return" }, "04" },
        { "a confirmed entry corrected by Backspace",
            { "clear", "4", "Return", "Backspace", "Backspace", "3", "6", "away" }, "36" },
        { "last digit of a confirmed entry replaced", { "clear", "2", "Return", "Backspace", "5", "away" },
            "05" },
        { "a third digit is refused", { "clear", "1", "0", "0", "away" }, "10" },
        { "letters are refused", { "clear", "a", "1", "b", "2", "away" }, "12" },
        { "zero is no entry", { "+", "clear", "0", "away" }, "02" },
        { "empty input keeps the entry", { "+", "+", "clear", "away" }, "03" },
        { "plus steps on", { "+", "+", "+" }, "04" },
        { "minus from the first wraps to the last", { "-" }, "36" },
        { "the wheel changes nothing", { "+", "wheel", "wheel" }, "02" },
        { "typing over the shown digits is refused", { "+", "select", "4", "0", "away" }, "02" },
        { "pasted entry taken", { "clear", "paste:33", "away" }, "33" },
        { "pasted long text undone", { "+", "clear", "paste:1234567890123", "away" }, "02" },
    };
    // Every row runs on both panels, as the settings page and the history filter share the control
    // and must treat input alike.
    for (const bool history : { false, true })
        for (const auto& row : cases)
            QTest::newRow(qPrintable(QString(history ? "history filter: " : "settings: ") + row.name))
                << history << row.steps << QString(row.shown);
}

void TestTrainerSettingsPage::upper_bound_input()
{
    QFETCH(bool, history_filter);
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);

    std::unique_ptr<Page> settings;
    QWidget trainer_page;
    // Has to be declared after trainer_page. The view is that widget's child and is also owned
    // here, so it must be destroyed first and so leave its parent; in the other order it would be
    // deleted twice.
    std::unique_ptr<GTOTrainerHistoryView> history;
    QGraphicsView* view = nullptr;
    GTOTrainerSettingsContainer* panel = nullptr;
    if (history_filter) {
        trainer_page.resize(PAGE_SIZE);
        history = std::make_unique<GTOTrainerHistoryView>(nullptr, nullptr, &trainer_page);
        history->resize(PAGE_SIZE);
        trainer_page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&trainer_page));
        view = history->filter_view();
        panel = history->filter_view()->history_filter();
    } else {
        // The flop grid plays no part in these rows, and keeping it hidden saves building its
        // cells for each of them.
        settings = std::make_unique<Page>(false);
        view = settings->view;
        panel = settings->panel;
    }
    QCoreApplication::processEvents();
    GTOTrainerSpinLabel* spin = panel->upper_bound();
    // The expected values in the table count from this entry.
    QCOMPARE(spin->selected_entry(), QString("01"));
    QSignalSpy changed(spin, &GTOTrainerSpinLabel::selection_changed_signal);

    drive_upper_bound(view, panel, steps);

    QCOMPARE(spin->text_field()->editor()->toPlainText(), shown);
    QCOMPARE(spin->selected_entry(), shown);
    // Rows whose input is undone may end without a signal. If there was one, the last signal, the
    // panel's stored choice and the field must all name the same entry.
    if (!changed.isEmpty()) {
        QCOMPARE(changed.last().at(1).toStringList(), QStringList { shown });
        const auto& map = panel->selection_map();
        const auto entry = std::find_if(
            map.begin(), map.end(), [](const auto& item) { return item.first == "Eff. BB (to)"; });
        QVERIFY(entry != map.end());
        QCOMPARE(entry->second, QStringList { shown });
    }
}

// Clicking flops away one by one is a different path from the filters: Start still takes a press
// with no flop left, and answers it with a message instead of opening a trainer.
void TestTrainerSettingsPage::deselected_flops_give_settings_error()
{
    Page page;
    QSignalSpy opened(page.panel, &GTOTrainerSettingsContainer::open_gto_trainer_signal);
    page.choose("Situation", { "All" });
    page.choose("Actions", { "All" });
    page.choose("Suits", { "monotone" });
    page.choose("Ranks", { "High-Card" });
    page.choose("Cards", { "5xx" });
    page.choose("Connectedness", { "All" });
    // Copied before the clicks, because every click takes a flop out of the panel's own list. The
    // limit of 10 keeps the number of clicks small.
    const QStringList shown = page.panel->flop_list();
    QVERIFY(!shown.isEmpty() && shown.size() < 10);
    QVERIFY(page.panel->start_button()->is_enabled());
    for (const QString& flop : shown)
        page.click_flop(flop);
    QVERIFY(page.panel->flop_list().isEmpty());
    QCOMPARE(page.panel->boards_headline()->toPlainText(), QString("Selected Boards (0)"));

    page.click_centre(page.panel->start_button());
    QTRY_COMPARE(int(controller().messages.size()), 1);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(QString::fromStdString(controller().messages.front().title), QString("Settings Error"));
    QCOMPARE(QString::fromStdString(controller().messages.front().message),
        QString("One or more settings are invalid."));
    QCOMPARE(QString::fromStdString(controller().messages.front().first.title.value_or("")), QString("OK"));
    // The card has OK as its one button.
    QVERIFY(!controller().messages.front().second.is_button());
    // The situations are still chosen, so the missing flops are the reason for the message.
    QCOMPARE(page.panel->situation_list().isEmpty(), false);
}

// The PREFLOP side is answered with a message, and both the switch and the stored setting must be
// back on POSTFLOP afterwards. The switch reacts without a pulse, so no waiting is needed.
void TestTrainerSettingsPage::preflop_shows_development_message()
{
    Page page;
    page.click_segment(page.panel->pre_post_switch(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(int(controller().messages.size()), 1);
    QCOMPARE(QString::fromStdString(controller().messages.front().title), QString("Development"));
    QCOMPARE(page.panel->pre_post_switch()->get_selection().value_or(QString()), QString("POSTFLOP"));
    QCOMPARE(QString::fromStdString(page.panel->trainer_settings().pre_post), QString("POSTFLOP"));
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_MAIN(TestTrainerSettingsPage)
#include "tst_trainer_settings_page.moc"
