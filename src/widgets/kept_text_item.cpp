#include "widgets/kept_text_item.h"

#include "widgets/q_custom_graphics_widget.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>

#include <cmath>

namespace tv {

namespace {

// Room around the text for the smoothing at the box's edges.
constexpr int TEXT_MARGIN = 2;
// Places within a device pixel closer than this draw the same glyphs: the rasteriser works in 64ths.
constexpr qreal SAME_PLACE = 1.0 / 1024;

} // namespace

bool KeptTextItem::Look::same(const Look& other) const
{
    // A hair below a whole pixel is that pixel: x.9999999 and x + 1.0 draw the same glyphs, and the kept
    // pixels land on the right one as their place is rounded.
    const auto same_place = [](qreal a, qreal b) {
        const qreal apart = std::abs(a - b);
        return apart < SAME_PLACE || apart > 1 - SAME_PLACE;
    };
    return valid && other.valid && color == other.color && bounds == other.bounds
        && same_place(offset.x(), other.offset.x()) && same_place(offset.y(), other.offset.y());
}

KeptTextItem::KeptTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    follow_document();
}

void KeptTextItem::follow_document()
{
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    if (layout == m_followed_layout)
        return;
    m_followed_layout = layout;
    const auto forget = [this] {
        m_kept.valid = false;
        m_last_drawn.valid = false;
    };
    forget();
    // Every change of text, format, font or width lays the document out again and announces it here.
    connect(layout, &QAbstractTextDocumentLayout::update, this, forget);
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, forget);
    connect(doc, &QTextDocument::contentsChanged, this, forget);
}

void KeptTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    follow_document();
    const QRectF bounds = boundingRect();
    if (!paints_whole_pixels(painter) || painter->opacity() != 1.0
        || textInteractionFlags() != Qt::NoTextInteraction || (option->state & QStyle::State_Selected)
        || bounds.isEmpty()) {
        QGraphicsTextItem::paint(painter, option, widget);
        return;
    }
    const QPointF offset = pixel_fraction(painter->deviceTransform().map(bounds.topLeft()));
    const Look look { defaultTextColor(), offset, bounds, true };
    if (!m_kept.same(look)) {
        if (!m_last_drawn.same(look)) {
            QGraphicsTextItem::paint(painter, option, widget);
            m_last_drawn = look;
            return;
        }
        m_pixels = QImage(int(std::ceil(bounds.width())) + 2 * TEXT_MARGIN + 1,
            int(std::ceil(bounds.height())) + 2 * TEXT_MARGIN + 1, QImage::Format_ARGB32_Premultiplied);
        m_pixels.fill(Qt::transparent);
        QPainter kept(&m_pixels);
        kept.setRenderHints(painter->renderHints());
        kept.translate(QPointF(TEXT_MARGIN, TEXT_MARGIN) + offset - bounds.topLeft());
        QStyleOptionGraphicsItem whole(*option);
        whole.exposedRect = bounds;
        whole.rect = bounds.toRect();
        QGraphicsTextItem::paint(&kept, &whole, widget);
        kept.end();
        m_kept = look;
        ++m_draw_count;
    }
    // At the whole device pixel the kept pixels were drawn for: their own place within a pixel is taken
    // off, so a place a hair off that pixel rounds to it.
    painter->drawImage(bounds.topLeft() - QPointF(TEXT_MARGIN, TEXT_MARGIN) - m_kept.offset, m_pixels);
}

} // namespace tv
