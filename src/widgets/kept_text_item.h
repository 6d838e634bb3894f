#pragma once

#include <QColor>
#include <QGraphicsTextItem>
#include <QImage>
#include <QPointF>

namespace tv {

// A text item nobody edits that keeps its drawn pixels while nothing about them changes: a label that
// a neighbour's animation repaints at every frame is then copied, not drawn again. The pixels follow
// every change of the document (text, font, width, layout), of the default colour and of the label's
// place within a device pixel. A look is kept once it is painted a second time: a label that changes
// or moves at every paint is drawn as any text item is, as are faded, scaled and editable items.
class KeptTextItem : public QGraphicsTextItem {
    Q_OBJECT
public:
    explicit KeptTextItem(QGraphicsItem* parent = nullptr);

    // How many times the text was drawn into kept pixels.
    int draw_count() const { return m_draw_count; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // What the drawn pixels depend on besides the document.
    struct Look {
        QColor color;
        QPointF offset;
        QRectF bounds;
        bool valid = false;
        bool same(const Look& other) const;
    };

    void follow_document();

    QImage m_pixels;
    Look m_kept;
    Look m_last_drawn;
    QObject* m_followed_layout = nullptr;
    int m_draw_count = 0;
};

} // namespace tv
