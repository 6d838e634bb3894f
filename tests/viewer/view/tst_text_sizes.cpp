#include "matrix_test_support.h"
#include "navigation_test_support.h"
#include "shell/shell_test_env.h"
#include "support/recording_controller.h"
#include "support/sample_hands.h"
#include "text_bounds_support.h"
#include "trainer/view/trainer_window_support.h"

#include "foundation/constants.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/view/history/gto_trainer_filter_view.h"
#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_settings_container.h"
#include "trainer/view/settings/gto_trainer_settings_view.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/gto_trainer_tab.h"
#include "trainer/view/settings/on_off_switch.h"
#include "trainer/view/settings/settings_container.h"
#include "trainer/view/window/gto_range_strat_window.h"
#include "trainer/view/window/gto_trainer_hand_history_view.h"
#include "trainer/view/window/gto_trainer_hand_info_view.h"
#include "trainer/view/window/gto_trainer_window.h"
#include "viewer/view/matrix/action_frequency_overview_container.h"
#include "viewer/view/matrix/bet_information_container.h"
#include "viewer/view/matrix/matrix_cell.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_cell_container.h"
#include "viewer/view/matrix/matrix_detail_strip.h"
#include "viewer/view/matrix/matrix_detail_view.h"
#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/button_detail_view.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"
#include "viewer/view/navigation/postflop_navigation_container.h"
#include "viewer/view/navigation/previous_actions_container.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/navigation/table_navigation_view.h"
#include "viewer/view/pages/postflop_tab.h"
#include "viewer/view/pages/preflop_tab.h"
#include "viewer/view/table/pot_chips.h"
#include "viewer/view/table/table_container.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QtTest>

#include <map>
#include <memory>
#include <mutex>

using namespace tv;
using namespace tv::test;

namespace {

// The main window gives its page stack everything right of the side bar (1/28 of the width) and below
// the title bar (1/15 of the height).
QSize page_size(QSize window)
{
    return { window.width() - int(window.width() / 28.0), window.height() - window.height() / 15 };
}

// A trainer window opens at 0.76 of the main window's width and its full height.
QSize trainer_window_size(QSize window)
{
    return { int(0.76 * window.width()), window.height() };
}

// The smallest main window the program allows, on a screen of 96 logical dots per inch (the least a
// desktop reports; fewer dots per inch would allow a larger window, not a smaller one).
QSize smallest_window()
{
    const DeviceConstants values = compute_device_constants(1920, 1080, 1.0, 96.0);
    return { int(values.min_main_window_width), values.min_main_window_height };
}

// The window sizes every page is checked at: the usual small screen, one between, the smallest.
void add_window_column()
{
    QTest::addColumn<QSize>("window");
}
QList<std::pair<QString, QSize>> window_sizes()
{
    return { { "1280x720", QSize(1280, 720) }, { "1000x593", QSize(1000, 593) },
        { "smallest", smallest_window() } };
}

// Counts the warnings Qt gives for a font size of zero or less, which mean a size was computed from a
// widget that has no size yet.
class FontSizeWarnings {
public:
    FontSizeWarnings() { s_previous = qInstallMessageHandler(&FontSizeWarnings::handle); }
    ~FontSizeWarnings() { qInstallMessageHandler(s_previous); }
    FontSizeWarnings(const FontSizeWarnings&) = delete;
    FontSizeWarnings& operator=(const FontSizeWarnings&) = delete;
    static QStringList taken()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return std::exchange(s_seen, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("size <= 0"))) {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_seen << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_seen;
};

qreal pixel_size(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// The smallest text each kind of drawn element writes, by class name; an element's text items
// count for the element that owns them.
using Smallest = std::map<QString, std::pair<qreal, QString>>;

QString owner_class(const QGraphicsItem* item)
{
    for (const QGraphicsItem* at = item; at; at = at->parentItem())
        if (const QGraphicsObject* object = at->toGraphicsObject();
            object && !qobject_cast<const QGraphicsTextItem*>(object))
            return QString::fromLatin1(object->metaObject()->className());
    return QStringLiteral("(plain item)");
}

void collect_items(const QList<QGraphicsItem*>& items, Smallest& smallest)
{
    for (QGraphicsItem* item : items) {
        if (!item->isVisible() || item->opacity() < 0.01 || item->boundingRect().isEmpty())
            continue;
        const RecordedTexts texts = record_texts(item);
        for (const DrawnText& text : texts.texts) {
            if (text.text.trimmed().isEmpty())
                continue;
            const QString owner = owner_class(item);
            const qreal size = pixel_size(text.font);
            auto found = smallest.find(owner);
            if (found == smallest.end() || size < found->second.first)
                smallest[owner] = { size, text.text };
        }
    }
}

void collect(QGraphicsScene* scene, Smallest& smallest)
{
    collect_items(scene->items(), smallest);
}

// An item and everything below it, as far down as any element nests.
QList<QGraphicsItem*> subtree(QGraphicsItem* root)
{
    QList<QGraphicsItem*> items { root };
    for (int i = 0; i < items.size() && i < 100000; ++i)
        items += items.at(i)->childItems();
    return items;
}

// Plain Qt labels of a window, counted under one name.
void collect_labels(QWidget* window, const QString& name, Smallest& smallest)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty())
            continue;
        label->ensurePolished();
        const qreal size = pixel_size(label->font());
        auto found = smallest.find(name);
        if (found == smallest.end() || size < found->second.first)
            smallest[name] = { size, label->text() };
    }
}

void report(const QString& where, const Smallest& smallest)
{
    for (const auto& [owner, found] : smallest)
        qInfo("%s: %s: %.1f px (\"%s\")", qPrintable(where), qPrintable(owner), found.first,
            qPrintable(found.second));
}

// The row's verdict: the element wrote text, and none under nine pixels.
bool readable(const Smallest& smallest, const QString& element, QString& problem)
{
    const auto found = smallest.find(element);
    if (found == smallest.end()) {
        problem = QStringLiteral("no text of this element was drawn");
        return false;
    }
    problem = QString("\"%1\" at %2 px").arg(found->second.second).arg(found->second.first);
    return found->second.first >= 9.0;
}

// Texts that leave their boxes, by element: what the text is and where it and its box lie.
using Spills = std::map<QString, QStringList>;

void check_inside(
    Spills& spills, const QString& element, const QString& text, const QRectF& drawn, const QRectF& box)
{
    spills[element];
    // Half a pixel for the rounding of positions.
    if (box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawn))
        return;
    spills[element] << QString("\"%1\" at (%2, %3 %4x%5) outside (%6, %7 %8x%9)")
                           .arg(text)
                           .arg(drawn.x(), 0, 'f', 1)
                           .arg(drawn.y(), 0, 'f', 1)
                           .arg(drawn.width(), 0, 'f', 1)
                           .arg(drawn.height(), 0, 'f', 1)
                           .arg(box.x(), 0, 'f', 1)
                           .arg(box.y(), 0, 'f', 1)
                           .arg(box.width(), 0, 'f', 1)
                           .arg(box.height(), 0, 'f', 1);
}

void check_label(Spills& spills, const QString& element, const QGraphicsTextItem* label, const QRectF& box)
{
    if (label && label->isVisible() && !label->toPlainText().trimmed().isEmpty())
        check_inside(spills, element, label->toPlainText(), label->sceneBoundingRect(), box);
}

// The texts of the matrix panel and the betting buttons of a preflop page against their boxes: a
// share over the bar stays in the panel above the row of boxes, a box's texts in the box, a cell's in
// the cell, a button's in the button and a share under a button in its own box.
Spills panel_and_button_spills(PreflopTab& page)
{
    Spills spills;
    MatrixContainer* panel = page.matrix_view()->panel();
    const QRectF panel_box = panel->sceneBoundingRect();
    BetInformationContainer* row = panel->bet_informations();
    const qreal bar_floor
        = row->isVisible() ? row->sceneBoundingRect().top() : panel->grid()->sceneBoundingRect().top();
    const QRectF bar_box(panel_box.left(), panel_box.top(), panel_box.width(), bar_floor - panel_box.top());
    for (const auto& label : panel->bar()->labels())
        check_label(spills, "bar", label.item, bar_box);
    for (BetInformation* box : row->boxes()) {
        check_label(spills, "share boxes", box->title_label(), box->sceneBoundingRect());
        check_label(spills, "share boxes", box->frequency_label(), box->sceneBoundingRect());
    }
    // The checkbox's label stands left of the grid, inside the panel.
    const QRectF grid = panel->grid()->sceneBoundingRect();
    check_label(spills, "matrix cells", panel->checkbox_label(),
        QRectF(panel_box.left(), panel_box.top(), grid.left() - panel_box.left(), panel_box.height()));
    for (MatrixCell* cell : panel->grid()->cells()) {
        const QRectF box = cell->sceneBoundingRect();
        // The cell draws its label itself, at the label's place in the cell.
        const QGraphicsTextItem* label = cell->label();
        if (label->isVisible())
            check_inside(spills, "matrix cells", label->toPlainText(),
                cell->mapRectToScene(label->mapRectToParent(label->boundingRect())), box);
        if (const auto value = cell->value_text()) {
            const QRectF drawn(value->top_left, QFontMetricsF(value->font).size(0, value->text));
            check_inside(spills, "matrix cells", value->text, cell->mapRectToScene(drawn), box);
        }
    }
    const qreal timeline_top = page.table_view()->timeline()->sceneBoundingRect().top();
    for (BettingButton* button : page.table_view()->betting_buttons()->buttons()) {
        if (!button->isVisible())
            continue;
        const QRectF box = button->sceneBoundingRect();
        for (const QGraphicsTextItem* label :
            { button->text_label(), button->frequency_label(), button->ev_label() })
            check_label(spills, "betting buttons", label, box);
        // A button's share stands under its track, in the button's column above the timeline.
        if (ButtonDetailView* detail = button->detail_view(); detail && detail->isVisible()) {
            const QRectF track = detail->sceneBoundingRect();
            check_label(spills, "betting buttons", detail->label(),
                QRectF(box.left(), track.top(), box.width(), timeline_top - track.top()));
        }
    }
    return spills;
}

} // namespace

class TestTextSizes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void no_text_under_nine_pixels_data();
    void no_text_under_nine_pixels();
    void texts_stay_in_their_boxes_data();
    void texts_stay_in_their_boxes();
    void trainer_settings_page_data();
    void trainer_settings_page();
    void postflop_mode_bar_data();
    void postflop_mode_bar();
    void texts_in_their_places_data();
    void texts_in_their_places();
    // These start the stand-in server, which the trainer window connects to: they come last.
    void trainer_window_panels_data();
    void trainer_window_panels();
    void no_font_size_of_zero_data();
    void no_font_size_of_zero();

private:
    const Smallest& preflop_smallest(QSize window);
    const Smallest& trainer_smallest(QSize window);
    const Smallest& postflop_smallest(QSize window);
    const Smallest& trainer_window_smallest(QSize window);
    std::unique_ptr<GTOTrainerWindow> make_trainer_window(QSize size);
    // The page as a user finds it at that window size, shown; null when it could not be made.
    std::unique_ptr<QWidget> make_page(const QString& page, QSize window);
    bool start_server();

    test::RecordingController m_controller;
    std::map<std::pair<int, int>, Smallest> m_preflop;
    std::map<std::pair<int, int>, Spills> m_spills;
    std::map<std::pair<int, int>, Smallest> m_trainer;
    std::map<std::pair<int, int>, Smallest> m_postflop;
    std::map<std::pair<int, int>, Smallest> m_trainer_window;
    std::unique_ptr<DevServerFixture> m_server;
    std::unique_ptr<ShellTestEnv> m_env;
    TokenController m_token_controller;
    QTemporaryDir m_sessions;
};

void TestTextSizes::initTestCase()
{
    use_program_folder();
    const std::string catalogues = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
    QVERIFY(get_selector_dict(catalogues) && get_selector_dict_preflop(catalogues));
    QVERIFY(get_preflop_to_postflop_map(catalogues));
    init_error_handler(&m_controller);
}

void TestTextSizes::cleanupTestCase()
{
    if (m_server)
        m_server->stop();
}

// The preflop page as the main window shows it, with a spot loaded, a betting button's details shown
// and a matrix cell hovered so that the pop-up and the combination strip show too. Laid out once per
// window size for all rows.
const Smallest& TestTextSizes::preflop_smallest(QSize window)
{
    const auto key = std::make_pair(window.width(), window.height());
    if (const auto found = m_preflop.find(key); found != m_preflop.end())
        return found->second;
    Smallest& smallest = m_preflop[key];
    const QSize page_area = page_size(window);
    auto page = std::make_unique<PreflopTab>(0, 0, page_area.width(), page_area.height());
    page->resize(page_area);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return smallest;
    TableNavigationView* table = page->table_view();
    if (!choose(table->chooser()->section("situation"), "Heads-Up")
        || !choose(table->chooser()->section("eff_stack_size"), "20"))
        return smallest;
    for (BettingButton* button : table->betting_buttons()->buttons())
        button->set_should_show_details(true);
    // The combination strip belongs to the postflop page, whose matrix frame is as wide as this one's:
    // the same strip in this scene, filled by the hover as there.
    MatrixContainer* panel = page->matrix_view()->panel();
    QGraphicsScene* scene = panel->scene();
    MatrixDetailCellContainer* strip = make_detail_strip(panel, MatrixDetailView::SCENE_MARGIN_FACTOR);
    scene->addItem(strip);
    strip->adjust_rect(scene->sceneRect());
    strip->setPos(panel->pos().x(), panel->pos().y() + panel->size().height());
    connect(panel, &MatrixContainer::show_strategy_details_signal, strip,
        [strip](const CellDetailParams& params, const QStringList& combinations) {
            strip->add_cells(MatrixCellMode::STRATEGY, params, combinations, {});
        });
    if (MatrixCell* cell = panel->grid()->cell("AKs"))
        hover_enter(cell);
    QCoreApplication::processEvents();

    for (QGraphicsView* view : page->findChildren<QGraphicsView*>())
        if (view->isVisible() && view->scene())
            collect(view->scene(), smallest);
    report(QStringLiteral("preflop page"), smallest);
    m_spills[key] = panel_and_button_spills(*page);
    return smallest;
}

void TestTextSizes::no_text_under_nine_pixels_data()
{
    add_window_column();
    QTest::addColumn<QString>("element");
    for (const auto& [name, window] : window_sizes())
        for (const char* element : { "tv::MatrixCell", "tv::ActionFrequencyOverviewContainer",
                 "tv::BetInformation", "tv::MatrixContainer", "tv::DetailMatrixViewCell",
                 "tv::AnimatedCircle", "tv::MatrixDetailCell", "tv::BettingButton", "tv::ButtonDetailView",
                 "tv::Seat", "tv::ChipsBet", "tv::PotChips", "tv::DealerButton", "tv::TimelineEntry",
                 "tv::DropDownSection", "tv::NavigationCell" })
            QTest::addRow("%s %s", qPrintable(name), element) << window << QString(element);
}

// Every element of the preflop page that writes text writes it at 9 pixels or more.
void TestTextSizes::no_text_under_nine_pixels()
{
    QFETCH(QSize, window);
    QFETCH(QString, element);
    QString problem;
    QVERIFY2(readable(preflop_smallest(window), element, problem), qPrintable(problem));
}

void TestTextSizes::texts_stay_in_their_boxes_data()
{
    add_window_column();
    QTest::addColumn<QString>("element");
    for (const auto& [name, window] : window_sizes())
        for (const char* element : { "bar", "share boxes", "matrix cells", "betting buttons" })
            QTest::addRow("%s %s", qPrintable(name), element) << window << QString(element);
}

// The same page: no text of the bar, the share boxes, the matrix cells and the betting buttons
// reaches out of its box, down to the smallest window.
void TestTextSizes::texts_stay_in_their_boxes()
{
    QFETCH(QSize, window);
    QFETCH(QString, element);
    preflop_smallest(window);
    const Spills& spills = m_spills[std::make_pair(window.width(), window.height())];
    const auto found = spills.find(element);
    QVERIFY2(found != spills.end(), "no text of this element was checked");
    QVERIFY2(found->second.isEmpty(), qPrintable(found->second.mid(0, 6).join(QLatin1Char('\n'))));
}

// The trainer's settings page at the same page size, laid out once per window size for all rows.
const Smallest& TestTextSizes::trainer_smallest(QSize window)
{
    const auto key = std::make_pair(window.width(), window.height());
    if (const auto found = m_trainer.find(key); found != m_trainer.end())
        return found->second;
    Smallest& smallest = m_trainer[key];
    const QSize page_area = page_size(window);
    auto page = std::make_unique<QWidget>();
    page->resize(page_area);
    auto* view = new GTOTrainerSettingsView(page.get());
    view->resize(page_area);
    view->populate_scene();
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return smallest;
    while (!view->container()->grid()->is_ready())
        view->container()->grid()->build_next_cells();
    QCoreApplication::processEvents();
    for (QGraphicsView* shown : page->findChildren<QGraphicsView*>())
        if (shown->isVisible() && shown->scene())
            collect(shown->scene(), smallest);
    report(QStringLiteral("trainer settings page"), smallest);
    return smallest;
}

void TestTextSizes::trainer_settings_page_data()
{
    add_window_column();
    QTest::addColumn<QString>("element");
    for (const auto& [name, window] : window_sizes())
        for (const char* element :
            { "tv::CustomButton", "tv::GTOTrainerSettingsContainer", "tv::GTOTrainerSpinLabel",
                "tv::GTOTrainerSwitchButton", "tv::SettingsContainer", "tv::TextEdit" })
            QTest::addRow("%s %s", qPrintable(name), element) << window << QString(element);
}

// The trainer's settings page: every element that writes text writes it at 9 pixels or more.
void TestTextSizes::trainer_settings_page()
{
    QFETCH(QSize, window);
    QFETCH(QString, element);
    QString problem;
    QVERIFY2(readable(trainer_smallest(window), element, problem), qPrintable(problem));
}

// The postflop page's mode bar (strategy, range, equity, EV), laid out once per window size. Only the
// bar's own items count: the rest of the page is the preflop page's.
const Smallest& TestTextSizes::postflop_smallest(QSize window)
{
    const auto key = std::make_pair(window.width(), window.height());
    if (const auto found = m_postflop.find(key); found != m_postflop.end())
        return found->second;
    Smallest& smallest = m_postflop[key];
    const QSize page_area = page_size(window);
    auto page = std::make_unique<PostflopTab>(0, 0, page_area.width(), page_area.height(), nullptr);
    page->resize(page_area);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return smallest;
    QCoreApplication::processEvents();
    PostflopNavigationContainer* bar = page->matrix_view()->mode_bar();
    if (!bar)
        return smallest;
    // Opened, the drop-downs show their entries as well.
    for (DropDownSection* section : { bar->range_section(), bar->equity_section(), bar->ev_section() })
        section->show_section_entries();
    QCoreApplication::processEvents();
    collect_items(subtree(bar), smallest);
    report(QStringLiteral("postflop mode bar"), smallest);
    return smallest;
}

void TestTextSizes::postflop_mode_bar_data()
{
    add_window_column();
    QTest::addColumn<QString>("element");
    for (const auto& [name, window] : window_sizes())
        for (const char* element : { "tv::PostflopNavigationContainer", "tv::CheckboxSection",
                 "tv::DropDownSection", "tv::NavigationCell" })
            QTest::addRow("%s %s", qPrintable(name), element) << window << QString(element);
}

void TestTextSizes::postflop_mode_bar()
{
    QFETCH(QSize, window);
    QFETCH(QString, element);
    QString problem;
    QVERIFY2(readable(postflop_smallest(window), element, problem), qPrintable(problem));
}

// Every page and panel at the smallest window and at one between it and the usual small screen.
void TestTextSizes::texts_in_their_places_data()
{
    add_window_column();
    QTest::addColumn<QString>("page");
    const QList<std::pair<QString, QSize>> sizes { { "smallest", smallest_window() },
        { "790x470", QSize(790, 470) } };
    // The trainer's windows come last: the stand-in they talk to brings its own program folder.
    for (const char* page : { "preflop page", "preflop page, all-in", "postflop page",
             "postflop page, close shares", "trainer settings", "trainer settings, every card class",
             "history filters", "history sessions", "trainer window", "review window", "range window" })
        for (const auto& [name, window] : sizes)
            QTest::addRow("%s %s", qPrintable(name), page) << window << QString(page);
}

namespace {

// Every situation, rank, card and connectedness class, switched on by the user: the Cards box lists
// the paired classes too and is at its widest, and the flop grid lists every flop.
bool choose_every_card_class(QGraphicsView* view, GTOTrainerSettingsContainer* panel)
{
    for (const char* headline : { "Situation", "Ranks", "Cards", "Connectedness" }) {
        SettingsContainer* box = panel->box(headline);
        OnOffSwitch* all = box ? box->switch_for(QStringLiteral("All")) : nullptr;
        if (!all)
            return false;
        press_at(view, all);
    }
    while (!panel->grid()->is_ready())
        panel->grid()->build_next_cells();
    QCoreApplication::processEvents();
    return !panel->grid()->isHidden();
}

} // namespace

std::unique_ptr<QWidget> TestTextSizes::make_page(const QString& page, QSize window)
{
    const QSize area = page_size(window);
    if (page.startsWith("preflop page")) {
        auto made = std::make_unique<PreflopTab>(0, 0, area.width(), area.height());
        made->resize(area);
        made->show();
        if (!QTest::qWaitForWindowExposed(made.get()))
            return nullptr;
        TableNavigationView* table = made->table_view();
        if (!choose(table->chooser()->section("situation"), "Heads-Up")
            || !choose(table->chooser()->section("eff_stack_size"), "20"))
            return nullptr;
        // The spot is read off the interface thread: its bar and buttons come with it, and the stack
        // list fades out.
        const auto& bar = made->matrix_view()->panel()->bar()->labels();
        if (!QTest::qWaitFor(
                [&] {
                    return !bar.empty() && !table->betting_buttons()->buttons().empty()
                        && list_gone(table->chooser()->section("eff_stack_size"));
                },
                TRAINER_SERVER_WAIT_MS))
            return nullptr;
        if (page.endsWith("all-in")) {
            // The small blind's whole stack in the middle: the pot's amount has the most digits.
            BettingButton* all_in = nullptr;
            for (BettingButton* one : table->betting_buttons()->buttons())
                if (one->isVisible() && one->text() == QLatin1String("ALL-IN"))
                    all_in = one;
            if (!all_in)
                return nullptr;
            press_at(table, all_in);
            if (!QTest::qWaitFor(
                    [&] { return table->table()->pot()->big_blinds() >= 10; }, TRAINER_SERVER_WAIT_MS))
                return nullptr;
        }
        return made;
    }
    if (page.startsWith("postflop page")) {
        auto made = std::make_unique<PostflopTab>(0, 0, area.width(), area.height(), nullptr);
        made->resize(area);
        made->show();
        if (!QTest::qWaitForWindowExposed(made.get()))
            return nullptr;
        // The situation list stands open on a new page; the mode bar's lists are opened too.
        DropDownSection* situations = made->table_view()->chooser()->section("situation");
        if (!QTest::qWaitFor([&] { return list_drawn(made->table_view(), situations); }))
            return nullptr;
        if (PostflopNavigationContainer* bar = made->matrix_view()->mode_bar())
            for (DropDownSection* section :
                { bar->range_section(), bar->equity_section(), bar->ev_section() })
                section->show_section_entries();
        if (page.endsWith("close shares")) {
            // Shares too close for their labels to stand side by side: some climb over the bar.
            ActionFrequencies shares;
            shares.insert_or_assign("CHECK", 0.94);
            shares.insert_or_assign("BET 1.3", 0.03);
            shares.insert_or_assign("BET 3", 0.02);
            shares.insert_or_assign("ALLIN", 0.01);
            made->matrix_view()->panel()->bar()->set_action_frequencies(shares);
            QCoreApplication::processEvents();
        }
        return made;
    }
    if (page.startsWith("trainer settings") || page.startsWith("history")) {
        auto made = std::make_unique<GtoTrainerTab>();
        made->resize(area);
        made->show();
        if (!QTest::qWaitForWindowExposed(made.get()))
            return nullptr;
        if (page.startsWith("trainer settings")) {
            GTOTrainerSettingsView* view = made->settings_view();
            GTOTrainerSettingsContainer* panel = view->container();
            while (!panel->grid()->is_ready())
                panel->grid()->build_next_cells();
            if (page.endsWith("every card class") && !choose_every_card_class(view, panel))
                return nullptr;
            return made;
        }
        made->show_history_view();
        GTOTrainerFilterView* filter = made->history_view()->filter_view();
        if (page == "history sessions") {
            // Two sessions of one name begun in the same second, as the trainer writes them.
            const QString folder = QString::fromStdString(SESSION_HISTORIES_PATH());
            QDir().mkpath(folder);
            const QString fixture = QStringLiteral(
                TARNVALE_SOURCE_DIR "/tests/fixtures/trainer/Session-Default_12_14_26-10_40_09.txt");
            QFile::copy(fixture, folder + "/Session-Default_12_14_26-10_40_09.txt");
            QFile::copy(fixture, folder + "/Session-Default_12_14_26-10_40_09-2.txt");
            QSignalSpy loaded(filter, &GTOTrainerFilterView::sessions_loaded_signal);
            GTOTrainerSwitchButton* face = filter->switch_button();
            QTest::mouseClick(filter->viewport(), Qt::LeftButton, {},
                filter->mapFromScene(face->mapToScene(face->segment_rect(1).center())));
            if (!QTest::qWaitFor([&] { return loaded.count() > 0 && !filter->is_loading_sessions(); },
                    TRAINER_SERVER_WAIT_MS)
                || !QTest::qWaitFor([&] { return filter->session_list()->get_cells().size() == 2; }))
                return nullptr;
        }
        QCoreApplication::processEvents();
        return made;
    }
    if (!start_server())
        return nullptr;
    const bool review = page == "review window";
    GTOTrainerWindow::Options options;
    options.seed = 11;
    options.session_folder = m_sessions.path().toStdString();
    const QSize size = trainer_window_size(window);
    auto trainer = std::make_unique<GTOTrainerWindow>(0, 0, size.width(), size.height(), 1,
        &m_token_controller, review ? GTOTrainerModes::REVIEW : GTOTrainerModes::TRAIN, options);
    trainer->show();
    if (!QTest::qWaitForWindowExposed(trainer.get()))
        return nullptr;
    const HandRecord record = sample_played_out_record();
    for (const auto& [position, cell] : record.hand_info)
        trainer->hand_info_view()->add_cell(cell);
    trainer->hand_history_view()->add_cell(sample_hand_summary(), record);
    if (!review) {
        // A hand dealt: the table shows seats, pot, board and the hero's buttons.
        trainer->set_settings(one_spot("Texts"));
        trainer->load_initial_hand();
        if (!wait_for_hero(*trainer))
            return nullptr;
    }
    if (page == "range window") {
        trainer->open_range_strat();
        GTORangeStratWindow* range = trainer->range_strat_window();
        if (!QTest::qWaitForWindowExposed(range))
            return nullptr;
        // The ranges come from the stand-in: the cells show them once its answer is in.
        const auto filled = [range] {
            for (QGraphicsView* view : range->findChildren<QGraphicsView*>())
                for (QGraphicsItem* item : view->scene()->items())
                    if (auto* cell = dynamic_cast<MatrixCell*>(item);
                        cell && cell->mode() != MatrixCellMode::DEFAULT)
                        return true;
            return false;
        };
        if (!QTest::qWaitFor(filled, TRAINER_SERVER_WAIT_MS))
            return nullptr;
    }
    QCoreApplication::processEvents();
    return trainer;
}

// No text of any page or panel leaves its box, runs into another text or is cut at its view's edge,
// and every plain label holds its text.
void TestTextSizes::texts_in_their_places()
{
    QFETCH(QSize, window);
    QFETCH(QString, page);
    std::unique_ptr<QWidget> made = make_page(page, window);
    QVERIFY2(made, "the page could not be set up");
    QWidget* checked = made.get();
    if (page == "range window")
        checked = static_cast<GTOTrainerWindow*>(made.get())->range_strat_window();
    QCoreApplication::processEvents();
    TextFaults faults;
    for (QGraphicsView* view : checked->findChildren<QGraphicsView*>())
        check_scene_texts(view, faults);
    if (auto* view = qobject_cast<QGraphicsView*>(checked))
        check_scene_texts(view, faults);
    check_label_texts(checked, QStringLiteral("labels"), faults);
    QStringList all;
    for (const auto& [owner, found] : faults)
        for (const QString& one : found)
            all << owner + ": " + one;
    QVERIFY2(!faults.empty(), "no text was seen");
    QVERIFY2(all.isEmpty(),
        qPrintable(all.mid(0, 12).join(QLatin1Char('\n')) + QString("\n(%1 in all)").arg(all.size())));
}

bool TestTextSizes::start_server()
{
    if (m_server)
        return m_server->is_running();
    m_env = std::make_unique<ShellTestEnv>();
    const std::string failure = start_server_and_env(m_server, *m_env);
    if (!failure.empty()) {
        qWarning("%s", failure.c_str());
        return false;
    }
    m_token_controller.token = m_server->token_for("demo", 3600, "access");
    return true;
}

std::unique_ptr<GTOTrainerWindow> TestTextSizes::make_trainer_window(QSize size)
{
    GTOTrainerWindow::Options options;
    options.seed = 11;
    options.session_folder = m_sessions.path().toStdString();
    return std::make_unique<GTOTrainerWindow>(
        0, 0, size.width(), size.height(), 1, &m_token_controller, GTOTrainerModes::TRAIN, options);
}

// A trainer window as the main window of that size opens it, its hand information panel showing a
// played flop and the hand history one recorded hand.
const Smallest& TestTextSizes::trainer_window_smallest(QSize window)
{
    const auto key = std::make_pair(window.width(), window.height());
    if (const auto found = m_trainer_window.find(key); found != m_trainer_window.end())
        return found->second;
    Smallest& smallest = m_trainer_window[key];
    if (!start_server())
        return smallest;
    auto trainer = make_trainer_window(trainer_window_size(window));
    trainer->show();
    if (!QTest::qWaitForWindowExposed(trainer.get()))
        return smallest;
    const HandRecord record = sample_played_out_record();
    for (const auto& [position, cell] : record.hand_info)
        trainer->hand_info_view()->add_cell(cell);
    trainer->hand_history_view()->add_cell(sample_hand_summary(), record);
    QCoreApplication::processEvents();
    for (QGraphicsView* panel :
        std::initializer_list<QGraphicsView*> { trainer->hand_info_view(), trainer->hand_history_view() })
        if (panel->isVisible() && panel->scene())
            collect(panel->scene(), smallest);
    collect_labels(trainer.get(), QStringLiteral("labels"), smallest);
    report(QStringLiteral("trainer window"), smallest);
    return smallest;
}

void TestTextSizes::trainer_window_panels_data()
{
    add_window_column();
    QTest::addColumn<QString>("element");
    for (const auto& [name, window] : window_sizes())
        for (const char* element : { "tv::Card", "tv::HandHistoryCell", "labels" })
            QTest::addRow("%s %s", qPrintable(name), element) << window << QString(element);
}

// The hand information panel (its street cells write their cards' ranks), the hand history panel, and
// the window's plain labels (the headline, the switches' names and the hand history's column titles).
void TestTextSizes::trainer_window_panels()
{
    QFETCH(QSize, window);
    QFETCH(QString, element);
    QString problem;
    QVERIFY2(readable(trainer_window_smallest(window), element, problem), qPrintable(problem));
}

void TestTextSizes::no_font_size_of_zero_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("show");
    QTest::newRow("zero size, laid out before it is shown") << QSize(0, 0) << false;
    QTest::newRow("zero size, shown") << QSize(0, 0) << true;
    QTest::newRow("one pixel, shown") << QSize(1, 1) << true;
    QTest::newRow("opened from the smallest main window") << trainer_window_size(smallest_window()) << true;
}

// No size computed from a window or panel that is tiny or not laid out yet reaches a font as zero or
// less: Qt would warn and draw the text at its default size.
void TestTextSizes::no_font_size_of_zero()
{
    QFETCH(QSize, size);
    QFETCH(bool, show);
    QVERIFY(start_server());
    FontSizeWarnings warnings;
    {
        auto trainer = make_trainer_window(size);
        trainer->update_layout();
        if (show) {
            trainer->show();
            // A window of no size is never exposed; it is still laid out and painted into below.
            if (!size.isEmpty())
                QVERIFY(QTest::qWaitForWindowExposed(trainer.get()));
        }
        const HandRecord record = sample_played_out_record();
        for (const auto& [position, cell] : record.hand_info)
            trainer->hand_info_view()->add_cell(cell);
        trainer->hand_history_view()->add_cell(sample_hand_summary(), record);
        trainer->update_layout();
        QCoreApplication::processEvents();
        trainer->grab();
    }
    QCoreApplication::processEvents();
    const QStringList seen = FontSizeWarnings::taken();
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestTextSizes)
#include "tst_text_sizes.moc"
