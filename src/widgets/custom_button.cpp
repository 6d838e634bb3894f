#include "widgets/custom_button.h"

#include "foundation/palette.h"
#include "widgets/animation_constants.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QParallelAnimationGroup>

#include <algorithm>

namespace tv {

namespace {

// A little room either side, so the title never touches the button's edge; and how far it narrows
// before the button grows instead.
constexpr qreal TITLE_ROOM = 0.92;
constexpr int TITLE_NARROWEST = 90;
constexpr qreal TITLE_CLOSEST = 1.0 / 20.0;

} // namespace

CustomButton::CustomButton(
    const QString& title, qreal relative_height_factor, qreal width_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_title(title)
    , m_width_factor(width_factor)
    , m_disabled_fill_color(COLOR_UI_GRAY_0)
    , m_disabled_text_color(COLOR_UI_GRAY_2)
{
    setObjectName(QStringLiteral("CustomButton"));
    m_fill_color = COLOR_UI_BLUE_3;
    m_border_color = COLOR_UI_BLUE_3;
    m_text_color = COLOR_WHITE;
    setAcceptedMouseButtons(Qt::LeftButton);
    m_text_label = new QGraphicsTextItem(this);
    m_text_label->setAcceptedMouseButtons(Qt::NoButton);
    m_text_label->setPlainText(m_title);
    update_geometry();
}

void CustomButton::set_title(const QString& text)
{
    m_title = text;
    style_title();
    update();
}

void CustomButton::set_default_text_color(const QColor& color)
{
    m_text_color = color;
    style_title();
    update();
}

void CustomButton::set_underlined(bool flag)
{
    m_underline = flag;
    style_title();
    update();
}

void CustomButton::set_disabled(bool flag)
{
    m_disabled = flag;
    setAcceptedMouseButtons(flag ? Qt::NoButton : Qt::LeftButton);
    style_title();
    update();
}

bool CustomButton::is_enabled() const
{
    return !m_disabled;
}

void CustomButton::set_disabled_fill_color(const QColor& color)
{
    m_disabled_fill_color = color;
    style_title();
}

void CustomButton::set_border_size(qreal pixels)
{
    m_border_size = pixels;
}

void CustomButton::set_label_height_factor(qreal factor)
{
    m_label_height_factor = factor;
}

void CustomButton::set_border_color(const QColor& color)
{
    m_border_color = color;
}

void CustomButton::set_border_enabled(bool flag)
{
    m_border_look = flag;
    set_default_text_color(m_border_color);
}

QString CustomButton::text() const
{
    return m_text_label->toPlainText();
}

std::optional<QSizeF> CustomButton::size_from_parent() const
{
    // Without a parent the button keeps the size it was given.
    if (!parent())
        return size();
    const QSizeF outer = parent_size();
    const qreal h = outer.height() * m_relative_height_factor;
    const qreal w = outer.width() * m_width_factor;
    // A parent not sized yet leaves no room to draw a title in.
    if (h <= 0)
        return QSizeF(w, h);
    // A title kept at a readable size may need more room than the share of the parent gives at
    // small windows: it narrows a little, and then the button grows to hold it.
    QFont title(QStringLiteral("Montserrat"));
    title.setPixelSize(std::max(1, int(readable_pixel_size(h * m_label_height_factor))));
    title.setWeight(QFont::Bold);
    fit_font_to_width(
        title, m_title, TITLE_ROOM * w, int(MIN_TEXT_PIXEL_SIZE), TITLE_NARROWEST, TITLE_CLOSEST);
    return QSizeF(std::max(w, QFontMetricsF(title).horizontalAdvance(m_title) / TITLE_ROOM), h);
}

void CustomButton::place_children()
{
    style_title();
}

void CustomButton::set_fill_color(const QColor& color)
{
    QCustomGraphicsWidget::set_fill_color(color);
    style_title();
}

QColor CustomButton::title_color() const
{
    const QColor preferred = m_disabled ? m_disabled_text_color : m_text_color;
    // The title keeps its colour where it reads on the body it is drawn on (white on the voted
    // button's yellow does not); an outline or a see-through body leaves the ground unknown here.
    const QColor body = m_disabled ? m_disabled_fill_color : m_fill_color;
    if (m_border_look || body.alpha() < 255)
        return preferred;
    return text_color_on(body, preferred);
}

void CustomButton::style_title()
{
    set_label_text(m_text_label, m_title);
    apply_font(m_text_label, readable_pixel_size(height() * m_label_height_factor), QFont::Bold, {},
        title_color(), std::nullopt, m_underline);
    QFont fitted = m_text_label->font();
    fit_font_to_width(
        fitted, m_title, TITLE_ROOM * width(), int(MIN_TEXT_PIXEL_SIZE), TITLE_NARROWEST, TITLE_CLOSEST);
    if (fitted != m_text_label->font())
        m_text_label->setFont(fitted);
    const QRectF title = m_text_label->mapRectToScene(m_text_label->boundingRect());
    m_text_label->setPos((width() - title.width()) / 2, (height() - title.height()) / 2);
}

void CustomButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_border_look) {
        // Taken once from the first painted height and kept across resizes.
        if (m_border_size == 0)
            m_border_size = h / 20;
        painter->setPen(QPen(m_border_color, m_border_size));
        painter->setBrush(Qt::NoBrush);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_disabled ? m_disabled_fill_color : m_fill_color);
    }
    const qreal b = m_border_size;
    painter->drawRoundedRect(QRectF(b / 2, b / 2, w - b, h - b), h / 4, h / 4);
}

void CustomButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_disabled) {
        event->ignore();
        return;
    }
    event->accept();
    // No further press reaches the button until the pulse has ended.
    setAcceptedMouseButtons(Qt::NoButton);
    if (m_click_pulse)
        return;
    m_click_pulse = button_click_animation(this);
    m_click_pulse->setParent(this);
    connect(m_click_pulse, &QAbstractAnimation::finished, this, &CustomButton::on_pulse_finished);
    m_click_pulse->start();
}

void CustomButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // The click comes from the end of the pulse, wherever the button was released.
    event->accept();
}

void CustomButton::on_pulse_finished()
{
    QParallelAnimationGroup* pulse = m_click_pulse;
    m_click_pulse = nullptr;
    pulse->deleteLater();
    if (!m_disabled)
        setAcceptedMouseButtons(Qt::LeftButton);
    // Last statement: a listener may remove this button (it is then deleted later).
    Q_EMIT clicked();
}

} // namespace tv
