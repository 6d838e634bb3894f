/*
 * Lays out and draws two account screens, one for a missing server connection and one for a
 * running update. The child items are made in the constructors, and place_children gives them
 * text, size and place from the current width and height. The update screen also keeps a message
 * and a progress value: their setters store the value first and then run place_texts, so a value
 * that comes before the screen has a height is kept. The bar is no item of its own; paint works it
 * out anew from the same progress value.
 */
#include "shell/maintenance_screens.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "foundation/text_format.h"
#include "widgets/custom_button.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tv {

ServerMaintenanceScreen::ServerMaintenanceScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountScreen(relative_height_factor, aspect_ratio, controller, "serverMaintenanceTitle", false, parent)
    , m_subtext(new QGraphicsTextItem(this))
    , m_signature(new QGraphicsTextItem(this))
    , m_reconnect(new CustomButton(Localizable::text("buttonReconnectTitle"), 1.0 / 9.0, 0.25, this))
{
    setObjectName("ServerMaintenanceScreen");
    connect(m_reconnect, &CustomButton::clicked, this, &ServerMaintenanceScreen::reconnect_signal);
}

void ServerMaintenanceScreen::place_children()
{
    const qreal w = width();
    const qreal h = height();
    place_title_and_error();
    const qreal title_top = m_title->pos().y();
    const qreal title_height = m_title->boundingRect().height();
    // The wrap width has to be set before the item is measured: the signature's place rests on the
    // height of the wrapped lines.
    m_subtext->setTextWidth(0.7 * w);
    style_text(
        m_subtext, Localizable::text("serverMaintenanceSubtext"), h / 28.0, QFont::DemiBold, COLOR_UI_GRAY_2);
    // Two title heights below the title's top, which leaves one title height free under the title.
    m_subtext->setPos((w - m_subtext->boundingRect().width()) / 2.0, title_top + 2.0 * title_height);
    m_signature->setTextWidth(0.7 * w);
    style_text(m_signature, Localizable::text("serverMaintenanceTarnvaleTeam"), h / 28.0, QFont::DemiBold,
        COLOR_UI_GRAY_2);
    m_signature->setPos((w - m_signature->boundingRect().width()) / 2.0,
        m_subtext->pos().y() + m_subtext->boundingRect().height() + title_height);
    // The top edge lies 1.6 button heights above the bottom, so 0.6 of a height stays free under
    // the button.
    m_reconnect->setPos((w - m_reconnect->width()) / 2.0, h - 1.6 * m_reconnect->height());
}

UpdaterScreen::UpdaterScreen(
    qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller, QGraphicsItem* parent)
    : AccountScreen(relative_height_factor, aspect_ratio, controller, "updaterTitle", true, parent)
    , m_message(new QGraphicsTextItem(this))
    , m_percentage(new QGraphicsTextItem(this))
    , m_restart(new CustomButton(Localizable::text("restartButtonTitle"), 1.0 / 9.0, 0.25, this))
{
    setObjectName("UpdaterScreen");
    // Restart stays disabled until set_restart_button_active(true); the handler asks is_enabled()
    // again, so a click that still comes through is not passed on.
    m_restart->set_disabled(true);
    connect(m_restart, &CustomButton::clicked, this, [this] {
        if (m_restart->is_enabled())
            Q_EMIT restart_signal();
    });
}

// The frame is centred, and the fill lies half a border inside it, because the pen is centred on
// the frame's line. With w 900, h 600 and 50 percent: border 3, frame 600 by 60 at (150, 270),
// fill 298.5 by 57 at (151.5, 271.5), radius 9. The percentage is expected to be 0 to 100, as
// nothing is clamped here.
UpdaterScreen::BarGeometry UpdaterScreen::bar_geometry(qreal w, qreal h, double percentage)
{
    BarGeometry bar;
    // Below a width of 600 the division would give 1 or 0, so 2 is the floor.
    bar.border = std::max(2, static_cast<int>(w / 300.0));
    const qreal bw = 2.0 * w / 3.0;
    const qreal bh = h / 10.0;
    const qreal x0 = (w - bw) / 2.0;
    const qreal y0 = (h - bh) / 2.0;
    const qreal b = bar.border;
    bar.fill = QRectF(x0 + b / 2.0, y0 + b / 2.0, percentage / 100.0 * (bw - b), bh - b);
    bar.frame = QRectF(x0, y0, bw, bh);
    bar.radius = w / 100.0;
    return bar;
}

QString UpdaterScreen::percentage_text() const
{
    const QString value = m_progress ? QString::fromStdString(repr_double(*m_progress)) : QStringLiteral("0");
    return QStringLiteral("(") + value + QStringLiteral("%)");
}

void UpdaterScreen::message_changed(const QString& text)
{
    m_message_text = text;
    place_texts();
}

void UpdaterScreen::set_progress_value(double value)
{
    m_progress = value;
    place_texts();
    update();
}

void UpdaterScreen::set_restart_button_active(bool flag)
{
    m_restart->set_disabled(!flag);
}

void UpdaterScreen::place_texts()
{
    const qreal w = width();
    const qreal h = height();
    // Without a height the font sizes would be zero. The values are stored already, so the next
    // call that finds a height lays them out.
    if (h <= 0)
        return;
    style_text(m_message, m_message_text, h / 30.0, QFont::DemiBold, COLOR_UI_GRAY_3);
    m_message->setPos((w - m_message->boundingRect().width()) / 2.0, h / 2.6);
    style_text(m_percentage, percentage_text(), h / 20.0, QFont::DemiBold, COLOR_UI_GRAY_3);
    m_percentage->setPos((w - m_percentage->boundingRect().width()) / 2.0, h / 1.8);
}

void UpdaterScreen::place_children()
{
    place_title_and_error();
    place_texts();
    m_restart->setPos((width() - m_restart->width()) / 2.0, height() - 1.5 * m_restart->height());
    update();
}

void UpdaterScreen::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    AccountScreen::paint(painter, option, widget);
    const BarGeometry bar = bar_geometry(width(), height(), progress_value());
    painter->setPen(Qt::NoPen);
    painter->setBrush(COLOR_UI_BLUE_2);
    if (bar.fill.width() > 0)
        painter->drawRect(bar.fill);
    // Drawn after the fill, so that the rounded corners lie over the fill's square ones; without a
    // brush the fill shows through.
    QPen pen(COLOR_UI_GRAY_3);
    pen.setWidth(bar.border);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(bar.frame, bar.radius, bar.radius);
}

} // namespace tv
