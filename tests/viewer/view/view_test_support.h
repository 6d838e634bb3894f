#pragma once

// Shared helpers of the drawn viewer tests: clicks routed by the scene, and pictures of what was drawn.
#include "support/near.h"
#include "widgets/widget_test_support.h"

#include <QApplication>
#include <QColor>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPainter>

namespace tv::test {

// A press and release at a scene point, delivered to whatever item the scene finds there.
inline void click_at(QGraphicsScene& scene, QPointF scene_pos)
{
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setScenePos(scene_pos);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    QApplication::sendEvent(&scene, &press);
    QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
    release.setScenePos(scene_pos);
    release.setButton(Qt::LeftButton);
    release.setButtons(Qt::NoButton);
    QApplication::sendEvent(&scene, &release);
}

inline void click_item(QGraphicsItem* item)
{
    click_at(*item->scene(), item->mapToScene(item->boundingRect().center()));
}

// The scene rectangle drawn 1:1 over the given background.
inline QImage render_scene(QGraphicsScene& scene, const QRectF& source, const QColor& background)
{
    QImage image(source.size().toSize(), QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), source.size()), source);
    return image;
}

inline QImage render_item(const QGraphicsItem* item, const QColor& background)
{
    return render_scene(*item->scene(), item->sceneBoundingRect(), background);
}

// Pixels of the image inside area (image coordinates) within tolerance of the colour.
inline int count_color(const QImage& image, const QRect& area, const QColor& color, int tolerance = 12)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (near(image.pixelColor(x, y), color, tolerance))
                ++count;
    return count;
}

inline int count_color(const QImage& image, const QColor& color, int tolerance = 12)
{
    return count_color(image, image.rect(), color, tolerance);
}

// The colour seen when colour is drawn at the opacity over the background.
inline QColor blend(const QColor& color, const QColor& background, qreal opacity)
{
    auto mix = [&](int c, int b) { return int(c * opacity + b * (1 - opacity) + 0.5); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
        mix(color.blue(), background.blue()));
}

// The colour a styled text item shows: the font colour of its markup.
inline QColor markup_color(const QGraphicsTextItem* item)
{
    const QString html = item->toHtml();
    const int at = html.indexOf("color:#");
    return at < 0 ? QColor() : QColor(html.mid(at + 6, 7));
}

} // namespace tv::test
