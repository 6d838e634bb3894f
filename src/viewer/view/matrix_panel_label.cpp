#include "viewer/view/matrix_panel_label.h"

#include "widgets/q_custom_graphics_widget.h"

#include <QTextCursor>
#include <QTextDocument>

namespace tv {

PanelLabel::PanelLabel(const QString& text, QGraphicsItem* parent)
    : QGraphicsTextItem(text, parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    QObject::connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_own_edit)
            m_styled = false;
    });
}

void PanelLabel::set_text(const QString& text)
{
    if (toPlainText() == text)
        return;
    // A line break would make blocks of its own, unlike the markup: such texts take the markup road.
    const bool one_line = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
        && !text.contains(QChar::LineSeparator) && !text.contains(QChar::ParagraphSeparator);
    if (!m_styled || !one_line || text.isEmpty() || toPlainText().isEmpty()) {
        set_label_text(this, text);
        return;
    }
    // The whole text replaced by the new one, in the format of the text it replaces: the document
    // is what the markup of the same look and text would make.
    m_own_edit = true;
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    m_own_edit = false;
}

void PanelLabel::style(qreal font_size, int font_weight, const QColor& color)
{
    if (m_styled && m_font_size == font_size && m_font_weight == font_weight && m_color == color)
        return;
    // Rounded as the panel's widgets round their font sizes.
    apply_font(this, round_half_up(font_size), font_weight, {}, TextColor(color));
    m_styled = true;
    m_font_size = font_size;
    m_font_weight = font_weight;
    m_color = color;
}

} // namespace tv
