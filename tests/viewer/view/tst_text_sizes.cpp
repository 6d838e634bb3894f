#include "../../support/recording_controller.h"
#include "matrix_test_support.h"
#include "navigation_test_support.h"

#include "foundation/constants.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "trainer/view/graphics_table_view.h"
#include "trainer/view/gto_trainer_settings_container.h"
#include "trainer/view/gto_trainer_settings_view.h"
#include "viewer/view/betting_button.h"
#include "viewer/view/betting_button_container.h"
#include "viewer/view/drop_down_section.h"
#include "viewer/view/matrix_cell.h"
#include "viewer/view/matrix_cell_container.h"
#include "viewer/view/matrix_container.h"
#include "viewer/view/matrix_detail_cell_container.h"
#include "viewer/view/matrix_detail_strip.h"
#include "viewer/view/matrix_detail_view.h"
#include "viewer/view/navigation_cell.h"
#include "viewer/view/preflop_tab.h"
#include "viewer/view/table_navigation_container.h"
#include "viewer/view/table_navigation_view.h"

#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QtTest>

#include <map>
#include <memory>

using namespace tv;
using namespace tv::test;

namespace {

// The main window at 1280 x 720 gives its page stack everything right of the side bar (1/28 of the
// width) and below the title bar (1/15 of the height).
constexpr int WINDOW_WIDTH = 1280;
constexpr int WINDOW_HEIGHT = 720;
const int PAGE_WIDTH = WINDOW_WIDTH - int(WINDOW_WIDTH / 28.0);
const int PAGE_HEIGHT = WINDOW_HEIGHT - WINDOW_HEIGHT / 15;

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

void collect(QGraphicsScene* scene, Smallest& smallest)
{
    for (QGraphicsItem* item : scene->items()) {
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

} // namespace

class TestTextSizes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void no_text_under_nine_pixels_data();
    void no_text_under_nine_pixels();
    void trainer_settings_page_data();
    void trainer_settings_page();

private:
    std::unique_ptr<PreflopTab> m_page;
    Smallest m_smallest;
    test::RecordingController m_controller;
    const Smallest& trainer_smallest();
    std::unique_ptr<QWidget> m_trainer_page;
    Smallest m_trainer_smallest;
};

// The preflop page as the main window shows it at 1280 x 720, with a spot loaded, a betting button's
// details shown and a matrix cell hovered so that the pop-up and the combination strip show too.
void TestTextSizes::initTestCase()
{
    use_program_folder();
    const std::string catalogues = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";
    QVERIFY(get_selector_dict(catalogues) && get_selector_dict_preflop(catalogues));
    QVERIFY(get_preflop_to_postflop_map(catalogues));
    init_error_handler(&m_controller);
    m_page = std::make_unique<PreflopTab>(0, 0, PAGE_WIDTH, PAGE_HEIGHT);
    m_page->resize(PAGE_WIDTH, PAGE_HEIGHT);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    TableNavigationView* table = m_page->table_view();
    QVERIFY(choose(table->chooser()->section("situation"), "Heads-Up"));
    QVERIFY(choose(table->chooser()->section("eff_stack_size"), "20"));
    QVERIFY(!table->betting_buttons()->buttons().empty());
    for (BettingButton* button : table->betting_buttons()->buttons())
        button->set_should_show_details(true);
    // The combination strip belongs to the postflop page, whose matrix frame is as wide as this one's:
    // the same strip in this scene, filled by the hover as there.
    MatrixContainer* panel = m_page->matrix_view()->panel();
    QGraphicsScene* scene = panel->scene();
    MatrixDetailCellContainer* strip = make_detail_strip(panel, MatrixDetailView::SCENE_MARGIN_FACTOR);
    scene->addItem(strip);
    strip->adjust_rect(scene->sceneRect());
    strip->setPos(panel->pos().x(), panel->pos().y() + panel->size().height());
    connect(panel, &MatrixContainer::show_strategy_details_signal, strip,
        [strip](const CellDetailParams& params, const QStringList& combinations) {
            strip->add_cells(MatrixCellMode::STRATEGY, params, combinations, {});
        });
    MatrixCell* cell = panel->grid()->cell("AKs");
    QVERIFY(cell);
    hover_enter(cell);
    QCoreApplication::processEvents();

    for (QGraphicsView* view : m_page->findChildren<QGraphicsView*>())
        if (view->isVisible() && view->scene())
            collect(view->scene(), m_smallest);
    for (const auto& [owner, smallest] : m_smallest)
        qInfo("%s: %.1f px (\"%s\")", qPrintable(owner), smallest.first, qPrintable(smallest.second));
}

void TestTextSizes::cleanupTestCase()
{
    m_trainer_page.reset();
    m_page.reset();
}

void TestTextSizes::no_text_under_nine_pixels_data()
{
    QTest::addColumn<QString>("element");
    for (const char* element : { "tv::MatrixCell", "tv::ActionFrequencyOverviewContainer", "tv::BetInformation",
             "tv::MatrixContainer", "tv::DetailMatrixViewCell", "tv::AnimatedCircle", "tv::MatrixDetailCell",
             "tv::BettingButton", "tv::ButtonDetailView", "tv::Seat", "tv::ChipsBet", "tv::PotChips",
             "tv::DealerButton", "tv::TimelineEntry", "tv::DropDownSection", "tv::NavigationCell" })
        QTest::newRow(element) << QString(element);
}

// Every element that writes text writes it at 9 pixels or more.
void TestTextSizes::no_text_under_nine_pixels()
{
    QFETCH(QString, element);
    const auto found = m_smallest.find(element);
    QVERIFY2(found != m_smallest.end(), "no text of this element was drawn");
    QVERIFY2(found->second.first >= 9.0,
        qPrintable(QString("\"%1\" at %2 px").arg(found->second.second).arg(found->second.first)));
}

// The trainer's settings page at the same page size, laid out once for all rows.
const Smallest& TestTextSizes::trainer_smallest()
{
    if (m_trainer_page)
        return m_trainer_smallest;
    m_trainer_page = std::make_unique<QWidget>();
    m_trainer_page->resize(PAGE_WIDTH, PAGE_HEIGHT);
    auto* view = new GTOTrainerSettingsView(m_trainer_page.get());
    view->resize(PAGE_WIDTH, PAGE_HEIGHT);
    view->populate_scene();
    m_trainer_page->show();
    if (!QTest::qWaitForWindowExposed(m_trainer_page.get()))
        return m_trainer_smallest;
    while (!view->container()->grid()->is_ready())
        view->container()->grid()->build_next_cells();
    QCoreApplication::processEvents();
    for (QGraphicsView* shown : m_trainer_page->findChildren<QGraphicsView*>())
        if (shown->isVisible() && shown->scene())
            collect(shown->scene(), m_trainer_smallest);
    for (const auto& [owner, found] : m_trainer_smallest)
        qInfo("%s: %.1f px (\"%s\")", qPrintable(owner), found.first, qPrintable(found.second));
    return m_trainer_smallest;
}

void TestTextSizes::trainer_settings_page_data()
{
    QTest::addColumn<QString>("element");
    for (const char* element : { "tv::CustomButton", "tv::GTOTrainerSettingsContainer", "tv::GTOTrainerSpinLabel",
             "tv::GTOTrainerSwitchButton", "tv::SettingsContainer", "tv::TextEdit" })
        QTest::newRow(element) << QString(element);
}

// The trainer's settings page: every element that writes text writes it at 9 pixels or more.
void TestTextSizes::trainer_settings_page()
{
    QFETCH(QString, element);
    const Smallest& smallest = trainer_smallest();
    const auto found = smallest.find(element);
    QVERIFY2(found != smallest.end(), "no text of this element was drawn");
    QVERIFY2(found->second.first >= 9.0,
        qPrintable(QString("\"%1\" at %2 px").arg(found->second.second).arg(found->second.first)));
}

QTEST_MAIN(TestTextSizes)
#include "tst_text_sizes.moc"
