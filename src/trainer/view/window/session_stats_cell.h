#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <vector>

class QGraphicsTextItem;
class QPainterPath;

namespace tv {

// A card of the session statistics panel: a blue frame with a headline band and rows of a title and a
// value. Its width is a share of its scene's width, its height a share of its own width.
class SessionStatsCell : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal RELATIVE_WIDTH = 0.42;

    SessionStatsCell(const QString& headline, const QStringList& row_titles, qreal height_factor,
        QGraphicsItem* parent = nullptr);

    QString headline() const;
    QString row_title(int row) const;
    QString value_text(int row) const;
    int rows() const { return static_cast<int>(m_values.size()); }
    // Where a row's title and value are laid out, in the card's coordinates.
    QRectF title_rect(int row) const;
    QRectF value_rect(int row) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // From its scene's rectangle.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& scene_rect) const override;
    void place_children() override;

    void set_value_text(int row, const QString& text);
    // Spacing s, border width and corner radius, from the card's width.
    qreal spacing() const { return 0.05 * size().width(); }
    int border_width() const { return int(size().width() / 60); }
    qreal corner_radius() const { return size().width() / 30; }
    qreal row_font_size() const { return size().width() / 14; }
    QPainterPath inner_shape() const;
    // Height of one row title as laid out.
    qreal row_height() const;

    // Card-specific content and paint, after the shared parts.
    virtual void layout_content() { }
    virtual void paint_content(QPainter*) { }

private:
    void layout_rows();

    qreal m_height_factor;
    QGraphicsTextItem* m_headline;
    std::vector<QGraphicsTextItem*> m_titles;
    std::vector<QGraphicsTextItem*> m_values;
    QMetaObject::Connection m_scene_connection;
};

} // namespace tv
