/*
 * Holds the current postflop display mode and offers it both as a value and as a signal. The label
 * and the sections are child items of the bar, so they move and are destroyed with it. Clicks
 * arrive at on_strategy_clicked or update_sections, and both lead to set_selected_mode.
 */
#pragma once

#include "foundation/enums.h"
#include "viewer/view/navigation/navigation_cell.h"
#include "widgets/q_custom_graphics_widget.h"

class QGraphicsTextItem;

namespace tv {

class CheckboxSection;
class DropDownSection;

// The bar above the postflop hand matrix that chooses what the matrix shows.
class PostflopNavigationContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    PostflopNavigationContainer(const QRectF& rect, qreal relative_height, QGraphicsItem* parent = nullptr);

    PostflopNavigationMode selected_mode() const { return m_selected_mode; }
    // Emits also when the mode is unchanged.
    void set_selected_mode(PostflopNavigationMode mode);
    // Takes effect when the size is next computed; the call itself does not resize the bar.
    void set_scene_margin_factor(qreal factor);
    void set_fill_color(const QColor& color) override;
    // Uses the bar's current height and width, so it has to run again after a resize, as
    // place_children does.
    void update_label();
    void apply_font(QGraphicsTextItem* label, qreal pixel_size, int weight, const QColor& color);

    CheckboxSection* strategy_section() const { return m_strategy; }
    DropDownSection* range_section() const { return m_range; }
    DropDownSection* equity_section() const { return m_equity; }
    DropDownSection* ev_section() const { return m_ev; }
    QGraphicsTextItem* label() const { return m_label; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    // Acts on true alone; false leaves the mode unchanged.
    void on_strategy_clicked(bool checked);
    // Expects the title of the clicked entry and the properties of its cell, the first of which
    // names the drop-down.
    void update_sections(const QString& entry_title, const tv::NavigationProperties& properties);
    void adjust_rect(const QRectF& rect);

Q_SIGNALS:
    void mode_changed_signal(tv::PostflopNavigationMode mode);

protected:
    // From the last scene rectangle, the one it was built in before the first.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    DropDownSection* add_drop_down(const char* title_key, qreal left_margin);

    PostflopNavigationMode m_selected_mode = PostflopNavigationMode::STRATEGY;
    qreal m_left_margin = 0.2;
    qreal m_section_width = 0.2;
    qreal m_scene_margin_factor = 0;
    // Stands in for the scene rectangle until one has been given.
    QRectF m_built_rect;
    QGraphicsTextItem* m_label = nullptr;
    CheckboxSection* m_strategy = nullptr;
    DropDownSection* m_range = nullptr;
    DropDownSection* m_equity = nullptr;
    DropDownSection* m_ev = nullptr;
};

} // namespace tv
