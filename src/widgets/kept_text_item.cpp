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
    return valid && other.valid && color == other.color && bounds == other.bounds
        && std::abs(offset.x() - other.offset.x()) < SAME_PLACE
        && std::abs(offset.y() - other.offset.y()) < SAME_PLACE;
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
    // At the whole device pixel the kept pixels were drawn for.
    painter->drawImage(bounds.topLeft() - QPointF(TEXT_MARGIN, TEXT_MARGIN) - offset, m_pixels);
}

} // namespace tv
