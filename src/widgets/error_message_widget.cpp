/*
 * Lays out a message card in a graphics scene and runs the action behind whichever button is
 * clicked. The card sizes itself from the scene rectangle and follows its changes through
 * adjust_rect(). place_children() styles the title, then the message, then places the buttons;
 * this order matters because the message hangs below the title. A click is routed by a flag to the
 * stored action, after the controller has been told to hide the card.
 */
#include "widgets/error_message_widget.h"

#include "foundation/app_controller.h"
#include "foundation/palette.h"
#include "widgets/custom_button.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

namespace tv {

ErrorMessageWidget::ErrorMessageWidget(
    qreal relative_height_factor, qreal aspect_ratio, AppController* controller, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("ErrorMessage"));
    m_aspect_ration = aspect_ratio;
    m_fill_color = COLOR_WHITE;
    m_title = new QGraphicsTextItem(this);
    m_message = new QGraphicsTextItem(this);
    m_text_label = m_title;
}

void ErrorMessageWidget::set_title(const QString& text)
{
    m_title->setPlainText(text);
    style_title();
}

void ErrorMessageWidget::set_error_message(const QString& text)
{
    m_message->setPlainText(text);
    style_message();
}

CustomButton* ErrorMessageWidget::make_button(const QString& title, bool first)
{
    auto* button = new CustomButton(title, 1.0 / 9.0, 0.25, this);
    // The flag, not the action, is captured: on_button_clicked() looks up what is stored at the
    // time of the click.
    connect(button, &CustomButton::clicked, this, [this, first] { on_button_clicked(first); });
    return button;
}

void ErrorMessageWidget::add_first_action(const QString& title, Action action)
{
    // Replaces an earlier first button, if there is one. This has to come before the new action is
    // stored, because detach() clears the action.
    remove_first_action();
    m_first_action = std::move(action);
    m_first_button = make_button(title, true);
    place_children();
}

void ErrorMessageWidget::add_second_action(const QString& title, Action action)
{
    remove_second_action();
    m_second_action = std::move(action);
    m_second_button = make_button(title, false);
    place_children();
}

void ErrorMessageWidget::detach(CustomButton*& button, Action& action)
{
    if (!button)
        return;
    action = nullptr;
    button->hide();
    // From here on no click of the old button can reach this card, even while it waits for its
    // deletion.
    button->disconnect(this);
    button->setParentItem(nullptr);
    if (button->scene())
        button->scene()->removeItem(button);
    // The button may be the one whose click is being handled right now.
    button->deleteLater();
    // Clears the caller's member through the reference, so place_children() and the accessors no
    // longer see the button.
    button = nullptr;
}

void ErrorMessageWidget::remove_first_action()
{
    detach(m_first_button, m_first_action);
}

void ErrorMessageWidget::remove_second_action()
{
    detach(m_second_button, m_second_action);
}

void ErrorMessageWidget::remove_all_actions()
{
    remove_first_action();
    remove_second_action();
}

void ErrorMessageWidget::on_button_clicked(bool first)
{
    // A copy: the action may replace the buttons and with them the stored action.
    const Action action = first ? m_first_action : m_second_action;
    // Hiding comes first: a new message shown by the action would otherwise be hidden straight
    // away.
    if (m_controller)
        m_controller->hide_error_message();
    if (action)
        action();
}

QVariant ErrorMessageWidget::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        // The value is null when the card leaves a scene. Qt::UniqueConnection keeps a return to
        // the same scene from connecting twice.
        if (auto* new_scene = value.value<QGraphicsScene*>())
            connect(new_scene, &QGraphicsScene::sceneRectChanged, this, &ErrorMessageWidget::adjust_rect,
                Qt::UniqueConnection);
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

void ErrorMessageWidget::adjust_rect(const QRectF& rect)
{
    // Right and bottom are cut by the same amount, taken from the width; a factor of 0 leaves the
    // rectangle as it is.
    const qreal margin = 2 * rect.width() * m_scene_margin_factor;
    update_geometry(rect.adjusted(0, 0, -margin, -margin));
}

std::optional<QSizeF> ErrorMessageWidget::size_from_parent() const
{
    if (!scene())
        return std::nullopt;
    return size_in(scene()->sceneRect());
}

std::optional<QSizeF> ErrorMessageWidget::size_in(const QRectF& rect) const
{
    const qreal h = rect.height() * m_relative_height_factor;
    // The ratio is height over width: in a scene 800 high, a height factor of 0.5 and a ratio of
    // 0.5 give a card 800 wide and 400 high. A ratio of 0 gives no width instead of a division by
    // zero.
    return QSizeF(m_aspect_ration > 0 ? h / m_aspect_ration : 0, h);
}

void ErrorMessageWidget::style_title()
{
    apply_font(m_title, height() / 13, QFont::Bold, {}, COLOR_UI_BLUE_3);
    // Measured after the font is set, since the font decides the width to centre.
    const QRectF title = m_title->mapRectToScene(m_title->boundingRect());
    m_title->setPos((width() - title.width()) / 2, height() / 7);
}

void ErrorMessageWidget::style_message()
{
    const qreal text_width = width() * 7 / 9;
    m_message->setTextWidth(text_width);
    // Lines break between words only; a word wider than the line is shown whole, in a smaller size
    // when it would not fit on the card.
    QTextOption option = m_message->document()->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    m_message->document()->setDefaultTextOption(option);
    qreal pixel_size = height() / 20;
    // The message's grey, as dark as it must be to read on the card.
    const QColor color = text_color_on(m_fill_color, COLOR_UI_GRAY_1);
    apply_font(m_message, pixel_size, QFont::DemiBold, Qt::AlignHCenter, color, std::nullopt, false);
    // On a card 900 wide the text normally gets 700, and a single long word may take up to 855.
    const qreal widest = 0.95 * width();
    for (int attempt = 0; attempt < 4 && m_message->document()->idealWidth() > widest && pixel_size > 1;
         ++attempt) {
        // Scales by the overshoot: 20 pixels with an ideal width of 1000 against 855 becomes 16.6.
        // The size never drops below 1, and four attempts bound the loop.
        pixel_size = std::max(1.0, pixel_size * widest / m_message->document()->idealWidth() - 0.5);
        apply_font(m_message, pixel_size, QFont::DemiBold, Qt::AlignHCenter, color, std::nullopt, false);
    }
    // A word between the two limits keeps its size and gets a wider line instead.
    if (m_message->document()->idealWidth() > text_width)
        m_message->setTextWidth(std::min(widest, m_message->document()->idealWidth()));
    const QRectF title = m_title->mapRectToScene(m_title->boundingRect());
    const QRectF message = m_message->mapRectToScene(m_message->boundingRect());
    // Uses the title's position and height, so style_title() must have run before.
    m_message->setPos((width() - message.width()) / 2, m_title->pos().y() + 1.7 * title.height());
}

void ErrorMessageWidget::place_children()
{
    style_title();
    style_message();
    const qreal w = width();
    const qreal h = height();
    if (m_first_button && m_second_button) {
        const qreal gap = m_first_button->width() / 5;
        // Centres the pair with its gap: two buttons of 225 on a card 900 wide have a gap of 45
        // and start at 202.5 and 472.5.
        const qreal first_x = (w - m_first_button->width() - m_second_button->width() - gap) / 2;
        const qreal y = h - 2 * m_first_button->height();
        m_first_button->setPos(first_x, y);
        m_second_button->setPos(first_x + m_first_button->width() + gap, y);
    } else if (CustomButton* only = m_first_button ? m_first_button : m_second_button) {
        // Twice the button's height from the bottom leaves one button height free below it.
        only->setPos((w - only->width()) / 2, h - 2 * only->height());
    }
}

void ErrorMessageWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), width() / 60, width() / 60);
}

} // namespace tv
