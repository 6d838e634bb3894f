/*
 * Draws an SVG icon as a button, reports clicks and shows a small tip near the pointer. The
 * constructor loads the icons and sets up a one-shot timer; entering the button starts that timer,
 * leaving it stops the timer and hides the tip, and show_tip() builds the tip from the last
 * pointer position. A release inside the button toggles the selection if allowed, and paintEvent()
 * picks the icon from that state. Size and font follow the geometry through size_from_parent() and
 * place_children().
 */
#include "widgets/custom_button_widget.h"

#include "foundation/palette.h"
#include "widgets/q_custom_graphics_widget.h"
#include "widgets/svg_icons.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

#include <algorithm>

namespace tv {

namespace {

QString navigation_icon(const QString& name)
{
    return gfx_path(QStringLiteral("NavigationIcons/Used/") + name + QStringLiteral(".svg"));
}

} // namespace

CustomButtonWidget::CustomButtonWidget(
    qreal width_factor, const QString& icon_name, QWidget* parent, const QString& selected_icon_name)
    : QLabel(parent)
    , m_width_factor(width_factor)
{
    m_icon = load_svg(navigation_icon(icon_name), this);
    // Without a second name the pointer stays null, and paintEvent() shows the normal icon in both
    // states.
    if (!selected_icon_name.isEmpty())
        m_selected_icon = load_svg(navigation_icon(selected_icon_name), this);
    // Moves must arrive with no button held, or m_last_pointer would be set by drags alone and the
    // tip would miss the pointer.
    setMouseTracking(true);

    // A child of the parent, so the tip can reach beyond the button.
    m_tip_label = new QLabel(parent);
    m_tip_label->setTextFormat(Qt::PlainText);
    m_tip_label->hide();
    m_tip_timer = new QTimer(this);
    m_tip_timer->setSingleShot(true);
    m_tip_timer->setInterval(750);
    connect(m_tip_timer, &QTimer::timeout, this, &CustomButtonWidget::show_tip);

    follow_geometry_of(parent, this);
}

void CustomButtonWidget::set_tooltip(const QString& text)
{
    m_tip_text = text;
}

void CustomButtonWidget::set_tooltip_alignment_left()
{
    m_tip_left = true;
}

void CustomButtonWidget::set_tooltip_alignment_right()
{
    m_tip_left = false;
}

void CustomButtonWidget::set_selected(bool flag)
{
    // Clearing always works; selecting is ignored while the button is not selectable.
    if (!flag)
        m_selected = false;
    else if (m_selectable)
        m_selected = true;
    update();
}

void CustomButtonWidget::set_width_factor(qreal factor)
{
    // Only stored: the new width applies when size_from_parent() is next asked.
    m_width_factor = factor;
}

void CustomButtonWidget::set_aspect_ratio(qreal ratio)
{
    m_aspect_ratio = ratio;
}

void CustomButtonWidget::set_background_color(const QColor& color)
{
    m_background_color = color;
}

void CustomButtonWidget::set_user_interaction_allowed(bool flag)
{
    m_interaction_allowed = flag;
}

void CustomButtonWidget::set_is_selectable(bool flag)
{
    m_selectable = flag;
}

bool CustomButtonWidget::is_selectable() const
{
    return m_selectable;
}

std::optional<QSize> CustomButtonWidget::size_from_parent() const
{
    if (!parentWidget())
        return std::nullopt;
    // The ratio is height over width: a parent 800 wide with factor 0.25 and ratio 0.5 gives 200
    // by 100.
    const int w = int(parentWidget()->width() * m_width_factor);
    return QSize(w, int(w * m_aspect_ratio));
}

void CustomButtonWidget::place_children()
{
    setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                      .arg(COLOR_WHITE.name())
                      .arg(std::max(1, int(height() / 3.0))));
}

void CustomButtonWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_background_color.value_or(QColor(Qt::transparent)));
    QSvgRenderer* icon = (m_selected && m_selected_icon) ? m_selected_icon : m_icon;
    if (!icon || !icon->isValid())
        return;
    const QSize natural = icon->defaultSize();
    // The icon takes 80% of the height and keeps its own proportions: a 24 by 48 icon on a 100 by
    // 100 button is drawn 40 by 80, at (30, 10). An icon without a natural height is drawn square.
    const qreal ih = 0.8 * height();
    const qreal iw = natural.height() > 0 ? ih * natural.width() / natural.height() : ih;
    icon->render(&painter, QRectF((width() - iw) / 2, (height() - ih) / 2, iw, ih));
}

void CustomButtonWidget::enterEvent(QEvent*)
{
    if (!m_interaction_allowed)
        return;
    m_tip_timer->start();
    update();
}

void CustomButtonWidget::leaveEvent(QEvent*)
{
    if (!m_interaction_allowed)
        return;
    m_tip_timer->stop();
    m_tip_label->hide();
    update();
}

void CustomButtonWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_last_pointer = event->pos();
}

void CustomButtonWidget::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the press from passing on to the parent, so the matching release comes here.
    event->accept();
}

void CustomButtonWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release also arrives when the pointer was dragged off the button; that cancels the
    // click.
    if (!m_interaction_allowed || !rect().contains(event->pos()))
        return;
    // Toggled before the signal, so a listener reads the new state from is_selected().
    if (m_selectable)
        m_selected = !m_selected;
    update();
    // Last statement: a listener may remove this button.
    Q_EMIT clicked();
}

void CustomButtonWidget::show_tip()
{
    const int text_size = int(readable_pixel_size(height() / 2.0));
    m_tip_label->setText(m_tip_text);
    m_tip_label->setStyleSheet(QStringLiteral("border: none; background-color: %1; color: %2; "
                                              "margin-top: 10px; margin-bottom: 10px; font-size: %3px;")
                                   .arg(COLOR_WHITE.name(), COLOR_UI_GRAY_2.name())
                                   .arg(text_size));
    // Applies the style sheet now, so that the width below is measured in the tip's real font.
    m_tip_label->ensurePolished();
    const int text_width = QFontMetrics(m_tip_label->font()).horizontalAdvance(m_tip_text);
    qreal x = pos().x() + (m_last_pointer ? m_last_pointer->x() : 0);
    if (m_tip_left)
        x -= text_width;
    // The tip is a sibling of the button, so pos() is added to reach the parent's coordinates.
    // With a text size of 20 the box is 60 high and starts 60 above the pointer, ending level with
    // it.
    const qreal y = pos().y() - 3.0 * text_size + (m_last_pointer ? m_last_pointer->y() : 0);
    m_tip_label->setGeometry(int(x), int(y), text_width + 10, 3 * text_size);
    m_tip_label->raise();
    m_tip_label->show();
}

} // namespace tv
