#include "viewer/view/navigation/betting_button.h"

#include "foundation/palette.h"
#include "foundation/text_format.h"
#include "viewer/view/navigation/betting_button_container.h"
#include "viewer/view/navigation/button_detail_view.h"
#include "widgets/animation_constants.h"
#include "widgets/kept_faces.h"
#include "widgets/kept_text_item.h"

#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <cmath>
#include <vector>

namespace tv {

namespace {

// The labels stand still while the pulse repaints the button under them at every frame: kept pixels.
QGraphicsTextItem* passive_label(QGraphicsItem* parent)
{
    auto* label = new KeptTextItem(parent);
    label->setAcceptedMouseButtons(Qt::NoButton);
    label->setAcceptHoverEvents(false);
    return label;
}

// One drawn button face: its shape, colours and offset within a device pixel. Each step builds the
// row anew with the same faces, and stroking a rounded outline costs far more than copying its pixels.
struct ButtonFace {
    QRectF shape;
    qreal radius = 0;
    QColor color;
    qreal pen_width = 0;
    QPointF offset;
    bool operator==(const ButtonFace& other) const
    {
        return shape == other.shape && radius == other.radius && color == other.color
            && pen_width == other.pen_width && offset == other.offset;
    }
};

// A row holds a handful of faces; a few rows' worth are kept.
constexpr std::size_t MAX_BUTTON_FACES = 32;
// Room around the shape for the outline's half width and the edge's smoothing.
constexpr int FACE_MARGIN = 2;

void draw_face(QPainter* painter, const QRectF& shape, qreal radius, const QColor& color, qreal pen_width)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color, pen_width));
    painter->setBrush(color);
    painter->drawRoundedRect(shape, radius, radius);
}

FacePixels face_image(
    const QRectF& shape, qreal radius, const QColor& color, qreal pen_width, const QPointF& offset)
{
    static KeptFaces<ButtonFace> faces(MAX_BUTTON_FACES);
    const QRectF outer = shape.adjusted(-pen_width, -pen_width, pen_width, pen_width);
    return faces.pixels({ shape, radius, color, pen_width, offset }, QSizeF(outer.right(), outer.bottom()),
        FACE_MARGIN, offset, [&](QPainter* painter) { draw_face(painter, shape, radius, color, pen_width); });
}

} // namespace

BettingButton::BettingButton(qreal relative_height, const QString& title, int column, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
    , m_title(title)
    , m_column(column)
    , m_grade_color(COLOR_UI_GRAY_4)
{
    m_aspect_ration = 1.0 / 3;
    m_fill_color = COLOR_BET_DEFAULT;
    // A row's pass announces every time, so that the bar under a handed-out button restyles; a button
    // outside a row only places its texts again.
    set_when_unchanged(container() ? WhenUnchanged::ANNOUNCE : WhenUnchanged::PLACE);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    m_text_label = passive_label(this);
    m_frequency_label = passive_label(this);
    m_ev_label = passive_label(this);
    m_plain_label_color = m_text_label->defaultTextColor();
    m_detail_view = new ButtonDetailView(this);
    update_geometry();
}

void BettingButton::reuse(const QString& title, const QColor& fill)
{
    if (m_move) {
        m_move->stop();
        m_move->deleteLater();
        m_move = nullptr;
    }
    if (m_click_pulse) {
        // A pulse cut short clicks nothing, as with a button that is gone.
        disconnect(m_click_pulse, nullptr, this, nullptr);
        m_click_pulse->stop();
        m_click_pulse->deleteLater();
        m_click_pulse = nullptr;
    }
    setEnabled(true);
    setVisible(true);
    setOpacity(1.0);
    setZValue(0);
    m_title = title;
    m_column = 0;
    m_layer = 0;
    m_focusable = false;
    m_unfolded = false;
    set_is_selectable(true);
    m_details = false;
    m_frequency.reset();
    m_ev.reset();
    m_grade_color = COLOR_UI_GRAY_4;
    // The labels' own colour as set_fill_color leaves a new button's; each setting costs a repaint.
    const QColor label_color
        = text_color_on(fill) != text_color_on(COLOR_BET_DEFAULT) ? text_color_on(fill) : m_plain_label_color;
    for (QGraphicsTextItem* label : { m_text_label, m_frequency_label, m_ev_label })
        if (label->defaultTextColor() != label_color)
            label->setDefaultTextColor(label_color);
    // No signal: the bar takes the fill itself and restyles once, on the layout pass.
    m_fill_color = fill;
    m_detail_view->reuse();
}

BettingButtonContainer* BettingButton::container() const
{
    return dynamic_cast<BettingButtonContainer*>(parentItem());
}

void BettingButton::set_index(int column, int layer)
{
    m_column = column;
    m_layer = layer;
}

void BettingButton::set_is_selectable(bool value)
{
    m_selectable = value;
    setAcceptedMouseButtons(value ? Qt::LeftButton | Qt::RightButton : Qt::NoButton);
}

void BettingButton::set_percentage(double value)
{
    m_detail_view->set_percentage(value);
}

void BettingButton::set_frequency(double value)
{
    m_frequency = value;
    update();
}

void BettingButton::set_fill_color(const QColor& color)
{
    const bool text_changes = text_color_on(color) != text_color_on(m_fill_color);
    QCustomGraphicsWidget::set_fill_color(color);
    if (text_changes && !m_details)
        for (QGraphicsTextItem* label : { m_text_label, m_frequency_label, m_ev_label })
            label->setDefaultTextColor(text_color_on(color));
}

void BettingButton::set_ev(double value)
{
    m_ev = value;
    update();
}

void BettingButton::set_should_show_details(bool value)
{
    m_details = value;
    update();
}

void BettingButton::set_gto_trainer_ranking(const QString& grade)
{
    static const struct {
        const char* text;
        QColor color;
    } grades[] = { { "Best", COLOR_UI_RANKING_BEST }, { "Correct", COLOR_UI_RANKING_OK },
        { "Mistake", COLOR_UI_RANKING_MISTAKE }, { "Blunder", COLOR_UI_RANKING_BLUNDER } };
    for (const auto& entry : grades) {
        if (grade == QLatin1String(entry.text)) {
            m_grade_color = entry.color;
            break;
        }
    }
    place_texts();
}

void BettingButton::set_detail_view_enabled(bool value)
{
    m_detail_view->setVisible(value);
}

qreal BettingButton::get_margin_to_neighbor() const
{
    return 0.1 * height();
}

std::optional<BettingButton::RowPlace> BettingButton::row_place() const
{
    BettingButtonContainer* row = container();
    if (!row)
        return std::nullopt;
    const int wc = int(row->size().width());
    const int m = row->get_button_margin();
    qreal bw = int(row->get_max_button_width());
    const qreal bh = int(row->size().height());
    const int n = row->get_num_first_layer_buttons();
    if (bw > 0 && bh / bw < m_aspect_ration)
        bw = 3 * bh;
    const qreal left = (wc - n * bw - (n - 1) * m) / 2;
    const QPointF folded(left + m_column * (m + bw), -0.1 * m_layer * bh);
    return RowPlace { QSizeF(bw, bh), folded, QPointF(folded.x(), -1.1 * m_layer * bh) };
}

std::optional<QSizeF> BettingButton::size_from_parent() const
{
    const std::optional<RowPlace> place = row_place();
    return place ? place->size : size();
}

std::optional<QPointF> BettingButton::pos_from_parent() const
{
    const std::optional<RowPlace> place = row_place();
    if (!place)
        return std::nullopt;
    return m_unfolded ? place->unfolded : place->folded;
}

void BettingButton::place_children()
{
    if (const std::optional<RowPlace> place = row_place()) {
        m_folded_point = place->folded;
        m_unfolded_point = place->unfolded;
        // A new layout puts the button where its state says, ending any move under way.
        if (m_move) {
            m_move->stop();
            m_move->deleteLater();
            m_move = nullptr;
        }
    }
    place_texts();
}

void BettingButton::place_texts()
{
    const qreal w = width();
    const qreal h = height();
    // Details show the button in its grade's colour (dark grey before a grade): the text reads on that.
    const QColor color = text_color_on(m_details ? m_grade_color : m_fill_color);

    set_label_text(m_text_label, m_title);
    apply_font(m_text_label, readable_pixel_size(m_details ? h / 3.5 : h / 3), QFont::Bold, {}, color);
    const QRectF title = m_text_label->boundingRect();
    if (m_details)
        m_text_label->setPos(0.1 * w, (h - title.height()) / 2);
    else
        m_text_label->setPos((w - title.width()) / 2, (h - title.height()) / 2);

    const auto place
        = [&](QGraphicsTextItem* label, const std::optional<double>& value, const QString& unit, bool lower) {
              label->setVisible(bool(value));
              if (!value)
                  return;
              set_label_text(label, m_details ? decimal_text(*value, 2) + unit : QString());
              apply_font(label, readable_pixel_size(h / 4), QFont::Bold, {}, color);
              const QRectF text = label->boundingRect();
              // The text height of one line, also when the text is empty.
              const qreal line = text.height();
              const qreal top = (h - 2 * line) / 2;
              label->setPos(0.9 * w - text.width(), lower ? h - top - line : top);
          };
    place(m_frequency_label, m_frequency, QStringLiteral("%"), false);
    place(m_ev_label, m_ev, QStringLiteral("EV"), true);
    update();
}

void BettingButton::move_to(const QPointF& target)
{
    if (m_move) {
        m_move->stop();
        m_move->deleteLater();
        m_move = nullptr;
    }
    if (pos() == target)
        return;
    m_move = betting_button_move_animation(this, pos(), target);
    m_move->setParent(this);
    QPropertyAnimation* move = m_move;
    connect(move, &QAbstractAnimation::finished, this, [this, move] {
        if (m_move == move)
            m_move = nullptr;
        move->deleteLater();
        Q_EMIT geometry_changed_signal();
    });
    m_move->start();
}

void BettingButton::start_unfold_animation()
{
    m_unfolded = true;
    move_to(m_unfolded_point);
}

void BettingButton::start_fold_animation()
{
    m_unfolded = false;
    move_to(m_folded_point);
}

void BettingButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    const qreal inset = m_details ? h / 40 : 0;
    const QRectF shape(inset, inset, w - 2 * inset, h - 2 * inset);
    const QColor& color = m_details ? m_grade_color : m_fill_color;
    const qreal pen_width = m_details ? h / 20 : 1;
    // Pixels pay off at whole-pixel scale and full opacity (a faded item fades each stroke on its own);
    // anything else gets the shape.
    if (!paints_whole_pixels(painter) || painter->opacity() != 1.0 || w <= 0 || h <= 0) {
        draw_face(painter, shape, h / 4, color, pen_width);
        return;
    }
    const QPointF offset = pixel_fraction(painter->deviceTransform().map(QPointF()));
    const FacePixels face = face_image(shape, h / 4, color, pen_width, offset);
    painter->drawImage(-QPointF(FACE_MARGIN, FACE_MARGIN) - offset, face.image, face.rect);
}

void BettingButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const bool ours = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (!m_selectable || !ours) {
        event->ignore();
        return;
    }
    event->accept();
}

void BettingButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        Q_EMIT right_clicked_signal(m_title);
        return;
    }
    if (event->button() != Qt::LeftButton || m_click_pulse)
        return;
    // No input reaches the button until the pulse has ended.
    setEnabled(false);
    m_click_pulse = button_click_animation(this);
    m_click_pulse->setParent(this);
    connect(m_click_pulse, &QAbstractAnimation::finished, this, &BettingButton::on_pulse_finished);
    m_click_pulse->start();
}

void BettingButton::on_pulse_finished()
{
    QParallelAnimationGroup* pulse = m_click_pulse;
    m_click_pulse = nullptr;
    pulse->deleteLater();
    setEnabled(true);
    // Last statement: a listener may replace the whole row in answer.
    Q_EMIT clicked();
}

void BettingButton::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    // The frequency bar under the button belongs to it but does not unfold the stack.
    if (!m_focusable || !rect().contains(event->pos()))
        return;
    if (BettingButtonContainer* row = container())
        row->show_betting_buttons();
}

} // namespace tv
