#include "widgets/kept_drop_shadow_effect.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

// Qt's own blur, the one its drop shadow filter runs; exported by Qt Widgets.
Q_DECL_IMPORT void qt_blurImage(
    QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly, int transposed = 0);

namespace tv {

namespace {

// The looks that come back step after step: a seat to act and waiting, with the stacks of the few
// nodes a study goes back and forth between.
constexpr std::size_t MAX_KEPT_LOOKS = 6;

} // namespace

KeptDropShadowEffect::KeptDropShadowEffect(QObject* parent)
    : QGraphicsDropShadowEffect(parent)
{
}

const QImage& KeptDropShadowEffect::shadow_for(const QPixmap& source)
{
    if (m_color != color() || m_offset != offset() || m_radius != blurRadius()) {
        m_kept.clear();
        m_color = color();
        m_offset = offset();
        m_radius = blurRadius();
    }
    // The source pixmap is Qt's cached picture of the item: the same key means the same pixels. A new
    // picture may still show a look the item had before.
    // The look shown last goes last, so the one not shown for longest goes first.
    const auto shown_again = [this](std::vector<KeptShadow>::iterator kept) -> const QImage& {
        std::rotate(kept, kept + 1, m_kept.end());
        return m_kept.back().shadow;
    };
    for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept)
        if (kept->source_key == source.cacheKey())
            return shown_again(kept);
    const QImage pixels = source.toImage();
    for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
        if (kept->source == pixels && kept->source.devicePixelRatioF() == pixels.devicePixelRatioF()) {
            kept->source_key = source.cacheKey();
            return shown_again(kept);
        }
    }

    // The steps of Qt's drop shadow filter, so the kept shadow has its pixels.
    QImage moved(source.size(), QImage::Format_ARGB32_Premultiplied);
    moved.setDevicePixelRatio(source.devicePixelRatioF());
    moved.fill(0);
    QPainter painter(&moved);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(offset(), source);
    painter.end();

    QImage blurred(moved.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.setDevicePixelRatio(source.devicePixelRatioF());
    blurred.fill(0);
    QPainter blur_painter(&blurred);
    qt_blurImage(&blur_painter, moved, blurRadius(), false, true);
    blur_painter.end();

    painter.begin(&blurred);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(blurred.rect(), color());
    painter.end();

    if (m_kept.size() >= MAX_KEPT_LOOKS)
        m_kept.erase(m_kept.begin());
    m_kept.push_back({ source.cacheKey(), pixels, std::move(blurred) });
    ++m_blur_count;
    return m_kept.back().shadow;
}

void KeptDropShadowEffect::draw(QPainter* painter)
{
    if (blurRadius() <= 0 && offset().isNull()) {
        drawSource(painter);
        return;
    }
    // In device coordinates, as the stock effect draws, so the pixmap is never scaled.
    QPoint at;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    const QTransform kept = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(at, shadow_for(source));
    painter->drawPixmap(at, source);
    painter->setWorldTransform(kept);
}

} // namespace tv
