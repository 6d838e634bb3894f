/*
 * Turns a decision record into display texts and draws the cells that show them. decision_headline
 * and decision_rows yield plain strings, which an ActionCell takes through set_headline and
 * add_row. The frame gets its width from the scene and its height from height_factor, which
 * layout_content recomputes at each pass, so size and content depend on each other and
 * place_children settles them. Rows take their size from the cell and let presses through to it,
 * where click flips the selection and emits the signal.
 */
#include "trainer/view/window/action_cell.h"

#include "foundation/palette.h"
#include "foundation/text_format.h"
#include "trainer/view/window/panel_view.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

namespace tv {

namespace {

constexpr int ROW_COLUMNS = 4;
// Leaves 1/120 of the cell's width free on each side, matching the x at which layout_content
// places the rows: a cell 480 wide has rows 472 wide, starting at 4.
constexpr qreal ROW_WIDTH_FACTOR = 1.0 - 2.0 / 120;
constexpr qreal ROW_ASPECT = 13;
constexpr qreal COLUMN_X[ROW_COLUMNS] = { 1.0 / 30, 0.3, 0.52, 0.74 };

// Null stands for a missing map, so callers need a single test before they use the value.
template <typename V> const V* value_of(const std::optional<OrderedMap<V>>& map, const std::string& key)
{
    return map ? map->get(key) : nullptr;
}

} // namespace

QString decision_headline(const DecisionCell& cell, bool hero)
{
    const QString seat = QString::fromStdString(cell.pos);
    if (!hero)
        return seat;
    // The difference shown is that of the action taken; without an entry for it the headline is
    // the seat alone.
    const double* diff = value_of(cell.ev_diffs, cell.used_action);
    if (!diff)
        return seat;
    return seat + QStringLiteral("(EV Diff: ") + decimal_text(*diff, 2) + QLatin1Char(')');
}

std::vector<QStringList> decision_rows(const DecisionCell& cell)
{
    std::vector<QStringList> rows;
    if (!cell.frequencies)
        return rows;
    // The frequencies decide which rows exist; EV and grade are looked up by action. A missing one
    // becomes an empty string rather than being dropped, so later columns keep their place.
    // Frequencies are fractions: 0.25 is shown as a percentage of 25.
    for (const auto& [action, frequency] : *cell.frequencies) {
        const double* ev = value_of(cell.evs, action);
        const GTOTrainerActionRanking* grade = value_of(cell.ranking, action);
        rows.push_back({ QString::fromStdString(action), decimal_text(frequency * 100, 1),
            ev ? decimal_text(*ev, 2) : QString(),
            grade ? QString::fromLatin1(text_of(*grade)) : QString() });
    }
    return rows;
}

HandInfoCellFrame::HandInfoCellFrame(QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void HandInfoCellFrame::set_is_selected(bool value)
{
    m_selected = value;
    update();
}

void HandInfoCellFrame::click()
{
    // A cell that is not selectable still accepts the press in mousePressEvent, but neither its
    // state nor its listeners notice. Otherwise the state flips before the signal, so a listener
    // reads the new one.
    if (!m_selectable)
        return;
    set_is_selected(!m_selected);
    // Last statement: a listener may remove this cell.
    Q_EMIT clicked_signal(m_position, m_stored_step);
}

void HandInfoCellFrame::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    click();
}

QVariant HandInfoCellFrame::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The width is a share of the scene's, so the link to the scene rectangle has to be renewed
    // when the cell changes scenes.
    if (change == ItemSceneHasChanged)
        size_from_scene_rect(this, m_scene_connection);
    return QCustomGraphicsWidget::itemChange(change, value);
}

std::optional<QSizeF> HandInfoCellFrame::size_from_parent() const
{
    if (!given_rect())
        return std::nullopt;
    return size_in(*given_rect());
}

std::optional<QSizeF> HandInfoCellFrame::size_in(const QRectF& scene_rect) const
{
    const qreal w = RELATIVE_WIDTH * scene_rect.width();
    if (w <= 0)
        return std::nullopt;
    // With a scene 400 wide and a factor of 0.5 the cell is 380 by 190. The factor is the one from
    // the last layout, which may be out of date until place_children has run.
    return QSizeF(w, w * height_factor());
}

void HandInfoCellFrame::place_children()
{
    const qreal before = height_factor();
    layout_content(size().width());
    update();
    // The height follows the content laid out at this width: one more pass takes it.
    if (height_factor() != before && !m_settling) {
        // The flag keeps a pass started from here from starting another, so a factor that changes
        // again cannot recurse without end.
        m_settling = true;
        update_geometry();
        m_settling = false;
    }
}

void HandInfoCellFrame::relayout()
{
    // layout_content divides by the width, so content added before the cell has a size waits for
    // the first real pass.
    if (size().width() > 0)
        update_geometry();
}

void HandInfoCellFrame::place_headline(QGraphicsTextItem* headline, qreal width) const
{
    tv::apply_font(headline, width / 16, QFont::Bold, {}, COLOR_BLACK);
    headline->setPos(width / 30, width / 120);
}

void HandInfoCellFrame::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF outer(QPointF(0, 0), size());
    if (outer.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = corner_radius();
    QPainterPath outer_shape;
    outer_shape.addRoundedRect(outer, radius, radius);
    painter->fillPath(outer_shape, COLOR_UI_BLUE_3);
    const qreal border = border_width();
    QPainterPath inner_shape;
    inner_shape.addRoundedRect(outer.adjusted(border, border, -border, -border), radius, radius);
    painter->fillPath(inner_shape, m_selected ? COLOR_UI_BLUE_1 : COLOR_UI_GRAY_0);
    // The band is a plain rectangle drawn over the inner fill; the clip keeps its square corners
    // inside the rounded outline. restore() then drops the clip.
    painter->setClipPath(outer_shape);
    painter->fillRect(QRectF(0, 0, outer.width(), header_band_height()), COLOR_UI_BLUE_3);
    painter->restore();
}

SingleActionRow::SingleActionRow(
    const QStringList& texts, bool selected, bool highlighted, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_selected(selected)
    , m_highlighted(highlighted)
{
    // A press on a row is a press on its cell.
    setAcceptedMouseButtons(Qt::NoButton);
    // value() gives an empty string past the end of a short list, so a row has one text item per
    // column and the loop in place_children can index them all.
    for (int column = 0; column < ROW_COLUMNS; ++column) {
        auto* text = new QGraphicsTextItem(texts.value(column), this);
        text->setAcceptedMouseButtons(Qt::NoButton);
        m_texts.push_back(text);
    }
}

QString SingleActionRow::text(int column) const
{
    return m_texts.at(static_cast<std::size_t>(column))->toPlainText();
}

QRectF SingleActionRow::text_rect(int column) const
{
    const QGraphicsTextItem* text = m_texts.at(static_cast<std::size_t>(column));
    return text->mapRectToParent(text->boundingRect());
}

std::optional<QSizeF> SingleActionRow::size_from_parent() const
{
    const qreal w = parent_size().width() * ROW_WIDTH_FACTOR;
    return QSizeF(w, w / ROW_ASPECT);
}

void SingleActionRow::place_children()
{
    const qreal w = size().width();
    const qreal h = size().height();
    const int weight = m_highlighted ? QFont::Bold : QFont::DemiBold;
    // Highlighting wins over selection for the text colour; selection still shows through the
    // background that paint fills.
    const QColor color = m_highlighted ? COLOR_UI_GRAY_3 : m_selected ? COLOR_UI_GRAY_4 : COLOR_UI_GRAY_2;
    for (int column = 0; column < ROW_COLUMNS; ++column) {
        QGraphicsTextItem* text = m_texts[static_cast<std::size_t>(column)];
        // The font goes first, since centring uses the text height that results from it.
        tv::apply_font(text, 2 * h / 3, weight, {}, color);
        text->setPos(COLUMN_X[column] * w, (h - text->boundingRect().height()) / 2);
    }
    update();
}

void SingleActionRow::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_selected)
        painter->fillRect(QRectF(QPointF(0, 0), size()), COLOR_UI_BLUE_2);
}

ActionCell::ActionCell(QGraphicsItem* parent)
    : HandInfoCellFrame(parent)
    , m_headline(new QGraphicsTextItem(this))
{
    m_headline->setAcceptedMouseButtons(Qt::NoButton);
}

void ActionCell::set_headline(const QString& text)
{
    m_headline->setPlainText(text);
}

QString ActionCell::headline() const
{
    return m_headline->toPlainText();
}

void ActionCell::add_row(const QStringList& texts, bool active, bool highlighted)
{
    // The cell is the row's parent and thereby owns it; m_rows only keeps the order from top to
    // bottom.
    m_rows.push_back(new SingleActionRow(texts, active, highlighted, this));
    relayout();
}

void ActionCell::layout_content(qreal width)
{
    place_headline(m_headline, width);
    // The headline must be placed first: its height at this width decides where the rows start.
    qreal y = m_headline->y() + 1.1 * m_headline->boundingRect().height();
    for (SingleActionRow* row : m_rows) {
        row->setPos(width / 120, y);
        y += row->size().height();
    }
    // A margin of width / 30 closes the cell. At width 480 with the rows ending at y = 224, the
    // factor is (224 + 16) / 480 = 0.5.
    m_height_factor = (y + width / 30) / width;
}

} // namespace tv
