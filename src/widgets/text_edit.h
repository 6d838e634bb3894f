#pragma once

#include "widgets/line_edit.h"
#include "widgets/q_custom_graphics_widget.h"

#include <optional>

class QGraphicsRectItem;
class QSvgRenderer;

namespace tv {

// Names of the optional icons of a field, files under GFX/LoginIcons/ without ".svg".
struct TextEditIcons {
    QString left;
    QString right;
};

enum class TextEditVariant {
    // One line with optional icons, an error state and the key filters of its owner.
    STANDARD,
    // No icons; every character is taken, line breaks included, and the text is shown from the top.
    MULTILINE,
};

// The input field: a rounded grey box with a placeholder, optional icons left and right (the right
// one toggles the mask or, in the error state, shows the error) and validity signals.
class TextEdit : public QCustomGraphicsWidget, public LineEditOwner {
    Q_OBJECT
public:
    TextEdit(const QString& placeholder, qreal relative_height_factor, qreal width_factor,
        const TextEditIcons& icons = {}, QGraphicsItem* parent = nullptr);
    ~TextEdit() override;

    TextEditVariant variant() const { return m_variant; }

    void set_text(const QString& value);
    // Back to the state of a new field: no text and no value, no error, and masked again when the
    // owner asked for a mask (the eye's clear view ends).
    void clear();
    void hide_text(bool flag);
    void set_confirm_on_return(bool flag);
    void set_allow_space_bar(bool flag);
    void set_unallowed_chars(const QStringList& characters);
    void set_allowed_chars(const QStringList& characters);
    void set_max_char_count(int count);
    void set_text_height_factor(qreal factor);
    void set_use_rounded_corner_width_ref(bool flag);
    // The multiline field's text sizes while edited and while idle, as fractions of its height.
    void set_font_sizes(qreal editing_factor, qreal idle_factor);
    // Wrapping width of the multiline field's text.
    void setTextWidth(qreal width);
    void focus();
    std::optional<QString> get_text() const;
    void set_error(const QString& message);
    void set_no_error();
    void update_font(LineEdit* editor) override;
    void cursor_moved(LineEdit* editor) override;
    // Where the text may be drawn, in field coordinates: between the margins, and before the right
    // icon when there is one. The shown text is clipped to it and scrolls within it.
    QRectF text_area() const;

    LineEdit* editor() const { return m_editor; }
    bool is_error() const { return m_error; }
    bool is_right_icon_selected() const { return m_right_icon_selected; }
    bool is_editing() const { return m_editing; }
    std::optional<QRectF> left_icon_rect() const { return m_left_icon_rect; }
    std::optional<QRectF> right_icon_rect() const { return m_right_icon_rect; }
    // The icon the field draws on the right now (error, selected or normal form), or none.
    QSvgRenderer* shown_right_icon() const;
    bool is_valid(const QString& text) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void valid_user_input_changed_signal(const QString& text);
    void invalid_user_input_changed_signal(const QString& text);
    void confirmed_input_signal(const QString& text);
    void changed_focus_input_signal(const QString& text);
    void stopped_editing_signal(const QString& text);
    void right_icon_clicked_signal();
    void error_present_signal(const QString& message);

protected:
    TextEdit(TextEditVariant variant, const QString& placeholder, qreal relative_height_factor,
        qreal width_factor, const TextEditIcons& icons, QGraphicsItem* parent);

    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void load_right_icon();
    void layout_icons();
    void place_text();
    qreal icon_width(QSvgRenderer* icon, qreal icon_height) const;

    TextEditVariant m_variant;
    QString m_placeholder;
    qreal m_width_factor;
    TextEditIcons m_icons;
    // Clips the editor to the text area; the editor is its child.
    QGraphicsRectItem* m_text_clip = nullptr;
    LineEdit* m_editor = nullptr;
    // How far a text wider than the text area is moved left so that the cursor stays in view.
    qreal m_scroll = 0.0;
    QSvgRenderer* m_left_icon = nullptr;
    QSvgRenderer* m_right_icon = nullptr;
    QSvgRenderer* m_selected_right_icon = nullptr;
    std::optional<QRectF> m_left_icon_rect;
    std::optional<QRectF> m_right_icon_rect;
    bool m_right_icon_selected = false;
    // The mask the owner asked for; the eye only shows the text for a while.
    bool m_masked = false;
    std::optional<QString> m_text;
    bool m_editing = false;
    bool m_error = false;
    QString m_error_message;
    qreal m_icon_margin = 0.025;
    qreal m_text_height_factor = 1.0 / 3.0;
    bool m_corner_radius_from_width = true;
    qreal m_editing_font_factor = 0.4;
    qreal m_idle_font_factor = 1.0 / 3.0;
};

// The multiline variant under its own name.
class MultilineTextEdit : public TextEdit {
public:
    MultilineTextEdit(const QString& placeholder, qreal relative_height_factor, qreal width_factor,
        QGraphicsItem* parent = nullptr)
        : TextEdit(TextEditVariant::MULTILINE, placeholder, relative_height_factor, width_factor, {}, parent)
    {
    }
};

} // namespace tv
