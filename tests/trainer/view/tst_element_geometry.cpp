// Every kind of drawn element, at two sizes of what it sizes itself from: an element that follows its
// parent item after the parent announces a new geometry (its size and height per width; where it stands
// for the few that place themselves), and an element handed a scene or view rectangle after a new one.
#include "widgets/widget_test_support.h"

#include "shell/feature_development_feature_container.h"
#include "trainer/view/history/session_history_cell.h"
#include "trainer/view/settings/board_cell.h"
#include "trainer/view/settings/gto_trainer_spin_label.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/on_off_switch.h"
#include "trainer/view/settings/settings_container.h"
#include "trainer/view/window/action_cell.h"
#include "trainer/view/window/gto_trainer_board_cell.h"
#include "trainer/view/window/hand_history_cell.h"
#include "trainer/view/window/session_stats_cell.h"
#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/action_frequency_overview_container.h"
#include "viewer/view/matrix/bet_information_container.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_cell_container.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/checkbox_button.h"
#include "viewer/view/navigation/checkbox_section.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/navigation_cell.h"
#include "viewer/view/navigation/postflop_navigation_container.h"
#include "viewer/view/navigation/previous_actions_container.h"
#include "viewer/view/navigation/table_navigation_container.h"
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/chips_bet.h"
#include "viewer/view/table/dealer_button.h"
#include "viewer/view/table/pot_chips.h"
#include "viewer/view/table/seat.h"
#include "viewer/view/table/table_container.h"
#include "widgets/custom_button.h"
#include "widgets/custom_drop_shadow_widget.h"
#include "widgets/error_message_widget.h"
#include "widgets/loading_indicator.h"
#include "widgets/text_edit.h"

#include <QGraphicsScene>
#include <QTest>

#include <functional>

using namespace tv;

namespace {

using Make = std::function<QCustomGraphicsWidget*(QGraphicsItem* parent)>;

Make kind(const QString& name)
{
    if (name == "button")
        return [](QGraphicsItem* p) { return new CustomButton("OK", 0.2, 0.5, p); };
    if (name == "field")
        return [](QGraphicsItem* p) { return new TextEdit("Username", 0.1, 0.8, {}, p); };
    if (name == "multiline field")
        return [](QGraphicsItem* p) { return new MultilineTextEdit("Notes", 0.3, 0.9, p); };
    if (name == "shadow ground")
        return [](QGraphicsItem* p) {
            return CustomDropShadowWidget::ground_of(static_cast<QGraphicsWidget*>(p));
        };
    if (name == "card")
        return [](QGraphicsItem* p) { return new Card(0.3, "spades", p); };
    if (name == "seat")
        return [](QGraphicsItem* p) { return new Seat(0.2, "BTN", "100", p); };
    if (name == "chips")
        return [](QGraphicsItem* p) { return new ChipsBet(0.05, "2.5", Player::SB, p); };
    if (name == "pot")
        return [](QGraphicsItem* p) { return new PotChips(0.1, "5", p); };
    if (name == "dealer button")
        return [](QGraphicsItem* p) { return new DealerButton(0.04, "D", p); };
    if (name == "timeline entry")
        return [](QGraphicsItem* p) { return new TimelineEntry("BB", 0.5, p); };
    if (name == "active timeline entry")
        return [](QGraphicsItem* p) { return new TimelineEntry("BB", 0.5, p, CircleState::ACTIVE); };
    if (name == "checkbox")
        return [](QGraphicsItem* p) { return new CheckboxButton(0.4, p, 80); };
    if (name == "matrix")
        return [](QGraphicsItem* p) { return new MatrixCellContainer(0.6, p); };
    if (name == "frequency overview")
        return [](QGraphicsItem* p) {
            return new ActionFrequencyOverviewContainer(0.8, ActionFrequencyMode::STRATEGY, {}, p);
        };
    if (name == "bet information")
        return [](QGraphicsItem* p) { return new BetInformationContainer(0.8, p); };
    if (name == "segmented switch")
        return [](QGraphicsItem* p) { return new GTOTrainerSwitchButton(0.3, p); };
    if (name == "spin label")
        return [](QGraphicsItem* p) { return new GTOTrainerSpinLabel(0.25, p); };
    if (name == "settings box, one column")
        return [](QGraphicsItem* p) {
            auto* box = new SettingsContainer(0.2, p);
            box->add_settings({ "All", "SB", "BB" });
            return box;
        };
    if (name == "settings box, two columns")
        return [](QGraphicsItem* p) {
            auto* box = new SettingsContainer(0.2, p);
            box->add_settings({ "All", "A", "B", "C", "D", "E", "F" });
            box->set_layout(4);
            return box;
        };
    if (name == "on/off switch")
        return [](QGraphicsItem* p) { return new OnOffSwitch(0.3, p); };
    if (name == "arrow button")
        return [](QGraphicsItem* p) { return new ArrowNavigationButton(QRectF(0, 0, 10, 10), {}, p, 80); };
    if (name == "action row")
        return [](QGraphicsItem* p) {
            return new SingleActionRow({ "CALL", "50.0", "1.00", "Best" }, false, false, p);
        };
    if (name == "checkbox section")
        return [](QGraphicsItem* p) { return new CheckboxSection(QRectF(), 0.2, {}, p); };
    if (name == "drop-down section")
        return [](QGraphicsItem* p) {
            auto* section = new DropDownSection(QRectF(), 0.3, {}, p);
            section->set_margin_factor(0.4);
            return section;
        };
    if (name == "first list entry")
        return [](QGraphicsItem* p) { return new NavigationCell(QRectF(), "BTN", 0, p); };
    if (name == "third list entry")
        return [](QGraphicsItem* p) { return new NavigationCell(QRectF(), "SB", 2, p); };
    return {};
}

// Elements sized from a rectangle they are handed: the roots of their scenes and the rows of lists.
Make root_kind(const QString& name)
{
    if (name == "session row")
        return [](QGraphicsItem*) { return new SessionHistoryCell(1.0, SessionSummary {}); };
    if (name == "hand row")
        return [](QGraphicsItem*) { return new HandHistoryCell(); };
    if (name == "street cell")
        return [](QGraphicsItem*) {
            auto* cell = new hand_info::BoardCell();
            cell->add_content("Flop", "Pot: 5.0", { "Ah", "7c", "2d" });
            return cell;
        };
    if (name == "decision cell")
        return [](QGraphicsItem*) {
            auto* cell = new ActionCell();
            cell->set_headline("BB");
            cell->add_row({ "Action", "Freq", "EV", "Grade" }, false, true);
            cell->add_row({ "CALL", "50.0", "1.00", "Best" }, true, false);
            return cell;
        };
    if (name == "stats card")
        return [](QGraphicsItem*) { return new SessionStatsCell("EV Loss", { "Hand", "Action" }, 0.6); };
    if (name == "flop cell")
        return [](QGraphicsItem*) {
            auto* cell = new BoardCell(0.1);
            cell->add_cards({ "Ah", "7c", "2d" });
            return cell;
        };
    if (name == "betting row")
        return [](QGraphicsItem*) { return new BettingButtonContainer(QRectF(0, 0, 100, 100), 0.2); };
    if (name == "timeline")
        return [](QGraphicsItem*) { return new PreviousActionsContainer(QRectF(0, 0, 100, 100), 0.3); };
    if (name == "table")
        return [](QGraphicsItem*) {
            auto* model = new PostflopPokerTableModel();
            auto* table = new TableContainer(QRectF(0, 0, 100, 100), 0.5, model);
            model->setParent(table);
            return table;
        };
    if (name == "spot chooser")
        return [](QGraphicsItem*) {
            return new TableNavigationContainer(QRectF(0, 0, 100, 100), 1.0 / 15, nullptr, nullptr);
        };
    if (name == "mode bar")
        return [](QGraphicsItem*) { return new PostflopNavigationContainer(QRectF(0, 0, 100, 100), 0.1); };
    if (name == "matrix panel")
        return [](QGraphicsItem*) { return new MatrixContainer(20.0 / 29.0, nullptr); };
    if (name == "combination strip")
        return [](QGraphicsItem*) { return new MatrixDetailCellContainer(0.5, 5.0 / 18.0); };
    if (name == "message card")
        return [](QGraphicsItem*) { return new ErrorMessageWidget(0.42, 100.0 / 121.0, nullptr); };
    if (name == "busy animation")
        return [](QGraphicsItem*) { return new LoadingIndicator(); };
    if (name == "feature box")
        return [](QGraphicsItem*) {
            auto* box = new DevelopmentFeatureContainer(0.3);
            box->set_name("Hand replayer");
            box->set_description("Step through a stored hand street by street.");
            return box;
        };
    return {};
}

// The element of that kind in a parent of the scene, placed at (3, 4), after the parent took a first
// size and then the given one; null for an unknown kind.
QCustomGraphicsWidget* in_resized_parent(QGraphicsScene& scene, const QString& name, QSizeF parent)
{
    const Make make = kind(name);
    if (!make)
        return nullptr;
    auto* root = new test::SizedRoot();
    scene.addItem(root);
    QCustomGraphicsWidget* element = make(root);
    element->setPos(3, 4);
    // A size it had before: the new one replaces it.
    root->resize_to(QSizeF(300, 300));
    root->resize_to(parent);
    return element;
}

// The element's size matches, to rounding.
bool same_size(QSizeF size, QSizeF expected)
{
    return qAbs(size.width() - expected.width()) < 1e-9 && qAbs(size.height() - expected.height()) < 1e-9;
}

} // namespace

class TestElementGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }
    void sized_from_parent_data();
    void sized_from_parent();
    void placed_from_parent_data();
    void placed_from_parent();
    void sized_from_rect_data();
    void sized_from_rect();
};

void TestElementGeometry::sized_from_parent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSizeF>("parent");
    QTest::addColumn<QSizeF>("expected");
    // Height per width; 0 where the width is a factor of its own and the ratio follows the parent.
    QTest::addColumn<qreal>("height_per_width");

    struct Row {
        const char* kind;
        QSizeF (*size)(QSizeF parent);
        qreal height_per_width;
    };
    const Row rows[] = {
        // Height and width each a factor of the parent's.
        { "button", [](QSizeF p) { return QSizeF(0.5 * p.width(), 0.2 * p.height()); }, 0 },
        { "field", [](QSizeF p) { return QSizeF(0.8 * p.width(), 0.1 * p.height()); }, 0 },
        { "multiline field", [](QSizeF p) { return QSizeF(0.9 * p.width(), 0.3 * p.height()); }, 0 },
        { "shadow ground", [](QSizeF p) { return p; }, 0 },
        // Height a factor of the parent's, width from the height per width.
        { "card", [](QSizeF p) { return QSizeF(0.3 * p.height() / 1.56, 0.3 * p.height()); }, 1.56 },
        { "seat", [](QSizeF p) { return QSizeF(0.2 * p.height() * 23 / 5, 0.2 * p.height()); }, 5.0 / 23 },
        { "chips", [](QSizeF p) { return QSizeF(0.05 * p.height() / 2, 0.05 * p.height()); }, 2.0 },
        { "pot", [](QSizeF p) { return QSizeF(0.1 * p.height() / 0.5, 0.1 * p.height()); }, 0.5 },
        { "dealer button", [](QSizeF p) { return QSizeF(0.04 * p.height(), 0.04 * p.height()); }, 1.0 },
        { "timeline entry", [](QSizeF p) { return QSizeF(0.5 * p.height(), 0.5 * p.height()); }, 1.0 },
        { "active timeline entry", [](QSizeF p) { return QSizeF(0.6 * p.height(), 0.6 * p.height()); }, 1.0 },
        // The box around the icon: the icon is 100 - padding per cent of it.
        { "checkbox", [](QSizeF p) { return QSizeF(2 * p.height(), 2 * p.height()); }, 1.0 },
        // Width a factor of the parent's, height from the height per width.
        { "matrix", [](QSizeF p) { return QSizeF(0.6 * p.width(), 0.6 * p.width() * 5 / 7); }, 5.0 / 7 },
        { "frequency overview", [](QSizeF p) { return QSizeF(0.8 * p.width(), 0.8 * p.width() / 15); },
            1.0 / 15 },
        { "bet information", [](QSizeF p) { return QSizeF(0.8 * p.width(), 0.8 * p.width() / 15); },
            1.0 / 15 },
        { "segmented switch", [](QSizeF p) { return QSizeF(0.3 * p.width(), 0.3 * p.width() * 0.44); },
            0.44 },
        { "spin label", [](QSizeF p) { return QSizeF(0.25 * p.width(), 0.25 * p.width() * 0.44); }, 0.44 },
        // Each column 0.9 of the width factor wide; the box is 0.9 x 0.9 x columns as wide as high.
        { "settings box, one column",
            [](QSizeF p) { return QSizeF(0.2 * 0.9 * p.width(), 0.2 * 0.9 * p.width() / 0.81); }, 1 / 0.81 },
        { "settings box, two columns",
            [](QSizeF p) { return QSizeF(0.2 * 2 * 0.9 * p.width(), 0.2 * 2 * 0.9 * p.width() / 1.62); },
            1 / 1.62 },
        // The image's own proportions (48 x 26) at a share of the parent's height.
        { "on/off switch", [](QSizeF p) { return QSizeF(0.3 * p.height() * 48 / 26, 0.3 * p.height()); },
            26.0 / 48 },
        // A circle of a quarter of the parent's height, 80 per cent of its square box.
        { "arrow button", [](QSizeF p) { return QSizeF(p.height() / 4 / 0.2, p.height() / 4 / 0.2); }, 1.0 },
        // The cell's width less its two borders, 13 times as wide as high.
        { "action row",
            [](QSizeF p) {
                const qreal w = p.width() * (1 - 2.0 / 120);
                return QSizeF(w, w / 13);
            },
            1.0 / 13 },
    };
    for (const QSizeF parent : { QSizeF(1000, 50), QSizeF(640, 900) })
        for (const Row& row : rows)
            QTest::addRow("%s in %gx%g", row.kind, parent.width(), parent.height())
                << QString(row.kind) << parent << row.size(parent) << row.height_per_width;
}

void TestElementGeometry::sized_from_parent()
{
    QFETCH(QString, kind);
    QFETCH(QSizeF, parent);
    QFETCH(QSizeF, expected);
    QFETCH(qreal, height_per_width);

    QGraphicsScene scene;
    QCustomGraphicsWidget* element = in_resized_parent(scene, kind, parent);
    QVERIFY(element);

    const QSizeF size = element->size();
    QVERIFY2(qAbs(size.width() - expected.width()) < 1e-9 && qAbs(size.height() - expected.height()) < 1e-9,
        qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
    if (height_per_width > 0)
        QVERIFY(qFuzzyCompare(size.height() / size.width(), height_per_width));
    // The parent places its children; a child keeps the place it was given.
    if (kind != "shadow ground")
        QCOMPARE(element->pos(), QPointF(3, 4));
}

void TestElementGeometry::placed_from_parent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSizeF>("parent");
    QTest::addColumn<QRectF>("expected");

    struct Row {
        const char* kind;
        QRectF (*rect)(QSizeF parent);
    };
    const Row rows[] = {
        // A share of the bar's width at its height, at its left margin.
        { "checkbox section", [](QSizeF p) { return QRectF(0, 0, 0.2 * p.width(), p.height()); } },
        { "drop-down section",
            [](QSizeF p) { return QRectF(0.4 * p.width(), 0, 0.3 * p.width(), p.height()); } },
        // Half the section's height, one below the other under the section, as wide as it.
        { "first list entry", [](QSizeF p) { return QRectF(0, p.height(), p.width(), p.height() / 2); } },
        { "third list entry",
            [](QSizeF p) { return QRectF(0, p.height() + p.height(), p.width(), p.height() / 2); } },
    };
    for (const QSizeF parent : { QSizeF(1000, 50), QSizeF(640, 900) })
        for (const Row& row : rows)
            QTest::addRow("%s in %gx%g", row.kind, parent.width(), parent.height())
                << QString(row.kind) << parent << row.rect(parent);
}

void TestElementGeometry::placed_from_parent()
{
    QFETCH(QString, kind);
    QFETCH(QSizeF, parent);
    QFETCH(QRectF, expected);

    QGraphicsScene scene;
    QCustomGraphicsWidget* element = in_resized_parent(scene, kind, parent);
    QVERIFY(element);

    const QRectF geometry = element->geometry();
    QVERIFY2(same_size(geometry.size(), expected.size()) && qAbs(geometry.x() - expected.x()) < 1e-9
            && qAbs(geometry.y() - expected.y()) < 1e-9,
        qPrintable(QString("%1, %2, %3 x %4")
                       .arg(geometry.x())
                       .arg(geometry.y())
                       .arg(geometry.width())
                       .arg(geometry.height())));
}

void TestElementGeometry::sized_from_rect_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSizeF>("rect");
    QTest::addColumn<QSizeF>("expected");

    struct Row {
        const char* kind;
        // A height below zero: the element's content sets it (checked against the content below).
        QSizeF (*size)(QSizeF rect);
    };
    const Row rows[] = {
        { "session row", [](QSizeF r) { return QSizeF(r.width(), r.width() / 42); } },
        { "hand row", [](QSizeF r) { return QSizeF(0.95 * r.width(), 0.95 * r.width() / 22); } },
        { "street cell", [](QSizeF r) { return QSizeF(0.95 * r.width(), 0.33 * 0.95 * r.width()); } },
        { "decision cell", [](QSizeF r) { return QSizeF(0.95 * r.width(), -1); } },
        { "stats card", [](QSizeF r) { return QSizeF(0.42 * r.width(), 0.6 * 0.42 * r.width()); } },
        { "flop cell", [](QSizeF r) { return QSizeF(0.1 * r.width(), 0.1 * r.width() / 2.5); } },
        // A share of the rectangle's height, at most a fixed share of its width.
        { "betting row",
            [](QSizeF r) { return QSizeF(r.width(), std::min(0.2 * r.height(), 0.1 * r.width())); } },
        { "timeline", [](QSizeF r) { return QSizeF(r.width(), std::min(0.3 * r.height(), r.width() / 6)); } },
        { "table", [](QSizeF r) { return QSizeF(r.width(), std::min(0.5 * r.height(), 0.5 * r.width())); } },
        { "spot chooser", [](QSizeF r) { return QSizeF(r.width(), r.height() / 15); } },
        { "mode bar", [](QSizeF r) { return QSizeF(r.width(), 0.1 * r.height()); } },
        // The width a share of the rectangle's, the height from the height per width.
        { "matrix panel", [](QSizeF r) { return QSizeF(r.width(), r.width() * 20 / 29); } },
        { "combination strip", [](QSizeF r) { return QSizeF(0.5 * r.width(), 0.5 * r.width() * 5 / 9); } },
        // The height a share of the rectangle's, the width from the height per width.
        { "message card", [](QSizeF r) { return QSizeF(0.42 * r.height() * 121 / 100, 0.42 * r.height()); } },
        { "busy animation", [](QSizeF r) { return r; } },
        { "feature box", [](QSizeF r) { return QSizeF(0.7 * r.width(), -1); } },
    };
    for (const QSizeF rect : { QSizeF(1600, 1000), QSizeF(1000, 650) })
        for (const Row& row : rows)
            QTest::addRow("%s in %gx%g", row.kind, rect.width(), rect.height())
                << QString(row.kind) << rect << row.size(rect);
}

void TestElementGeometry::sized_from_rect()
{
    QFETCH(QString, kind);
    QFETCH(QSizeF, rect);
    QFETCH(QSizeF, expected);

    QGraphicsScene scene;
    const Make make = root_kind(kind);
    QVERIFY(make);
    QCustomGraphicsWidget* element = make(nullptr);
    scene.addItem(element);
    element->setPos(3, 4);
    // A rectangle it had before: the new one replaces it.
    element->update_geometry(QRectF(0, 0, 300, 300));
    element->update_geometry(QRectF(QPointF(), rect));

    QSizeF size = element->size();
    if (expected.height() < 0) {
        // The height its content needs at this width, taken in the same pass.
        if (const auto* cell = qobject_cast<ActionCell*>(element)) {
            const SingleActionRow* last = cell->rows().back();
            expected.setHeight(last->y() + last->size().height() + size.width() / 30);
        } else {
            expected.setHeight(rect.height() * element->relative_height_factor());
        }
    }
    QVERIFY2(same_size(size, expected), qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
    // Whoever hands the rectangle places the element.
    QCOMPARE(element->pos(), QPointF(3, 4));
}

QTEST_MAIN(TestElementGeometry)
#include "tst_element_geometry.moc"
