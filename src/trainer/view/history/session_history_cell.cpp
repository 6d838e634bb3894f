/*
 * Draws one row of the session list as eight texts in fixed columns and reports clicks on it. The
 * row's size follows from the width it is handed, and painting takes its fonts, shortened texts
 * and count positions from a layout cached for that size. Content is set once in the constructor;
 * later only the hands and the source can be given away, which leaves the drawn texts intact. A
 * press selects the row and emits its hands, while a double click emits the review info built from
 * the same summary.
 */
#include "trainer/view/history/session_history_cell.h"

#include "foundation/palette.h"
#include "foundation/text_format.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <cmath>

namespace tv {

namespace {

// Left edges of the columns in thirtieths of the row width, one for each entry of texts() and in
// the same order. In a row 840 wide a unit is 28, so the name starts at 28 and must end by 140,
// where the second column starts.
constexpr int COLUMNS[] = { 1, 5, 9, 13, 16, 21, 25, 28 };
// Joined with the four counts, these give the same string as the fifth entry of texts(); change
// both together.
constexpr const char* COUNT_LABELS[] = { "Be: ", ", C: ", ", M: ", ", Bl: " };

QFont row_font(qreal pixel_size, int weight)
{
    // The size is truncated to whole pixels and kept at 1 or more, because Qt refuses a pixel size
    // of zero or less.
    QFont font(QStringLiteral("Montserrat"));
    font.setPixelSize(std::max(1, int(pixel_size)));
    font.setWeight(weight);
    return font;
}

} // namespace

SessionHistoryCell::SessionHistoryCell(qreal relative_width, SessionSummary content, int index)
    : m_relative_width(relative_width)
    , m_content(std::move(content))
    , m_index(index)
{
    setAcceptHoverEvents(true);
}

// Hands the row's heavy data to the caller, who decides when it is destroyed by dropping the
// returned pointers. The void pointers still destroy the right type, since a shared_ptr remembers
// its deleter. Name, counts and averages stay, so the row can still be painted.
std::vector<std::shared_ptr<const void>> SessionHistoryCell::release_session()
{
    std::vector<std::shared_ptr<const void>> held;
    held.push_back(std::make_shared<const HandSet>(std::move(m_content.hands)));
    held.push_back(std::move(m_content.source));
    // A moved-from vector is valid but its content is unspecified; the assignment makes the row's
    // hands certainly empty.
    m_content.hands = HandSet();
    m_content.source.reset();
    return held;
}

void SessionHistoryCell::set_is_selected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QString SessionHistoryCell::file_mark() const
{
    return m_content.file_number > 1 ? QStringLiteral(" (%1)").arg(m_content.file_number) : QString();
}

QStringList SessionHistoryCell::texts() const
{
    const auto& r = m_content.rankings;
    return { QString::fromStdString(m_content.name) + file_mark(),
        QString::fromStdString(m_content.session_begin), QString::fromStdString(m_content.session_duration),
        QString::number(m_content.num_hands),
        QStringLiteral("Be: %1, C: %2, M: %3, Bl: %4").arg(r[0]).arg(r[1]).arg(r[2]).arg(r[3]),
        decimal_text(m_content.avg_action_ev_loss, 2), decimal_text(m_content.avg_hand_ev_loss, 2),
        decimal_text(m_content.total_ev_loss, 2) };
}

std::optional<QSizeF> SessionHistoryCell::size_in(const QRectF& rect) const
{
    // Only the width of the rectangle counts: with a relative width of 1, a rectangle 840 wide
    // gives a row of 840 by 20.
    const qreal w = rect.width() * m_relative_width;
    return QSizeF(w, w / SESSION_ROW_WIDTH_PER_HEIGHT);
}

// The cache is keyed on size alone, which is enough as long as no drawn value changes after
// construction. A setter for the content would have to clear the layout's texts too. The reference
// points into the row and is overwritten by the next call with another size.
const SessionHistoryCell::Layout& SessionHistoryCell::layout_for(QSizeF size)
{
    // Shaping and cutting the texts is most of a row's paint: done again only when the size changes.
    if (m_layout.size == size && !m_layout.shown.isEmpty())
        return m_layout;
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal pixel = h / 2.6;
    m_layout.size = size;
    m_layout.name_font = row_font(pixel, QFont::Bold);
    m_layout.text_font = row_font(pixel, QFont::DemiBold);
    // Rounded where the other two fonts truncate: at height 20 the pixel value is 7.69, which
    // gives 7 for the texts and 8 for the counts.
    m_layout.counts_font = row_font(std::floor(pixel + 0.5), QFont::DemiBold);
    const QStringList values = texts();
    m_layout.shown.clear();
    for (int i = 0; i < values.size(); ++i) {
        const qreal x = COLUMNS[i] * w / 30;
        const qreal next = i + 1 < values.size() ? COLUMNS[i + 1] * w / 30 : w;
        const QFontMetricsF metrics(i == 0 ? m_layout.name_font : m_layout.text_font);
        if (i == 0) {
            // A long name is cut before the file's mark, which keeps two sessions apart.
            const QString mark = file_mark();
            // texts() put the mark at the end of the name, so it is taken off here and added back
            // after the cut.
            const QString name = values[0].chopped(mark.size());
            m_layout.shown << metrics.elidedText(
                                  name, Qt::ElideRight, next - x - metrics.horizontalAdvance(mark))
                    + mark;
            continue;
        }
        // The counts column gets an empty placeholder, which keeps the positions in the list equal
        // to those in COLUMNS.
        m_layout.shown << (i == 4 ? QString() : metrics.elidedText(values[i], Qt::ElideRight, next - x));
    }
    const QFontMetricsF metrics(m_layout.counts_font);
    qreal at = COLUMNS[4] * w / 30;
    // Even entries hold where a label starts, odd entries where its count starts. Each start is
    // the previous one plus the measured width, so longer numbers push the rest to the right.
    for (int k = 0; k < 4; ++k) {
        m_layout.count_parts_x[std::size_t(2 * k)] = at;
        at += metrics.horizontalAdvance(QString::fromLatin1(COUNT_LABELS[k]));
        m_layout.count_parts_x[std::size_t(2 * k + 1)] = at;
        at += metrics.horizontalAdvance(QString::number(m_content.rankings[std::size_t(k)]));
    }
    return m_layout;
}

void SessionHistoryCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = size().width();
    const qreal h = size().height();
    if (w <= 0 || h <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal radius = 0.1 * h;
    painter->setBrush(COLOR_UI_BLUE_3);
    painter->drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
    // The border is the larger blue shape showing around the inner one. It is 1 thick from a width
    // of 600 and 2 from 1200; narrower rows have none.
    const qreal b = std::floor(w / 600);
    const QColor row_ground = m_selected ? COLOR_UI_BLUE_2 : COLOR_UI_GRAY_0;
    painter->setBrush(row_ground);
    const qreal inner = std::max(0.0, radius - b);
    painter->drawRoundedRect(QRectF(b, b, w - 2 * b, h - 2 * b), inner, inner);

    // Session-file texts are drawn as plain characters, never as markup.
    const QColor text_color = m_selected ? COLOR_UI_GRAY_4 : COLOR_UI_GRAY_2;
    const Layout& layout = layout_for(size());
    for (int i = 0; i < layout.shown.size(); ++i) {
        const qreal x = COLUMNS[i] * w / 30;
        const qreal next = i + 1 < layout.shown.size() ? COLUMNS[i + 1] * w / 30 : w;
        if (i == 4) {
            // Labels in the text colour, each count in its grade colour.
            painter->setFont(layout.counts_font);
            const auto& r = m_content.rankings;
            const QColor grades[] = { COLOR_UI_RANKING_BEST, COLOR_UI_RANKING_OK, COLOR_UI_RANKING_MISTAKE,
                COLOR_UI_RANKING_BLUNDER };
            for (int k = 0; k < 4; ++k) {
                painter->setPen(text_color);
                painter->drawText(QRectF(layout.count_parts_x[std::size_t(2 * k)], 0, w, h),
                    Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(COUNT_LABELS[k]));
                // Each count in its grade's colour where that reads on the row, else that hue darkened.
                painter->setPen(text_color_on(row_ground, grades[k]));
                painter->drawText(QRectF(layout.count_parts_x[std::size_t(2 * k + 1)], 0, w, h),
                    Qt::AlignLeft | Qt::AlignVCenter, QString::number(r[std::size_t(k)]));
            }
            continue;
        }
        painter->setFont(i == 0 ? layout.name_font : layout.text_font);
        painter->setPen(text_color);
        // Single-line mode turns a line break inside a text into a space, so it cannot start a
        // second line.
        painter->drawText(QRectF(x, 0, next - x, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            layout.shown[i]);
    }
}

void SessionHistoryCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    // A press on a selected row emits nothing, so the hands are reported once per selection. The
    // row does not deselect its neighbours; that is left to the receiver.
    if (m_selected || !m_selectable)
        return;
    set_is_selected(true);
    Q_EMIT clicked_signal(m_index, m_content.hands);
}

// Qt delivers the first press of a double click to mousePressEvent, so an unselected, selectable
// row emits clicked_signal before this signal.
void SessionHistoryCell::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    Q_EMIT double_clicked_signal(m_index, review_info_of(m_content));
}

} // namespace tv
