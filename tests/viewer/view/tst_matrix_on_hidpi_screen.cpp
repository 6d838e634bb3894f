// The hand matrix in a window on a screen of device pixel ratio 2, as every HiDPI screen draws it.
#include "matrix_test_support.h"

#include "foundation/hand_tables.h"
#include "foundation/palette.h"
#include "foundation/strategy.h"
#include "viewer/view/matrix/matrix_cell_container.h"

#include <QApplication>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace tv;

class TestMatrixOnHidpiScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::use_program_folder(); }
    void cells_and_labels_at_their_places_data();
    void cells_and_labels_at_their_places();
};

void TestMatrixOnHidpiScreen::cells_and_labels_at_their_places_data()
{
    QTest::addColumn<bool>("locked_elsewhere");
    QTest::newRow("lit") << false;
    QTest::newRow("dimmed by a lock elsewhere") << true;
}

// The view stands away from its window's corner: its painter maps to the window's pixels through that
// place as well as the pixel ratio. The cell's fill and its label show where the cell is.
void TestMatrixOnHidpiScreen::cells_and_labels_at_their_places()
{
    QFETCH(bool, locked_elsewhere);
    QGraphicsScene scene;
    auto* root = new test::SizedRoot();
    scene.addItem(root);
    auto* grid = new MatrixCellContainer(5.0 / 7.0, root);
    grid->add_cells();
    root->resize_to(QSizeF(700, 400));
    grid->change_cell_draw_mode(MatrixCellDrawMode::DEFAULT);
    KeyedHandTypeValues table;
    table.insert_or_assign("AKs", { { "CHECK", 1.0 } });
    table.insert_or_assign("AA", { { "CHECK", 1.0 } });
    grid->update_cell_content(
        HandDict(CombinationActions()), HandTypeDict(table), std::nullopt, MatrixCellMode::STRATEGY);
    if (locked_elsewhere)
        test::press(grid->cell("AA"), Qt::LeftButton);
    MatrixCell* cell = grid->cell("AKs");
    QCOMPARE(cell->opacity(), locked_elsewhere ? 0.3 : 1.0);

    QWidget window;
    window.resize(640, 360);
    auto* view = new QGraphicsView(&scene, &window);
    const QPoint view_at(37, 21);
    view->setGeometry(QRect(view_at, QSize(560, 300)));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setSceneRect(QRectF(0, 0, 560, 300));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    // The screen's pixels from the window's corner (the offscreen screen hands them on as they are).
    const qreal ratio = window.devicePixelRatioF();
    QCOMPARE(ratio, 2.0);

    const QRectF body = cell->sceneBoundingRect().translated(view_at);
    const auto at = [&](qreal fx, qreal fy) {
        return image.pixelColor(
            (QPointF(body.left() + fx * body.width(), body.top() + fy * body.height()) * ratio).toPoint());
    };
    // The fill, faded over the white view when dimmed.
    QColor fill = get_check_call_color();
    if (locked_elsewhere)
        fill = QColor(int(0.7 * 255 + 0.3 * fill.red()), int(0.7 * 255 + 0.3 * fill.green()),
            int(0.7 * 255 + 0.3 * fill.blue()));
    for (const QPointF& point : { QPointF(0.5, 0.85), QPointF(0.08, 0.5) })
        QVERIFY2(test::near(at(point.x(), point.y()), fill, 3), qPrintable(at(point.x(), point.y()).name()));
    // The label's letters in its box: pixels far from the fill.
    const QGraphicsTextItem* label = cell->label();
    const QRectF text
        = cell->mapRectToScene(label->mapRectToParent(label->boundingRect())).translated(view_at);
    const int inked
        = test::count_pixels(image, QRectF(text.topLeft() * ratio, text.size() * ratio).toAlignedRect(),
            [&](QColor c) { return !test::near(c, fill, 40); });
    QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
}

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMatrixOnHidpiScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_matrix_on_hidpi_screen.moc"
