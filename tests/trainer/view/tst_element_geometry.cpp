// Every kind of drawn element that sizes itself from its parent, at two parent sizes: its size and its
// height per width after the parent announces a new geometry.
#include "../../widgets/widget_test_support.h"

#include "trainer/view/settings/gto_trainer_spin_label.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/settings_container.h"
#include "viewer/view/matrix/action_frequency_overview_container.h"
#include "viewer/view/matrix/bet_information_container.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/navigation/checkbox_button.h"
#include "viewer/view/navigation/timeline_entry.h"
#include "viewer/view/table/card.h"
#include "viewer/view/table/chips_bet.h"
#include "viewer/view/table/dealer_button.h"
#include "viewer/view/table/pot_chips.h"
#include "viewer/view/table/seat.h"
#include "widgets/custom_button.h"
#include "widgets/custom_drop_shadow_widget.h"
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
    return {};
}

} // namespace

class TestElementGeometry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }
    void sized_from_parent_data();
    void sized_from_parent();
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
    auto* root = new test::SizedRoot();
    scene.addItem(root);
    const Make make = ::kind(kind);
    QVERIFY(make);
    QCustomGraphicsWidget* element = make(root);
    element->setPos(3, 4);
    // A size it had before: the new one replaces it.
    root->resize_to(QSizeF(300, 300));
    root->resize_to(parent);

    const QSizeF size = element->size();
    QVERIFY2(qAbs(size.width() - expected.width()) < 1e-9 && qAbs(size.height() - expected.height()) < 1e-9,
        qPrintable(QString("%1 x %2").arg(size.width()).arg(size.height())));
    if (height_per_width > 0)
        QVERIFY(qFuzzyCompare(size.height() / size.width(), height_per_width));
    // The parent places its children; a child keeps the place it was given.
    if (kind != "shadow ground")
        QCOMPARE(element->pos(), QPointF(3, 4));
}

QTEST_MAIN(TestElementGeometry)
#include "tst_element_geometry.moc"
