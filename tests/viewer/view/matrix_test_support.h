/*
 * Draws graphics items off screen and sends them mouse and hover events, so that tests can check
 * pixels, texts and reactions without a view. Images come either from the whole scene over an item
 * or from the item's paint alone, and count_pixels then examines them. For texts, record_texts
 * paints into a TextRecorder, whose paint engine drops shapes and pixmaps and keeps each text
 * item. The scene render and the event helpers need an item that is already in a scene.
 */
#pragma once

// Shared set-up of the matrix tests: fonts, rendering an item, and recording the texts a paint writes.
#include "support/near.h"
#include "widgets/widget_test_support.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextItem>

#include <functional>

namespace tv::test {

// The scene as drawn over the item's rectangle, at scale 1, on a transparent ground.
inline QImage render_item(QGraphicsItem* item)
{
    const QRectF source = item->sceneBoundingRect();
    QImage image(source.size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item->scene()->render(&painter, QRectF(QPointF(), source.size()), source);
    return image;
}

// Only the item's own paint, without its children or anything behind it.
inline QImage paint_only(QGraphicsItem* item)
{
    // The painter is not moved, so this suits items whose bounding rectangle starts at 0,0;
    // anything at negative coordinates falls outside the image.
    QImage image(item->boundingRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    return image;
}

inline int count_pixels(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test)
{
    int count = 0;
    // Clipping lets callers pass an area that reaches past the image; without an overlap the count
    // is 0. The loops use <= because QRect's bottom and right are inclusive: top 0 with height 10
    // has bottom 9.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (test(image.pixelColor(x, y)))
                ++count;
    return count;
}

struct DrawnText {
    QString text;
    // In device coordinates, with the painter's transform already applied.
    QPointF baseline;
    QFont font;
    QColor color;
};

// A paint device that keeps every text drawn on it with its place, font and pen colour.
class TextRecorder : public QPaintDevice {
public:
    QList<DrawnText> texts;

    TextRecorder() = default;
    // The engine keeps a pointer to its recorder, so a copy would write its texts into the first
    // one.
    TextRecorder(const TextRecorder&) = delete;
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // A fixed 96 dpi makes point sizes independent of the screen: 12 pt is 12 / 72 * 96 = 16
        // pixels.
        switch (metric) {
        case PdmWidth: return 1000;
        case PdmHeight: return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this metric by the same scale, which gives a ratio of exactly 1.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1000;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating missing ones, so drawTextItem maps
        // the position itself.
        explicit Engine(TextRecorder* owner)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_owner(owner)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // Nothing is tracked here, because drawTextItem reads the pen and the transform from the
        // painter at the moment of drawing.
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawPath(const QPainterPath&) override { }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_owner->texts.push_back(
                { item.text(), painter()->transform().map(p), item.font(), painter()->pen().color() });
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* m_owner;
    };
    // Mutable because paintEngine() is const but has to return a pointer through which the painter
    // can change the engine.
    mutable Engine m_engine { this };
};

struct RecordedTexts {
    QList<DrawnText> texts;
    QStringList strings() const
    {
        QStringList out;
        for (const auto& text : texts)
            out << text.text;
        return out;
    }
};

inline RecordedTexts record_texts(QGraphicsItem* item)
{
    TextRecorder recorder;
    QPainter painter(&recorder);
    QStyleOptionGraphicsItem option;
    item->paint(&painter, &option, nullptr);
    painter.end();
    // The list is copied out, so the result outlives the recorder.
    return { recorder.texts };
}

inline void hover_enter(QGraphicsItem* item)
{
    QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverEnter);
    // Sent straight to the item, without a hit test, so the item reacts even when another one
    // covers it.
    item->scene()->sendEvent(item, &event);
}

inline void hover_leave(QGraphicsItem* item)
{
    QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverLeave);
    item->scene()->sendEvent(item, &event);
}

inline void press(QGraphicsItem* item, Qt::MouseButton button, QPointF at = {})
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setButton(button);
    // A press also lists the button as held; release leaves that set empty, as when the only
    // pressed button goes up.
    event.setButtons(button);
    event.setPos(at);
    item->scene()->sendEvent(item, &event);
}

inline void release(QGraphicsItem* item, Qt::MouseButton button, QPointF at = {})
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseRelease);
    event.setButton(button);
    event.setPos(at);
    item->scene()->sendEvent(item, &event);
}

} // namespace tv::test
