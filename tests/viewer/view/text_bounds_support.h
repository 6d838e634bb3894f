#pragma once

// Where the texts of a drawn page lie against their boxes, their neighbours and the view that shows
// them: every text item and every text an item paints itself, and the texts of plain Qt labels.
#include "matrix_test_support.h"
#include "view_test_support.h"

#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <cmath>
#include <map>
#include <vector>

namespace tv::test {

// One text as drawn: the element it belongs to (the class of the nearest item that is no text item),
// the text and the scene rectangle its lines take.
struct PlacedText {
    QString owner;
    QString text;
    QRectF rect;
    const QGraphicsItem* item = nullptr;
    // The item whose box the text is drawn in: the painting item, or a text item's parent.
    const QGraphicsItem* box = nullptr;
};

inline QString owner_class_of(const QGraphicsItem* item)
{
    for (const QGraphicsItem* at = item; at; at = at->parentItem())
        if (const QGraphicsObject* object = at->toGraphicsObject();
            object && !qobject_cast<const QGraphicsTextItem*>(object))
            return QString::fromLatin1(object->metaObject()->className());
    return QStringLiteral("(plain item)");
}

// Where a text item's letters lie: as wide as its lines' text (a fixed text width or a trailing blank
// leave room that holds none), as high as their ink (a line's leading holds none either).
inline QRectF used_rect(const QGraphicsTextItem* label)
{
    QRectF used;
    const QTextDocument* document = label->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || !block.begin().fragment().isValid())
            continue;
        const QFontMetricsF metrics(block.begin().fragment().charFormat().font());
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (line.textLength() <= 0)
                continue;
            const QRectF ink
                = metrics.tightBoundingRect(block.text().mid(line.textStart(), line.textLength()));
            const QRectF natural = line.naturalTextRect();
            used |= QRectF(natural.x(), line.y() + line.ascent() + ink.y(), natural.width(), ink.height())
                        .translated(layout->position());
        }
    }
    return label->mapRectToScene(used);
}

// Drawn in a colour that lets everything through: the chart axes keep such labels to make room.
inline bool see_through(const QGraphicsTextItem* label)
{
    const QColor markup = markup_color(label);
    return markup.isValid() ? markup.alpha() == 0 : label->defaultTextColor().alpha() == 0;
}

// Where a painted text's letters lie: as wide as its advance (the tight box leaves out the letter
// spacing and the narrowing a tight fit gives), as high as its ink.
inline QRectF ink_rect(const DrawnText& drawn)
{
    const QFontMetricsF metrics(drawn.font);
    const QRectF ink = metrics.tightBoundingRect(drawn.text);
    return QRectF(drawn.baseline.x(), drawn.baseline.y() + ink.y(), metrics.horizontalAdvance(drawn.text),
        ink.height());
}

inline bool shown(const QGraphicsItem* item)
{
    return item->isVisible() && item->effectiveOpacity() > 0.01;
}

// Every text the scene shows, text items and painted texts alike.
inline std::vector<PlacedText> placed_texts(QGraphicsScene* scene)
{
    std::vector<PlacedText> out;
    for (QGraphicsItem* item : scene->items()) {
        if (!shown(item))
            continue;
        if (auto* label = dynamic_cast<QGraphicsTextItem*>(item)) {
            if (!label->toPlainText().trimmed().isEmpty() && !see_through(label))
                out.push_back({ owner_class_of(item), label->toPlainText(), used_rect(label), item,
                    item->parentItem() });
            continue;
        }
        for (const DrawnText& drawn : record_texts(item).texts) {
            if (drawn.text.trimmed().isEmpty() || drawn.color.alpha() == 0)
                continue;
            out.push_back(
                { owner_class_of(item), drawn.text, item->mapRectToScene(ink_rect(drawn)), item, item });
        }
    }
    return out;
}

// What is wrong with the texts of a scene, by element. Each text seen puts its element in the map.
using TextFaults = std::map<QString, QStringList>;

inline QString describe(const QString& what, const QString& text, const QRectF& rect)
{
    return QString("\"%1\" at (%2, %3 %4x%5) %6")
        .arg(text.left(40))
        .arg(rect.x(), 0, 'f', 1)
        .arg(rect.y(), 0, 'f', 1)
        .arg(rect.width(), 0, 'f', 1)
        .arg(rect.height(), 0, 'f', 1)
        .arg(what);
}

// A pixel: ink boxes are rounded out to whole pixels, and positions to half ones.
inline bool contains_within(const QRectF& outer, const QRectF& inner, qreal slack = 1.0)
{
    return outer.adjusted(-slack, -slack, slack, slack).contains(inner);
}

inline bool ancestor_of(const QGraphicsItem* older, const QGraphicsItem* item)
{
    for (const QGraphicsItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
        if (at == older)
            return true;
    return false;
}

// What an item paints itself (without its children): the picture and the item's rectangle it covers.
struct Face {
    QImage image;
    QRectF bounds;
};

inline Face paint_face(const QGraphicsItem* item)
{
    Face face;
    face.bounds = item->boundingRect();
    if (face.bounds.isEmpty() || face.bounds.width() > 4000 || face.bounds.height() > 4000)
        return face;
    face.image = QImage(
        QSize(int(std::ceil(face.bounds.width())), int(std::ceil(face.bounds.height()))) + QSize(2, 2),
        QImage::Format_ARGB32_Premultiplied);
    face.image.fill(Qt::transparent);
    QPainter painter(&face.image);
    painter.translate(-face.bounds.topLeft() + QPointF(1, 1));
    QStyleOptionGraphicsItem option;
    option.rect = face.bounds.toRect();
    option.exposedRect = face.bounds;
    const_cast<QGraphicsItem*>(item)->paint(&painter, &option, nullptr);
    return face;
}

// The faces of a scene's items, each painted once.
class Faces {
public:
    const Face& of(const QGraphicsItem* item)
    {
        const auto known = m_faces.find(item);
        return known != m_faces.end() ? known->second : (m_faces[item] = paint_face(item));
    }

    // The part of the item's rectangle it paints, in scene coordinates: a text whose middle lies on
    // that face is framed by it; a text written beside an icon or over a bar lies off it on purpose.
    QRectF painted_rect(const QGraphicsItem* item)
    {
        const Face& face = of(item);
        QRect painted;
        for (int y = 0; y < face.image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(face.image.constScanLine(y));
            for (int x = 0; x < face.image.width(); ++x)
                if (qAlpha(line[x]) > 0)
                    painted |= QRect(x, y, 1, 1);
        }
        if (painted.isEmpty())
            return {};
        return item->mapRectToScene(QRectF(painted).translated(face.bounds.topLeft() - QPointF(1, 1)));
    }

    // The item paints a nearly opaque pixel at that scene point.
    bool opaque_at(const QGraphicsItem* item, QPointF scene_point)
    {
        const Face& face = of(item);
        const QPoint at = (item->mapFromScene(scene_point) - face.bounds.topLeft() + QPointF(1, 1)).toPoint();
        return face.image.valid(at) && qAlpha(face.image.pixel(at)) > 200;
    }

private:
    std::map<const QGraphicsItem*, Face> m_faces;
};

// An entry list opened over the page on purpose.
inline bool in_open_list(const QGraphicsItem* item)
{
    for (const QGraphicsItem* at = item; at; at = at->parentItem())
        if (owner_class_of(at) == QLatin1String("tv::NavigationCell"))
            return true;
    return false;
}

// The face of another element drawn over the text, at its top or in its middle: the text is cut there.
inline const QGraphicsItem* covering_item(QGraphicsScene* scene, const PlacedText& text, Faces& faces)
{
    const QRectF rect = text.rect;
    for (const QPointF at : { QPointF(rect.center().x(), rect.top() + 1), rect.center() }) {
        for (QGraphicsItem* item : scene->items(at, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
            if (item == text.item || item->isAncestorOf(text.item))
                break;
            // Open lists cover the page on purpose, and so does the top of a folded stack of like
            // buttons.
            const bool stacked = text.box && item->parentItem() == text.box->parentItem()
                && owner_class_of(item) == owner_class_of(text.box);
            if (text.item->isAncestorOf(item) || !shown(item) || dynamic_cast<QGraphicsTextItem*>(item)
                || in_open_list(item) || stacked)
                continue;
            if (faces.opaque_at(item, at))
                return item;
        }
    }
    return nullptr;
}

// One box laid over the other on purpose, covering the other's text: the folded stack of bet sizes.
inline bool stacked_over(const PlacedText& a, const PlacedText& b)
{
    if (!a.box || !b.box || a.box == b.box || a.box->zValue() == b.box->zValue())
        return false;
    const PlacedText& under = a.box->zValue() < b.box->zValue() ? a : b;
    const QGraphicsItem* over = a.box->zValue() < b.box->zValue() ? b.box : a.box;
    return over->sceneBoundingRect().contains(under.rect);
}

// A widget laid over the view (one of its later siblings, such as the settings page's flop grid) that
// hides part of a scene text.
inline const QWidget* widget_over(const QGraphicsView* view, const QRectF& scene_rect)
{
    const QWidget* parent = view->parentWidget();
    if (!parent)
        return nullptr;
    const QRect in_view = view->mapFromScene(scene_rect).boundingRect();
    const QRect text(view->viewport()->mapToGlobal(in_view.topLeft()), in_view.size());
    bool above = false;
    for (const QObject* child : parent->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget == view) {
            above = true;
            continue;
        }
        if (!above || !widget || !widget->isVisible())
            continue;
        const QRect both = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).intersected(text);
        if (both.width() > 1 && both.height() > 1)
            return widget;
    }
    return nullptr;
}

// The texts of a view's scene: each text is whole where the view shows it (none cut at the view's
// edge), stays in the box its middle lies in (a text placed beside its item on purpose lies outside
// it), covers no other text and lies under no widget laid over the view. Texts of elements stacked
// over others on purpose (an open list, a pop-up, a folded stack of buttons) are not compared with
// what lies under them.
inline void check_scene_texts(QGraphicsView* view, TextFaults& faults)
{
    if (!view->isVisible() || !view->scene())
        return;
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    const std::vector<PlacedText> texts = placed_texts(view->scene());
    Faces faces;
    for (const PlacedText& one : texts) {
        QStringList& list = faults[one.owner];
        if (!one.rect.intersects(visible))
            continue;
        if (!contains_within(visible, one.rect))
            list << describe("cut at the edge of the view", one.text, one.rect);
        if (const QGraphicsItem* over = covering_item(view->scene(), one, faces))
            list << describe("covered by " + owner_class_of(over), one.text, one.rect);
        if (const QWidget* over = widget_over(view, one.rect))
            list << describe(
                QString("covered by the widget ") + over->metaObject()->className(), one.text, one.rect);
        if (one.box) {
            const QRectF box = faces.painted_rect(one.box);
            if (box.contains(one.rect.center()) && !contains_within(box, one.rect))
                list << describe(QString("out of its %1 (%2, %3 %4x%5)")
                                     .arg(owner_class_of(one.box))
                                     .arg(box.x(), 0, 'f', 1)
                                     .arg(box.y(), 0, 'f', 1)
                                     .arg(box.width(), 0, 'f', 1)
                                     .arg(box.height(), 0, 'f', 1),
                    one.text, one.rect);
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const QRectF both = texts[i].rect.intersected(texts[j].rect);
            if (both.width() <= 1.0 || both.height() <= 1.0)
                continue;
            // One drawn over the other on purpose: an entry list or a pop-up above the page.
            if ((texts[i].item->topLevelItem() != texts[j].item->topLevelItem()
                    && texts[i].item->topLevelItem()->zValue() != texts[j].item->topLevelItem()->zValue())
                || stacked_over(texts[i], texts[j]))
                continue;
            faults[texts[i].owner] << describe(
                "runs into \"" + texts[j].text.left(30) + "\" of " + texts[j].owner, texts[i].text,
                texts[i].rect);
        }
}

// Plain Qt labels of a window: the text fits the label, and nothing that holds the label cuts it.
inline void check_label_texts(QWidget* window, const QString& name, TextFaults& faults)
{
    QStringList& list = faults[name];
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty() || label->wordWrap())
            continue;
        label->ensurePolished();
        const QFontMetricsF metrics(label->font());
        const QRectF room = label->contentsRect();
        // The line's leading is room the letters do not need: only their ink must fit.
        const QSizeF text(
            metrics.horizontalAdvance(label->text()), metrics.tightBoundingRect(label->text()).height());
        const QRect drawn = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
            QSizeF(text.width(), room.height()).toSize(), room.toRect());
        if (text.width() > room.width() + 1.0 || text.height() > room.height() + 1.0)
            list << QString("\"%1\" needs %2x%3 in a label of %4x%5")
                        .arg(label->text())
                        .arg(text.width(), 0, 'f', 1)
                        .arg(text.height(), 0, 'f', 1)
                        .arg(room.width())
                        .arg(room.height());
        else if (!label->visibleRegion().boundingRect().adjusted(-1, -1, 1, 1).contains(drawn))
            list << QString("\"%1\" is cut by what holds its label").arg(label->text());
    }
}

} // namespace tv::test
