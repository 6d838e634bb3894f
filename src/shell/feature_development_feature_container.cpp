/*
 * Draws one voting box and places its labels and button by hand from the rectangle it is given.
 * The setters of the texts and the icon store their value and call update_geometry(); the new
 * layout is then done in place_children(). That layout finds the height the wrapped description
 * needs and writes it back to m_relative_height_factor, so one change can take two passes. A click
 * only sends a signal: m_active stays as it is until the owner calls set_active().
 */
#include "shell/feature_development_feature_container.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "widgets/custom_button.h"
#include "widgets/svg_icons.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace tv {

namespace {

// The button starts with these factors; a completed layout replaces the height factor.
constexpr qreal BUTTON_HEIGHT_FACTOR = 0.125;
constexpr qreal BUTTON_WIDTH_FACTOR = 1.0 / 9.0;
constexpr qreal BUTTON_LABEL_FACTOR = 0.5;
constexpr qreal BASE_HEIGHT_FACTOR = 5.0 / 50.0;

} // namespace

bool is_valid_feature_icon_name(const QString& name)
{
    // Built once, on the first call. An empty name fails, and so do "../x" and "icon.svg", because
    // the set has no dot or slash.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(name).hasMatch();
}

DevelopmentFeatureContainer::DevelopmentFeatureContainer(qreal relative_height_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_name_label(new QGraphicsTextItem(this))
    , m_description_label(new QGraphicsTextItem(this))
    , m_votes_label(new QGraphicsTextItem(this))
    , m_button(new CustomButton(
          Localizable::text("buttonVoteTitle"), BUTTON_HEIGHT_FACTOR, BUTTON_WIDTH_FACTOR, this))
{
    setObjectName(QStringLiteral("DevelopmentFeatureContainer"));
    m_fill_color = COLOR_WHITE;
    m_border_color = COLOR_UI_YELLOW;
    for (QGraphicsTextItem* label : { m_name_label, m_description_label, m_votes_label })
        label->setAcceptedMouseButtons(Qt::NoButton);
    m_button->set_label_height_factor(BUTTON_LABEL_FACTOR);
    m_button->set_default_text_color(COLOR_WHITE);
    style_button();
    // The listener's wait for its job runs from a fresh event, not inside the button's click.
    connect(m_button, &CustomButton::clicked, this, &DevelopmentFeatureContainer::on_button_clicked,
        Qt::QueuedConnection);
}

void DevelopmentFeatureContainer::set_name(const QString& text)
{
    m_name = text;
    update_geometry();
}

void DevelopmentFeatureContainer::set_description(const QString& text)
{
    m_description = text;
    update_geometry();
}

void DevelopmentFeatureContainer::set_icon(const QString& icon_name)
{
    if (icon_name == m_icon_name)
        return;
    // Kept even when the name is refused below, so the same name given again returns early and is
    // not reported twice.
    m_icon_name = icon_name;
    delete m_icon;
    m_icon = nullptr;
    if (!icon_name.isEmpty()) {
        if (is_valid_feature_icon_name(icon_name)) {
            m_icon = load_svg(
                gfx_path(QString::fromLatin1(FEATURE_ICON_FOLDER) + QLatin1Char('/') + icon_name + ".svg"),
                this);
        } else {
            // Cut and with unprintable characters replaced, so a line break in the name cannot
            // start a new console line.
            QString shown = icon_name.left(64);
            for (QChar& ch : shown)
                if (!ch.isPrint())
                    ch = QLatin1Char('?');
            oprint("[DevelopmentView] Refused feature icon name:", shown.toStdString());
        }
    }
    update_geometry();
}

void DevelopmentFeatureContainer::set_votes(const QString& text)
{
    m_votes = text;
    update_geometry();
}

void DevelopmentFeatureContainer::set_active(bool value)
{
    m_active = value;
    // The active state changes the button's look and the border in paint(), not the layout, so a
    // repaint is enough.
    style_button();
    update();
}

void DevelopmentFeatureContainer::set_parent_rect(const QRectF& rect)
{
    update_geometry(rect);
}

QRectF DevelopmentFeatureContainer::icon_rect() const
{
    return has_drawable_icon() ? m_icon_rect : QRectF();
}

bool DevelopmentFeatureContainer::has_drawable_icon() const
{
    // The size check also protects layout_elements(), which divides by the icon's height.
    return m_icon && m_icon->isValid() && !m_icon->defaultSize().isEmpty();
}

QVariant DevelopmentFeatureContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        if (auto* new_scene = value.value<QGraphicsScene*>())
            connect(
                new_scene, &QGraphicsScene::sceneRectChanged, this,
                [this](const QRectF& rect) { update_geometry(rect); }, Qt::UniqueConnection);
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

std::optional<QSizeF> DevelopmentFeatureContainer::size_from_parent() const
{
    return size_in(parent_rect());
}

std::optional<QSizeF> DevelopmentFeatureContainer::size_in(const QRectF& rect) const
{
    // parent_rect() is empty until a rectangle is given, so the box has no size before that. A
    // 1000 by 800 rectangle and a factor of 0.15 give 700 by 120.
    if (rect.isEmpty())
        return std::nullopt;
    return QSizeF(0.7 * rect.width(), rect.height() * m_relative_height_factor);
}

void DevelopmentFeatureContainer::place_children()
{
    // Made anew for each new size: its offset and blur follow the height.
    if (size() != m_shadow_size) {
        drop_shadow(true);
        m_shadow_size = size();
    }
    // The new factor depends on the width and the scene height, not on the box's own height, so
    // the second pass finds the same value again.
    const qreal before = m_relative_height_factor;
    layout_elements();
    // The height follows the description, whose wrap follows the width: one more pass settles it.
    if (m_relative_height_factor != before && !m_settling) {
        m_settling = true;
        update_geometry();
        m_settling = false;
    }
    update();
}

void DevelopmentFeatureContainer::layout_elements()
{
    const qreal w = width();
    const qreal h = height();
    const qreal scene_h = parent_rect().height();
    if (w <= 0 || h <= 0 || scene_h <= 0)
        return;

    const qreal icon_h = w / 16.0;
    qreal icon_w = icon_h;
    if (has_drawable_icon()) {
        const QSize size = m_icon->defaultSize();
        icon_w = icon_h * size.width() / size.height();
    }
    // The icon starts at two thirds of its width and the text at seven thirds, which leaves equal
    // gaps on both sides of the icon. With w = 800 and a picture twice as wide as high, the icon
    // is 100 by 50 and the text starts at about 233. Without an icon the text keeps the indent of
    // a square one.
    m_icon_rect = QRectF(icon_w / 1.5, (h - icon_h) / 2.0, icon_w, icon_h);

    m_name_label->setPlainText(m_name);
    apply_font(m_name_label, scene_h / 50.0, QFont::Bold, {}, COLOR_BLACK);
    const qreal name_h = m_name_label->boundingRect().height();
    const qreal text_x = 7.0 / 3.0 * icon_w;
    m_name_label->setPos(text_x, name_h);

    m_description_label->setPlainText(m_description);
    m_description_label->setTextWidth(w / 2.0);
    apply_font(m_description_label, scene_h / 70.0, QFont::Normal, Qt::AlignJustify, COLOR_UI_GRAY_2);
    m_description_label->setPos(text_x, name_h + 1.5 * name_h);
    // Read after the wrap width and the font are set, since both decide the height. A description
    // 40 high in a scene 800 high gives 0.1 + 0.05 = 0.15.
    m_relative_height_factor = BASE_HEIGHT_FACTOR + m_description_label->boundingRect().height() / scene_h;

    // Multiplied by h this is scene_h / 20, so a box that grows does not ask for a taller button.
    m_button->set_relative_height_factor(scene_h / h / 20.0);
    m_button->update_geometry();
    m_button->setPos(w - m_button->width() - 2.0 / 3.0 * icon_w, (h - m_button->height()) / 2.0);

    m_votes_label->setPlainText(m_votes);
    apply_font(m_votes_label, scene_h / 40.0, QFont::ExtraBold, {}, COLOR_UI_GRAY_3);
    const QRectF votes = m_votes_label->boundingRect();
    // The count is centred between the end of the description's wrap width and the button, so the
    // button must be placed first.
    const qreal left = text_x + w / 2.0;
    const qreal right = m_button->pos().x();
    m_votes_label->setPos(left + (right - left - votes.width()) / 2.0, (h - votes.height()) / 2.0);
}

void DevelopmentFeatureContainer::style_button()
{
    m_button->set_fill_color(m_active ? COLOR_UI_YELLOW : COLOR_UI_BLUE_3);
    // Repaints the button too.
    m_button->set_title(Localizable::text(m_active ? "buttonUnvoteTitle" : "buttonVoteTitle"));
}

void DevelopmentFeatureContainer::on_button_clicked()
{
    if (m_active)
        Q_EMIT unvote_clicked_signal(QString());
    else
        Q_EMIT vote_clicked_signal(m_name);
}

void DevelopmentFeatureContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal radius = h / 20.0;
    if (m_active) {
        // The pen is centred on the outline, so the rectangle moves in by half the border to keep
        // the stroke inside the box: at w = 600 the border is 2 and the inset 1.
        const qreal border = w / 300.0;
        painter->setPen(QPen(m_border_color, border));
        painter->setBrush(m_fill_color);
        painter->drawRoundedRect(QRectF(border / 2, border / 2, w - border, h - border), radius, radius);
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_fill_color);
        painter->drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
    }
    if (has_drawable_icon())
        m_icon->render(painter, m_icon_rect);
}

} // namespace tv
