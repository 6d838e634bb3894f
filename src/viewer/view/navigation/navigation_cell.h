#pragma once

#include "foundation/enums.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QColor>
#include <QPair>
#include <QString>
#include <QVector>

#include <optional>

class QGraphicsTextItem;
class QPropertyAnimation;

namespace tv {

// Text keys to values that an owner attaches to an entry, in the order attached.
using NavigationProperties = QVector<QPair<QString, QString>>;

// One entry of a drop-down list, hanging below its section: half the section's height, the section's
// width or, with an entry width factor, as wide as that or its title, aligned to the section.
class NavigationCell : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    NavigationCell(const QRectF& rect, const QString& title, int index, QGraphicsItem* parent_section);

    QString title() const { return m_title; }
    int index() const { return m_index; }
    void set_separator_line(bool value);
    void set_alignment(TextAlignment value);
    TextAlignment alignment() const { return m_alignment; }
    void set_property(const QString& key, const QString& value);
    QString get_property(const QString& key) const;
    NavigationProperties properties() const { return m_properties; }
    qreal corner_radius() const;
    // Repaints; no colour signal.
    void set_fill_color(const QColor& color) override;
    void apply_font();
    void set_last_cell(bool value);
    bool is_last_cell() const { return m_last_cell; }
    void set_entry_width_factor(qreal factor);
    qreal get_entry_width() const;
    void set_is_focused(bool value);
    bool is_focused() const { return m_focused; }
    QGraphicsTextItem* label() const { return m_label; }
    void start_fade_in_animation();
    void start_fade_out_animation();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void reset_cell();
    void activate_cell();

Q_SIGNALS:
    void selected_signal(const QString& title, const tv::NavigationProperties& properties);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QPointF> pos_from_parent() const override;
    void place_children() override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Where the cell stands in its section now. The title's width at the new height may set the
    // cell's, so the label takes the font of that height first.
    QRectF rect_in_section() const;
    void style_label(qreal cell_height) const;
    void set_focus_look(bool value);
    void run_fade(QPropertyAnimation* fade, void (NavigationCell::*on_end)());

    QString m_title;
    int m_index;
    QGraphicsTextItem* m_label = nullptr;
    QColor m_hover_fill_color;
    QColor m_hover_text_color;
    qreal m_corner_radius_factor = 0.25;
    TextAlignment m_alignment = TextAlignment::CENTER;
    NavigationProperties m_properties;
    bool m_separator_line = false;
    bool m_last_cell = false;
    std::optional<qreal> m_entry_width_factor;
    bool m_focused = false;
    QPropertyAnimation* m_fade = nullptr;
};

} // namespace tv

Q_DECLARE_METATYPE(tv::NavigationProperties)
