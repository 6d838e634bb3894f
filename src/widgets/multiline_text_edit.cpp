/*
 * Draws a rounded box around a LineEdit child and passes the editor's signals on, sorted by
 * whether the text counts as input. The start and end of editing flip m_editing, which picks the
 * font factor; update_font then styles the editor and place_text centres it again, because a new
 * font changes the text's width. A geometry pass sizes the box from the parent and ends in the
 * same update_font, since the font size follows the box height.
 */
#include "widgets/multiline_text_edit.h"

#include "foundation/palette.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace tv {

MultilineTextEdit::MultilineTextEdit(
    const QString& placeholder, qreal relative_height_factor, qreal width_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_placeholder(placeholder)
    , m_width_factor(width_factor)
{
    setObjectName(QStringLiteral("MultilineTextEdit"));
    m_fill_color = COLOR_UI_GRAY_0;
    setAcceptedMouseButtons(Qt::LeftButton);
    // The text never shows outside the box.
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_editor = new LineEdit(placeholder, this, this);
    m_editor->set_allow_all_characters(true);
    // The flag has to change before update_font runs, which reads it to choose the factor.
    connect(m_editor, &LineEdit::is_editing_signal, this, [this] {
        m_editing = true;
        update_font(m_editor);
        update();
    });
    connect(m_editor, &LineEdit::stopped_editing_signal, this, [this](const QString&) {
        m_editing = false;
        update_font(m_editor);
        update();
    });
    connect(m_editor, &LineEdit::user_input_changed_signal, this, [this](const QString& text) {
        // Stored before the check, so get_text() also returns a text that is_valid rejects.
        m_text = text;
        if (is_valid(text))
            Q_EMIT valid_user_input_changed_signal(text);
        else
            Q_EMIT invalid_user_input_changed_signal(text);
        update();
    });
    connect(m_editor, &LineEdit::confirmed_input_signal, this, [this](const QString& text) {
        if (is_valid(text))
            Q_EMIT confirmed_input_signal(text);
        else
            Q_EMIT invalid_user_input_changed_signal(text);
    });
    connect(m_editor, &LineEdit::changed_focus_input_signal, this,
        &MultilineTextEdit::changed_focus_input_signal);
    update_geometry();
}

bool MultilineTextEdit::is_valid(const QString& text) const
{
    // Typing exactly the placeholder's words counts as no input.
    return !text.isEmpty() && text != m_placeholder;
}

void MultilineTextEdit::hide_text(bool flag)
{
    m_editor->set_should_hide_text(flag);
}

void MultilineTextEdit::set_confirm_on_return(bool flag)
{
    m_editor->set_confirm_on_return(flag);
}

void MultilineTextEdit::set_font_sizes(qreal editing_factor, qreal idle_factor)
{
    // Only stored: the new factors show at the next update_font, for instance when editing starts
    // or the geometry changes.
    m_editing_font_factor = editing_factor;
    m_idle_font_factor = idle_factor;
}

void MultilineTextEdit::setTextWidth(qreal width)
{
    m_editor->setTextWidth(width);
    update_font(m_editor);
}

void MultilineTextEdit::focus()
{
    m_editor->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> MultilineTextEdit::get_text() const
{
    return m_text;
}

void MultilineTextEdit::update_geometry()
{
    // In an 800 by 600 parent, factors of 0.5 for width and 0.1 for height give a 400 by 60 box at
    // its present position. Without a parent the size stays, but the signal and the font update
    // still follow.
    if (QGraphicsItem* parent_item = parent()) {
        auto* parent_widget = dynamic_cast<QCustomGraphicsWidget*>(parent_item);
        const QRectF parent_rect = parent_widget
            ? QRectF(0, 0, parent_widget->width(), parent_widget->height())
            : parent_item->boundingRect();
        setGeometry(pos().x(), pos().y(), parent_rect.width() * m_width_factor,
            parent_rect.height() * m_relative_height_factor);
    }
    Q_EMIT geometry_changed_signal();
    update_font(m_editor);
}

void MultilineTextEdit::update_font(LineEdit* editor)
{
    if (!editor)
        return;
    // A box 60 high gets 24 pixel text while editing and 20 pixel text when idle, with the default
    // factors.
    const qreal factor = m_editing ? m_editing_font_factor : m_idle_font_factor;
    apply_font(editor, height() * factor, QFont::DemiBold, {}, COLOR_UI_BLUE_3);
    place_text();
}

void MultilineTextEdit::place_text()
{
    // The editor reports its first text while it is being built.
    if (!m_editor)
        return;
    const QRectF text = m_editor->boundingRect();
    m_editor->setPos((width() - text.width()) / 2, 0);
}

void MultilineTextEdit::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), width() / 60, width() / 60);
}

void MultilineTextEdit::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    focus();
}

} // namespace tv
