// The hand matrix on a content change: new tables for the 169 cells, then one full repaint.
#include "gui_bench_main.h"
#include "same_pixels.h"

#include "foundation/constants.h"
#include "foundation/hand_tables.h"
#include "viewer/view/matrix/matrix_cell_container.h"
#include "viewer/view/matrix/matrix_container.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace tv;

namespace {

struct Strategy {
    CombinationActions by_combination;
    KeyedHandTypeValues by_hand_type;
    CombinationValues range;
};

const Strategy& strategy()
{
    static const Strategy tables = [] {
        Strategy out;
        int i = 0;
        for (const auto combo : pio_hand_order) {
            const double fold = (i++ % 10) / 10.0;
            out.by_combination.insert_or_assign(combo,
                { { "FOLD", fold }, { "CALL", (1 - fold) / 2 }, { "RAISE 2.5", (1 - fold) / 4 },
                    { "RAISE 9.0", (1 - fold) / 8 }, { "ALLIN", (1 - fold) / 8 } });
            out.range.insert_or_assign(combo, (i % 7) / 6.0);
        }
        for (const auto type : HAND_MATRIX_SEQUENCE)
            out.by_hand_type.insert_or_assign(type,
                { { "FOLD", 0.3 }, { "CALL", 0.3 }, { "RAISE 2.5", 0.2 }, { "RAISE 9.0", 0.1 },
                    { "ALLIN", 0.1 } });
        return out;
    }();
    return tables;
}

struct Scene {
    QGraphicsScene scene;
    MatrixContainer* panel = new MatrixContainer(20.0 / 29.0, nullptr);
    QImage image { 1400, 966, QImage::Format_ARGB32_Premultiplied };
    Scene()
    {
        scene.addItem(panel);
        scene.setSceneRect(0, 0, 1400, 966);
    }
    void render()
    {
        QPainter painter(&image);
        scene.render(&painter);
    }
};

void update_strategy(benchmark::State& state)
{
    Scene s;
    const Strategy& tables = strategy();
    for (auto _ : state)
        s.panel->update_matrix(HandDict(tables.by_combination), HandTypeDict(tables.by_hand_type),
            MatrixCellMode::STRATEGY, tables.range);
    state.SetLabel("169 cells, bar and boxes, range-weighted shares");
}

void repaint_strategy(benchmark::State& state)
{
    Scene s;
    const Strategy& tables = strategy();
    s.panel->update_matrix(HandDict(tables.by_combination), HandTypeDict(tables.by_hand_type),
        MatrixCellMode::STRATEGY, tables.range);
    for (auto _ : state)
        s.render();
    state.SetLabel("whole panel at 1400 px; colours read from the settings file per cell");
}

// The second table of a step: fewer hand types in range (the rest fall back to plain cells) and other
// shares, so labels change weight and colour and the fills change.
const Strategy& other_strategy()
{
    static const Strategy tables = [] {
        Strategy out;
        int i = 0;
        for (const auto combo : pio_hand_order) {
            const double bet = (i++ % 4) / 4.0;
            out.by_combination.insert_or_assign(combo, { { "CHECK", 1 - bet }, { "BET 3.3", bet } });
            out.range.insert_or_assign(combo, (i % 3) / 2.0);
        }
        int t = 0;
        for (const auto type : HAND_MATRIX_SEQUENCE) {
            const double bet = (t++ % 5) / 4.0;
            if (t % 2 == 0)
                out.by_hand_type.insert_or_assign(type, { { "CHECK", 1 - bet }, { "BET 3.3", bet } });
        }
        return out;
    }();
    return tables;
}

// One node step as the page sees it: the other table's content, then the first paint.
void step_and_paint(benchmark::State& state)
{
    Scene s;
    const Strategy* tables[2] = { &strategy(), &other_strategy() };
    int turn = 0;
    for (auto _ : state) {
        const Strategy& t = *tables[turn];
        turn = 1 - turn;
        s.panel->update_matrix(
            HandDict(t.by_combination), HandTypeDict(t.by_hand_type), MatrixCellMode::STRATEGY, t.range);
        s.render();
    }
    state.SetLabel("content alternates between two nodes, each followed by a whole repaint");
}

constexpr int GRID_WIDTH = 780;
constexpr int GRID_HEIGHT = 557; // 5/7 of the width

// A plain parent of the grid's width that announces its geometry like a laid-out panel.
class SizedRoot : public QCustomGraphicsWidget {
public:
    SizedRoot() { setGeometry(QRectF(0, 0, GRID_WIDTH, GRID_HEIGHT)); }
    void update_geometry() override { Q_EMIT geometry_changed_signal(); }
};

// The scene onto the painter one to one in scene units, at any device pixel ratio.
void render_scene(QGraphicsScene& scene, QPainter& painter)
{
    scene.render(&painter, QRectF(QPointF(), scene.sceneRect().size()), scene.sceneRect());
}

// The 13 by 13 grid alone, 780 px wide, with a five-action strategy in every cell, at a device pixel
// ratio and a scene position.
struct Grid {
    QGraphicsScene scene;
    SizedRoot* root = new SizedRoot;
    MatrixCellContainer* cells = nullptr;
    qreal ratio;
    QPointF at;

    explicit Grid(qreal device_ratio = 1.0, QPointF position = QPointF())
        : ratio(device_ratio)
        , at(position)
    {
        scene.addItem(root);
        root->setPos(at);
        cells = new MatrixCellContainer(1.0, root);
        QObject::connect(root, &QCustomGraphicsWidget::geometry_changed_signal, cells,
            qOverload<>(&MatrixCellContainer::update_geometry));
        cells->update_geometry();
        cells->add_cells();
        scene.setSceneRect(0, 0, GRID_WIDTH + 1, GRID_HEIGHT + 1);
        const Strategy& tables = strategy();
        cells->update_cell_content(HandDict(tables.by_combination), HandTypeDict(tables.by_hand_type),
            tables.range, MatrixCellMode::STRATEGY);
    }
    QImage canvas() const
    {
        QImage image(QSize(GRID_WIDTH + 1, GRID_HEIGHT + 1) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        return image;
    }
    void render(QImage& image)
    {
        QPainter painter(&image);
        render_scene(scene, painter);
    }
};

// A picture of items as the program keeps one: drawn by their own paint into a clear image at their
// fraction of a pixel, laid on at whole pixels.
struct KeptPicture {
    QPointF at; // in scene units, on whole device pixels
    QImage image;
    // The same in device pixels, laid on one to one (no scaling by the device pixel ratio on the way).
    QPoint corner;
    QImage pixels;
};

void paint_item(QPainter& painter, QGraphicsItem* item, const QTransform& to_image, bool children)
{
    if (!item->isVisible())
        return;
    painter.save();
    painter.setWorldTransform(item->sceneTransform() * to_image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item->boundingRect();
    option.rect = option.exposedRect.toAlignedRect();
    item->paint(&painter, &option, nullptr);
    painter.restore();
    if (children)
        for (QGraphicsItem* child : item->childItems())
            paint_item(painter, child, to_image, true);
}

KeptPicture picture_of(QGraphicsItem* item, bool children, qreal ratio)
{
    QRectF bounds = item->sceneBoundingRect();
    if (children)
        bounds |= item->mapRectToScene(item->childrenBoundingRect());
    const QRectF device(bounds.topLeft() * ratio, bounds.size() * ratio);
    const QPoint corner(int(std::floor(device.left())) - 1, int(std::floor(device.top())) - 1);
    const QSize size(
        int(std::ceil(device.right())) + 1 - corner.x(), int(std::ceil(device.bottom())) + 1 - corner.y());
    KeptPicture picture { QPointF(corner) / ratio, QImage(size, QImage::Format_ARGB32_Premultiplied), corner,
        QImage() };
    picture.image.setDevicePixelRatio(ratio);
    picture.image.fill(Qt::transparent);
    QPainter painter(&picture.image);
    paint_item(painter, item, QTransform::fromTranslate(-picture.at.x(), -picture.at.y()), children);
    painter.end();
    picture.pixels = picture.image;
    picture.pixels.setDevicePixelRatio(1.0);
    return picture;
}

std::string grid_name(qreal ratio, QPointF at)
{
    std::string name = "grid repaint 780x557, 169 strategy cells";
    if (ratio != 1.0)
        name += ", device pixel ratio " + std::to_string(int(ratio));
    if (at != QPointF())
        name += ", at a fractional scene position";
    return name;
}

const QPointF FRACTIONAL(0.37, 0.61);

void repaint_grid(benchmark::State& state, qreal ratio, QPointF at)
{
    Grid grid(ratio, at);
    QImage image = grid.canvas();
    for (auto _ : state)
        grid.render(image);
    state.SetLabel(ratio == 1.0 && at == QPointF() ? "target <= 3 ms and <= 3x the kept pictures below"
                                                   : "target <= 3x its kept pictures below");
}

// The floors: the same cells' pictures, made once by the cells' own paint, laid on again, over the
// grid's rounded backing drawn as the grid draws it (a plain fill costs less than a picture of it: at
// ratio 2 the picture was half the floor).
void kept_pictures_floor(benchmark::State& state, qreal ratio, QPointF at)
{
    const std::string label = "floor of \"" + grid_name(ratio, at)
        + "\"; the cells' pictures with their labels, "
          "drawImage, on the grid's rounded fill";
    state.SetLabel(label);
    Grid grid(ratio, at);
    const QTransform to_grid = grid.cells->sceneTransform();
    const QRectF backing(QPointF(), grid.cells->size());
    const qreal radius = backing.width() / 80;
    std::vector<KeptPicture> pictures;
    for (MatrixCell* cell : grid.cells->cells())
        pictures.push_back(picture_of(cell, true, ratio));
    QImage figure = grid.canvas();
    grid.render(figure);
    QImage image = grid.canvas();
    const auto lay_on = [&] {
        QPainter painter(&image);
        painter.setWorldTransform(to_grid);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(backing, radius, radius);
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
        for (const KeptPicture& picture : pictures)
            painter.drawImage(picture.corner, picture.pixels);
    };
    lay_on();
    std::string note;
    if (!same_pixels(state, figure, image, note))
        return;
    for (auto _ : state)
        lay_on();
    state.SetLabel(label + "; " + std::to_string(pictures.size()) + " of them; " + note);
}

// The grid's rounded fill as the grid draws it, under every item.
class BackedScene : public QGraphicsScene {
public:
    QTransform to_grid;
    QRectF backing;
    qreal radius = 0;

protected:
    void drawBackground(QPainter* painter, const QRectF&) override
    {
        painter->save();
        painter->setWorldTransform(to_grid, true);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(backing, radius, radius);
        painter->restore();
    }
};

void pixmap_items_floor(benchmark::State& state, qreal ratio, QPointF at)
{
    const std::string label = "floor of \"" + grid_name(ratio, at)
        + "\"; pixmap items of the cells (their labels in them) in a scene";
    state.SetLabel(label);
    Grid grid(ratio, at);
    QImage figure = grid.canvas();
    grid.render(figure);
    BackedScene scene;
    scene.setSceneRect(grid.scene.sceneRect());
    scene.to_grid = grid.cells->sceneTransform();
    scene.backing = QRectF(QPointF(), grid.cells->size());
    scene.radius = scene.backing.width() / 80;
    // Device pixels one to one: each item scaled down by the ratio the painter scales up by.
    const auto add = [&](const KeptPicture& picture) {
        QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(picture.pixels));
        item->setPos(picture.at);
        item->setScale(1 / ratio);
    };
    int items = 0;
    for (MatrixCell* cell : grid.cells->cells()) {
        add(picture_of(cell, false, ratio));
        ++items;
        for (QGraphicsItem* child : cell->childItems())
            if (child->isVisible()) {
                add(picture_of(child, true, ratio));
                ++items;
            }
    }
    QImage image = grid.canvas();
    const auto render = [&] {
        QPainter painter(&image);
        render_scene(scene, painter);
    };
    render();
    std::string note;
    if (!same_pixels(state, figure, image, note))
        return;
    for (auto _ : state)
        render();
    state.SetLabel(label + "; " + std::to_string(items) + " of them; " + note);
}

void register_grid(qreal ratio, QPointF at)
{
    const std::string name = grid_name(ratio, at);
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) {
        repaint_grid(s, ratio, at);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("floor: kept pictures, " + name).c_str(), [=](benchmark::State& s) {
        kept_pictures_floor(s, ratio, at);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("floor: pixmap items, " + name).c_str(), [=](benchmark::State& s) {
        pixmap_items_floor(s, ratio, at);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(update_strategy)->Unit(benchmark::kMillisecond);
BENCHMARK(repaint_strategy)->Unit(benchmark::kMillisecond);
BENCHMARK(step_and_paint)->Name("node step: new content and first paint")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Every HiDPI screen draws at ratio 2; a grid laid out by its page may start between pixels.
    register_grid(1.0, QPointF());
    register_grid(2.0, QPointF());
    register_grid(1.0, FRACTIONAL);
    return run_gui_benchmarks(argc, argv);
}
