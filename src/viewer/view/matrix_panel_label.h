#pragma once

#include <QColor>
#include <QGraphicsTextItem>
#include <QString>

namespace tv {

// A text of the matrix panel's bar and boxes. A node step gives most of them a new number in the look
// they have: the new text takes the format already there instead of a new markup to read and lay out.
class PanelLabel : public QGraphicsTextItem {
    Q_OBJECT
public:
    explicit PanelLabel(const QString& text, QGraphicsItem* parent = nullptr);

    // The text in the label's look; a text that is equal stays untouched.
    void set_text(const QString& text);
    // As apply_font styles a label, bold or not, in one colour; a look the label has already stays.
    void style(qreal font_size, int font_weight, const QColor& color);

private:
    // The look the document holds, as styled here; any edit from elsewhere makes it unknown.
    bool m_styled = false;
    qreal m_font_size = 0;
    int m_font_weight = 0;
    QColor m_color;
    bool m_own_edit = false;
};

} // namespace tv
