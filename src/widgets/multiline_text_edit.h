/*
 * Declares a text box that wraps one LineEdit and serves as its LineEditOwner, so the editor's
 * font is chosen here from the box height and the editing state.
 */
#pragma once

#include "widgets/line_edit.h"
#include "widgets/q_custom_graphics_widget.h"

#include <optional>

namespace tv {

// A field without icons that accepts every character, line breaks included.
class MultilineTextEdit : public QCustomGraphicsWidget, public LineEditOwner {
    Q_OBJECT
public:
    MultilineTextEdit(const QString& placeholder, qreal relative_height_factor, qreal width_factor,
        QGraphicsItem* parent = nullptr);

    void hide_text(bool flag);
    void set_confirm_on_return(bool flag);
    void set_font_sizes(qreal editing_factor, qreal idle_factor);
    void setTextWidth(qreal width);
    void focus();
    // Holds nullopt until the editor first reports a change, then the last reported text, valid or
    // not.
    std::optional<QString> get_text() const;
    void update_font(LineEdit* editor) override;
    LineEdit* editor() const { return m_editor; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    // Replaces the base's whole pass, so the WhenUnchanged policy has no effect here: each call
    // announces the geometry, even an unchanged one.
    void update_geometry() override;

Q_SIGNALS:
    void valid_user_input_changed_signal(const QString& text);
    // Also sent when the user confirms a text that is empty or equal to the placeholder.
    void invalid_user_input_changed_signal(const QString& text);
    void confirmed_input_signal(const QString& text);
    void changed_focus_input_signal(const QString& text);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool is_valid(const QString& text) const;
    void place_text();

    QString m_placeholder;
    qreal m_width_factor;
    LineEdit* m_editor = nullptr;
    std::optional<QString> m_text;
    bool m_editing = false;
    qreal m_editing_font_factor = 0.4;
    qreal m_idle_font_factor = 1.0 / 3.0;
};

} // namespace tv
