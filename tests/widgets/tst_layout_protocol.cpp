// The one layout pass of the drawn elements: size (and, for the few that place themselves, position)
// from the parent, set when changed, announced, then the children placed; and what a pass does when
// the geometry did not change.
#include "widget_test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace tv;

namespace {

// An element whose size and placing the test chooses.
class Probe : public QCustomGraphicsWidget {
public:
    explicit Probe(QGraphicsItem* parent = nullptr)
        : QCustomGraphicsWidget(1.0, parent)
    {
    }

    // Left unset, sizing and standing yield no value: the element then has nothing to size from,
    // or leaves its position to its parent.
    std::function<std::optional<QSizeF>()> sizing;
    std::function<std::optional<QPointF>()> standing;
    std::function<void()> placing;
    // Counts the passes that reached the placing step, whether or not a placing callback is set.
    int places = 0;

    void when_unchanged(WhenUnchanged policy) { set_when_unchanged(policy); }

protected:
    std::optional<QSizeF> size_from_parent() const override { return sizing ? sizing() : std::nullopt; }
    std::optional<QPointF> pos_from_parent() const override { return standing ? standing() : std::nullopt; }
    void place_children() override
    {
        ++places;
        if (placing)
            placing();
    }
};

} // namespace

class TestLayoutProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void children_resize_before_the_parent_places_them();
    void unchanged_size_data();
    void unchanged_size();
    void bare_element_has_no_layout();
};

// The order under test is parent size, child size, then the parent placing its children. At 400
// wide the child becomes 400 / 4 = 100 wide and is set at 400 - 100 = 300; at 800 it becomes 200
// wide and goes to 600. A parent that placed too early would use the child's old width and put it
// in the wrong spot.
void TestLayoutProtocol::children_resize_before_the_parent_places_them()
{
    QGraphicsScene scene;
    auto* parent = new Probe();
    scene.addItem(parent);
    QSizeF wanted(400, 200);
    parent->sizing = [&] { return wanted; };
    auto* child = new Probe(parent);
    // Reads the parent's current size, so it is right only if the parent was resized first.
    child->sizing = [child] { return QSizeF(child->parentWidget()->size().width() / 4, 10); };
    QSizeF parent_seen_by_child;
    // Records what the parent's size is while the child is still in its own pass.
    child->placing = [&] { parent_seen_by_child = parent->size(); };
    QSizeF child_when_placed;
    parent->placing = [&] {
        child_when_placed = child->size();
        child->setPos(parent->size().width() - child->size().width(), 0);
    };

    parent->setPos(5, 6);
    parent->update_geometry();
    // The parent names no position of its own, so the (5, 6) set by hand survives the pass.
    QCOMPARE(parent->geometry(), QRectF(5, 6, 400, 200));
    QCOMPARE(parent_seen_by_child, QSizeF(400, 200));
    QCOMPARE(child_when_placed, QSizeF(100, 10));
    QCOMPARE(child->pos(), QPointF(300, 0));

    wanted = QSizeF(800, 100);
    parent->update_geometry();
    QCOMPARE(child_when_placed, QSizeF(200, 10));
    QCOMPARE(child->pos(), QPointF(600, 0));
}

// With the same size and no place of its own, STOP does nothing, PLACE only places the children,
// and ANNOUNCE does both steps. A new size or a new place counts as a change and gives one
// announcement and one placing in the STOP and PLACE rows.
void TestLayoutProtocol::unchanged_size_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<bool>("has_size");
    QTest::addColumn<bool>("changed");
    // Where the element says it stands: nowhere (its parent places it), where it is, or elsewhere.
    QTest::addColumn<int>("stands");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("placed");

    using W = Probe::WhenUnchanged;
    QTest::newRow("stop, new size") << int(W::STOP) << true << true << 0 << 1 << 1;
    QTest::newRow("stop, same size") << int(W::STOP) << true << false << 0 << 0 << 0;
    QTest::newRow("place, new size") << int(W::PLACE) << true << true << 0 << 1 << 1;
    QTest::newRow("place, same size") << int(W::PLACE) << true << false << 0 << 0 << 1;
    QTest::newRow("announce, new size") << int(W::ANNOUNCE) << true << true << 0 << 1 << 1;
    QTest::newRow("announce, same size") << int(W::ANNOUNCE) << true << false << 0 << 1 << 1;
    QTest::newRow("announce, nothing to size from") << int(W::ANNOUNCE) << false << false << 0 << 0 << 0;
    QTest::newRow("place, nothing to size from") << int(W::PLACE) << false << false << 0 << 0 << 0;
    QTest::newRow("stop, same size and place") << int(W::STOP) << true << false << 1 << 0 << 0;
    QTest::newRow("stop, same size, new place") << int(W::STOP) << true << false << 2 << 1 << 1;
    QTest::newRow("stop, new size, same place") << int(W::STOP) << true << true << 1 << 1 << 1;
    QTest::newRow("place, same size, new place") << int(W::PLACE) << true << false << 2 << 1 << 1;
    QTest::newRow("place, same size and place") << int(W::PLACE) << true << false << 1 << 0 << 1;
    // A missing size ends the pass before the position is considered, so the new place is not
    // taken up either.
    QTest::newRow("stop, nothing to size from, new place") << int(W::STOP) << false << false << 2 << 0 << 0;
}

void TestLayoutProtocol::unchanged_size()
{
    QFETCH(int, policy);
    QFETCH(bool, has_size);
    QFETCH(bool, changed);
    QFETCH(int, stands);
    QFETCH(int, announced);
    QFETCH(int, placed);

    QGraphicsScene scene;
    auto* element = new Probe();
    scene.addItem(element);
    element->when_unchanged(Probe::WhenUnchanged(policy));
    // Runs before the spy exists, so its own signal is not counted. The places counter is not
    // reset, so the rows expecting 0 also require that setting the geometry places no children.
    element->setGeometry(10, 20, 100, 40);
    // One pixel of height is the whole difference, enough to count as a new size.
    const QSizeF next = changed ? QSizeF(100, 41) : QSizeF(100, 40);
    element->sizing = [&]() -> std::optional<QSizeF> {
        if (!has_size)
            return std::nullopt;
        return next;
    };
    // Only a stands value of 2 moves the element, from y 20 to 25. For 0 and 1 this equals the
    // starting position, which lets one expression serve the final comparison.
    const QPointF place = stands == 2 ? QPointF(10, 25) : QPointF(10, 20);
    if (stands > 0)
        element->standing = [&]() -> std::optional<QPointF> { return place; };
    QSignalSpy spy(element, &QCustomGraphicsWidget::geometry_changed_signal);
    element->update_geometry();
    QCOMPARE(spy.count(), announced);
    QCOMPARE(element->places, placed);
    // Without a place of its own the position is the parent's to set: a pass keeps it.
    QCOMPARE(element->geometry(), has_size ? QRectF(place, next) : QRectF(QPointF(10, 20), QSizeF(100, 40)));
}

// The plain base class, with no overrides, must ignore its parent's resize. Doubling the root from
// 300 x 100 to 600 x 200 would show up here if the 0.5 passed to the constructor were applied.
void TestLayoutProtocol::bare_element_has_no_layout()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(300, 100));
    scene.addItem(root);
    auto* bare = new QCustomGraphicsWidget(0.5, root);
    bare->setGeometry(0, 0, 30, 20);
    // Attached after the geometry is set by hand, so only signals caused by the root's resize
    // would count.
    QSignalSpy spy(bare, &QCustomGraphicsWidget::geometry_changed_signal);
    root->resize_to(QSizeF(600, 200));
    QCOMPARE(bare->geometry(), QRectF(0, 0, 30, 20));
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(TestLayoutProtocol)
#include "tst_layout_protocol.moc"
