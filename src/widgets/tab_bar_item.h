#pragma once

#include "foundation/enums.h"
#include "widgets/widget_layout_pass.h"

#include <QColor>
#include <QLabel>

#include <optional>

class QSvgRenderer;

namespace tv {

// Icon names of a bar item, files under GFX/NavigationIcons/Used/ without ".svg"; all empty for a
// text-only item.
struct TabBarItemIcons {
    QString default_icon;
    QString highlighted;
    QString selected;
    bool empty() const { return default_icon.isEmpty() && highlighted.isEmpty() && selected.isEmpty(); }
};

// An icon or text item of the title bar or the side tab bar, and the window buttons.
class TabBarItem : public QLabel, private WidgetLayoutPass {
    Q_OBJECT
public:
    TabBarItem(qreal width_factor, qreal height_factor, TabBarItemId identifier,
        TabBarItemOrientation orientation, const TabBarItemIcons& icons, qreal icon_scale_factor = 1.0,
        QWidget* parent = nullptr);

    void set_selected(bool value);
    bool is_selected() const { return m_selected; }
    bool is_highlighted() const { return m_highlighted; }
    TabBarItemId identifier() const { return m_identifier; }
    TabBarItemOrientation orientation() const { return m_orientation; }
    void set_user_interaction_allowed(bool value);
    void set_icon_scale_factor(qreal value);
    void set_background_color(const QColor& color);
    void add_x_offset(qreal factor);
    void set_description(const QString& text);
    QString description() const { return m_description.value_or(QString()); }
    void set_custom_margin(std::optional<qreal> margin);
    std::optional<qreal> get_custom_margin() const;
    void set_is_selectable(bool value);
    bool is_selectable() const;
    void set_multiline(bool value);
    // The icon the item draws now, or none for a text-only item.
    QSvgRenderer* current_icon() const;

public Q_SLOTS:
    void update_status(tv::TabBarItemId identifier);
    void update_geometry() { take_size(this); }

Q_SIGNALS:
    void clicked();

protected:
    // Shares of the parent's height (title bar) or width (side bar).
    std::optional<QSize> size_from_parent() const override;
    // The text size follows the height.
    void place_children() override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qreal m_width_factor;
    qreal m_height_factor;
    TabBarItemId m_identifier;
    TabBarItemOrientation m_orientation;
    QSvgRenderer* m_default_icon = nullptr;
    QSvgRenderer* m_highlighted_icon = nullptr;
    QSvgRenderer* m_selected_icon = nullptr;
    qreal m_icon_scale_factor;
    QColor m_background_color;
    std::optional<QString> m_description;
    bool m_interaction_allowed = true;
    bool m_highlighted = false;
    bool m_selected = false;
    bool m_selectable = true;
    qreal m_selected_scale_factor = 1.06;
    qreal m_x_offset_factor = 0.0;
    std::optional<qreal> m_custom_margin;
    bool m_multiline = false;
};

} // namespace tv
