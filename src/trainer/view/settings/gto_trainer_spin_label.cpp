/*
 * A spin box that picks one entry from a list of strings, by its "-" and "+" areas or by typing.
 * Both ways end in m_selected, which place_children writes back into the text field, so the field
 * shows the selection and never holds state of its own. User input emits the selection signal,
 * while the setters change the selection silently. The geometry functions work together: the
 * control grows by the amount its headline exceeds its designed size, and box_top moves the box
 * down to match.
 */
#include "trainer/view/settings/gto_trainer_spin_label.h"

#include "foundation/palette.h"
#include "viewer/view/table/card.h"
#include "widgets/text_edit.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tv {

namespace {

constexpr qreal FIELD_HEIGHT_FACTOR = 0.45;
constexpr qreal FIELD_WIDTH_FACTOR = 0.25;
constexpr qreal FIELD_TEXT_HEIGHT_FACTOR = 0.5;
constexpr qreal SEPARATOR_WIDTH_FACTOR = 0.02;
constexpr qreal SIGN_FONT_FACTOR = 0.65;
constexpr int MAX_DIGITS = 2;

QStringList digits()
{
    QStringList list;
    for (char c = '0'; c <= '9'; ++c)
        list.append(QString(QChar(c)));
    return list;
}

QStringList refused_characters()
{
    return { QStringLiteral("/"), QStringLiteral("\\"), QStringLiteral(","), QStringLiteral(":"),
        QStringLiteral("."), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("\""),
        QStringLiteral("|"), QStringLiteral("?"), QStringLiteral("*") };
}

} // namespace

GTOTrainerSpinLabel::GTOTrainerSpinLabel(qreal relative_width_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_relative_width_factor(relative_width_factor)
    , m_headline_item(new QGraphicsTextItem(this))
{
    m_fill_color = COLOR_UI_GRAY_0;
    m_aspect_ration = ASPECT;
    // The headline takes no mouse buttons, so a press on it reaches the control itself.
    m_headline_item->setAcceptedMouseButtons(Qt::NoButton);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void GTOTrainerSpinLabel::set_spin_entries(const QStringList& entries)
{
    m_entries = entries;
    // An empty list leaves the old selection standing; it is checked again when a filled list
    // arrives.
    if (!m_entries.isEmpty() && (m_selected.isEmpty() || !m_entries.contains(m_selected)))
        m_selected = m_entries.first();
    place_children();
}

void GTOTrainerSpinLabel::set_selected_entry(const QString& entry)
{
    if (!m_entries.contains(entry))
        return;
    m_selected = entry;
    place_children();
}

void GTOTrainerSpinLabel::set_headline(const QString& text)
{
    m_headline = text;
    place_children();
}

void GTOTrainerSpinLabel::set_label_height(qreal height)
{
    if (height == m_label_height)
        return;
    m_label_height = height;
    // The control's height follows the headline's (see size_from_parent).
    update_geometry();
}

qreal GTOTrainerSpinLabel::occupied_width() const
{
    // The headline is not shrunk to fit, so it can reach past the control's right edge.
    return std::max(width(), m_headline_item->boundingRect().width());
}

QFont GTOTrainerSpinLabel::headline_font(qreal pixel_size)
{
    QFont font(QStringLiteral("Montserrat"));
    // A pixel size must be above zero, so a fraction such as 0.6, cut to 0, becomes 1.
    font.setPixelSize(std::max(1, int(pixel_size)));
    font.setWeight(QFont::DemiBold);
    return font;
}

qreal GTOTrainerSpinLabel::box_top() const
{
    // Growth is taken out before the factor 1.5 and added back once, so it shifts the box by
    // exactly its own amount. With a headline 30 high, 6 of it growth, the top is 1.5 * 24 + 6 =
    // 42. The headline must already have its font, as its bounding rectangle is measured here.
    const qreal growth = headline_growth(width() * ASPECT);
    return 1.5 * (m_headline_item->boundingRect().height() - growth) + growth;
}

std::optional<QSizeF> GTOTrainerSpinLabel::size_from_parent() const
{
    const qreal w = parent_item_width(m_parent) * m_relative_width_factor;
    const qreal h = w * ASPECT;
    // At a width of 200 the designed height is 88. A growth of 6 gives 94, and with the box top at
    // 42 the box is 52 high, the same as 88 - 36 without growth.
    return QSizeF(w, h + headline_growth(h));
}

qreal GTOTrainerSpinLabel::headline_growth(qreal designed_height) const
{
    // A headline kept at a readable size is taller than the share the control gives it at small
    // windows: the box moves down and the control grows by the difference, so the box keeps its
    // height and its "-" and "+" faces.
    const qreal designed = m_label_height > 0 ? m_label_height : designed_height / 3;
    // Cutting to a whole pixel can land below the designed size, 14 against 14.7 for example; the
    // max below then counts this as no growth.
    const int readable = int(readable_pixel_size(designed));
    const qreal line_per_pixel = QFontMetricsF(headline_font(readable)).height() / std::max(1, readable);
    return line_per_pixel * std::max(0.0, readable - designed);
}

void GTOTrainerSpinLabel::place_children()
{
    const qreal w = width();
    m_headline_item->setPlainText(m_headline);
    // A third of w * ASPECT and not of height(), because height() already includes the headline's
    // growth. It has to be the same base headline_growth uses.
    const QFont headline
        = headline_font(readable_pixel_size(m_label_height > 0 ? m_label_height : w * ASPECT / 3));
    apply_font(m_headline_item, headline.pixelSize(), headline.weight(), {}, COLOR_UI_BLUE_3);
    m_headline_item->setPos(0, 0);

    // The field is made on the first layout. Later layouts overwrite its text with the selection,
    // so input that was not confirmed is dropped.
    if (!m_field) {
        m_field = new TextEdit(m_selected, FIELD_HEIGHT_FACTOR, FIELD_WIDTH_FACTOR, {}, this);
        m_field->set_text_height_factor(FIELD_TEXT_HEIGHT_FACTOR);
        m_field->set_allow_space_bar(false);
        m_field->set_allowed_chars(digits());
        m_field->set_max_char_count(MAX_DIGITS);
        m_field->set_unallowed_chars(refused_characters());
        m_field->set_confirm_on_return(true);
        // Both signals lead to on_input, so either way of ending an edit gets the same check.
        connect(m_field, &TextEdit::confirmed_input_signal, this, &GTOTrainerSpinLabel::on_input);
        connect(m_field, &TextEdit::stopped_editing_signal, this, &GTOTrainerSpinLabel::on_input);
        m_field->update_geometry();
    } else {
        m_field->set_text(m_selected);
    }
    m_field->setPos((w - m_field->width()) / 2, box_top());
    update();
}

void GTOTrainerSpinLabel::on_input(const QString& text)
{
    // "5" is looked up as "05". Empty text is not padded and counts as an entry only if the list
    // holds an empty string.
    const QString entry = text.size() == 1 ? QStringLiteral("0") + text : text;
    if (m_entries.contains(entry)) {
        m_selected = entry;
        Q_EMIT selection_changed_signal(m_headline, get_selection());
    }
    // Written back in either case: an accepted "5" then reads "05", and refused input gives way to
    // the last selection.
    if (m_field)
        m_field->set_text(m_selected);
}

void GTOTrainerSpinLabel::step(int delta)
{
    const int n = int(m_entries.size());
    const int at = int(m_entries.indexOf(m_selected));
    // Adding n keeps the left side of the remainder from going negative: with 10 entries, stepping
    // down from index 0 gives (0 - 1 + 10) % 10 = 9. A selection missing from the list counts as
    // index 0. The list must not be empty, which mousePressEvent checks before calling.
    m_selected = m_entries.at(((at < 0 ? 0 : at) + delta + n) % n);
    Q_EMIT selection_changed_signal(m_headline, get_selection());
    place_children();
}

void GTOTrainerSpinLabel::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_entries.isEmpty())
        return;
    const qreal x = event->pos().x();
    // At a width of 200 the button areas are 36 wide: x below 36 steps down, x above 164 steps up,
    // and a press between them is accepted without effect.
    const qreal button_w = BUTTON_WIDTH_FACTOR * width();
    if (x < button_w)
        step(-1);
    else if (x > width() - button_w)
        step(+1);
}

void GTOTrainerSpinLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    const qreal top = box_top();
    const qreal box_h = h - top;
    if (w <= 0 || box_h <= 0)
        return;
    const qreal radius = parent_item_width(m_parent) / 240;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    QPainterPath box;
    box.addRoundedRect(QRectF(0, top, w, box_h), radius, radius);
    painter->setBrush(m_fill_color);
    painter->drawPath(box);

    const qreal button_w = BUTTON_WIDTH_FACTOR * w;
    painter->save();
    // The clip cuts the square button areas to the box's rounded corners; restore() lifts it
    // before the signs are drawn.
    painter->setClipPath(box);
    painter->setBrush(COLOR_UI_GRAY_1);
    const QRectF minus_area(0, top, button_w, box_h);
    const QRectF plus_area(w - button_w, top, button_w, box_h);
    painter->drawRect(minus_area);
    painter->drawRect(plus_area);
    painter->setBrush(COLOR_UI_GRAY_2);
    const qreal separator_w = SEPARATOR_WIDTH_FACTOR * w;
    painter->drawRect(QRectF(button_w, top, separator_w, box_h));
    painter->drawRect(QRectF(w - button_w - separator_w, top, separator_w, box_h));
    painter->restore();

    QFont sign_font(QStringLiteral("Montserrat"));
    sign_font.setPixelSize(int(readable_pixel_size(SIGN_FONT_FACTOR * box_h)));
    sign_font.setBold(true);
    painter->setFont(sign_font);
    // The signs stand on the grey buttons: dark where white would not read.
    painter->setPen(text_color_on(COLOR_UI_GRAY_1));
    painter->drawText(minus_area, Qt::AlignCenter, QStringLiteral("-"));
    painter->drawText(plus_area, Qt::AlignCenter, QStringLiteral("+"));
}

} // namespace tv
