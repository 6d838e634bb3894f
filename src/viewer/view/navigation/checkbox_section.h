/*
 * Declares a labelled checkbox section that mirrors the state of the checkbox it contains.
 */
#pragma once

#include "viewer/view/navigation/navigation_section.h"

namespace tv {

class CheckboxButton;

// A label with a round checkbox.
class CheckboxSection : public NavigationSection {
    Q_OBJECT
public:
    CheckboxSection(const QRectF& rect, qreal relative_width_factor, const QString& icon = {},
        QGraphicsItem* parent = nullptr);

    // Checked.
    bool is_activated() const { return !m_idle; }
    void apply_font() override;
    // Unchecks the checkbox.
    void reset();
    CheckboxButton* checkbox() const { return m_checkbox; }

public Q_SLOTS:
    // Takes the checkbox's inverted value: true means unchecked.
    void change_checkbox_state(bool idle);
    void apply_selection(const QString& text);

Q_SIGNALS:
    // Opposite sense to the checkbox's own signal: true means checked.
    void state_changed_signal(bool checked);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void place_items() override;

    // Copy of the checkbox's state; both start as false, which is checked.
    bool m_idle = false;
    CheckboxButton* m_checkbox = nullptr;
};

} // namespace tv
