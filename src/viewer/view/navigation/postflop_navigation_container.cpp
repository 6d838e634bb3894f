/*
 * Shows a title, a strategy checkbox and three drop-downs side by side, and turns a choice in any
 * of them into one PostflopNavigationMode, sent out by mode_changed_signal. A choice first resets
 * the sections that held the earlier one. Each drop-down cell carries the title of its drop-down
 * as a property key, and update_sections uses that key to find the section the click belongs to.
 * The bar's size follows the scene rectangle, which reaches it through adjust_rect.
 */
#include "viewer/view/navigation/postflop_navigation_container.h"

#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "viewer/view/navigation/checkbox_section.h"
#include "viewer/view/navigation/drop_down_section.h"
#include "viewer/view/navigation/scene_rect_follow.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>

namespace tv {

PostflopNavigationContainer::PostflopNavigationContainer(
    const QRectF& rect, qreal relative_height, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
    , m_built_rect(rect)
{
    m_fill_color = COLOR_WHITE;
    m_text_color = COLOR_UI_GRAY_3;
    setZValue(2);
    // The bar needs a size before its children are made, since their rectangles are taken from
    // width() and height().
    setGeometry(rect.x(), rect.y(), rect.width(), rect.height() * relative_height);

    m_label = new QGraphicsTextItem(this);
    m_label->setAcceptedMouseButtons(Qt::NoButton);
    m_label->setPlainText(Localizable::text("navigationModesDefaultTitle"));

    // Five columns of 0.2 fill the bar: the title, then strategy, range, equity and EV. On a bar
    // 1000 wide the sections start at 200, 400, 600 and 800.
    const QRectF section(0, 0, width() * m_section_width, height());
    m_strategy = new CheckboxSection(section, m_section_width, {}, this);
    m_strategy->set_margin_factor(m_left_margin);
    m_strategy->set_alignment(TextAlignment::LEFT);
    m_strategy->set_default_selection_text(Localizable::text("navigationStrategyDefaultTitle"));
    connect(m_strategy, &CheckboxSection::state_changed_signal, this,
        &PostflopNavigationContainer::on_strategy_clicked);

    m_range = add_drop_down("navigationRangeDefaultTitle", 0.4);
    m_range->set_is_activated(true);
    m_equity = add_drop_down("navigationEquityDefaultTitle", 0.6);
    m_ev = add_drop_down("navigationEVDefaultTitle", 0.8);

    // Comes after the children exist, because laying out the bar reads m_label.
    update_geometry(rect);
    // The signal sent from here reaches no outside listener, as nobody can connect before the
    // constructor returns. An owner has to read selected_mode() for the first mode.
    on_strategy_clicked(true);
}

DropDownSection* PostflopNavigationContainer::add_drop_down(const char* title_key, qreal left_margin)
{
    const QString title = Localizable::text(title_key);
    auto* section
        = new DropDownSection(QRectF(0, 0, width() * m_section_width, height()), m_section_width, {}, this);
    section->set_margin_factor(left_margin);
    section->set_alignment(TextAlignment::LEFT);
    section->set_default_selection_text(title);
    const QString entries[]
        = { Localizable::text("navigationSectionIPTitle"), Localizable::text("navigationSectionOOPTitle") };
    for (int i = 0; i < 2; ++i) {
        auto* cell = new NavigationCell(QRectF(), entries[i], i, section);
        cell->set_entry_width_factor(0.5);
        cell->set_alignment(TextAlignment::LEFT);
        // The key must be the same text as the section's default selection text, and the first
        // property of the cell: update_sections reads just that one and compares the two.
        cell->set_property(title, entries[i]);
        cell->set_last_cell(i == 1);
        section->add_section_entry(cell);
        connect(cell, &NavigationCell::selected_signal, this, &PostflopNavigationContainer::update_sections);
    }
    return section;
}

void PostflopNavigationContainer::set_selected_mode(PostflopNavigationMode mode)
{
    // Stored before the signal, so a slot that calls selected_mode() already gets the new mode.
    m_selected_mode = mode;
    Q_EMIT mode_changed_signal(mode);
}

void PostflopNavigationContainer::on_strategy_clicked(bool checked)
{
    // Unchecking chooses nothing by itself: the mode stands until a drop-down entry sets another.
    if (!checked)
        return;
    for (DropDownSection* section : { m_range, m_equity, m_ev })
        section->reset();
    set_selected_mode(PostflopNavigationMode::STRATEGY);
}

void PostflopNavigationContainer::update_sections(
    const QString& entry_title, const NavigationProperties& properties)
{
    // The resets come before the chosen section is activated further down; in the other order they
    // would undo the new choice as well.
    if (m_strategy->is_activated())
        m_strategy->reset();
    for (DropDownSection* section : { m_range, m_equity, m_ev }) {
        if (section->is_activated())
            section->reset();
    }
    const QString key = properties.isEmpty() ? QString() : properties.first().first;
    const bool ip = entry_title.contains(Localizable::text("navigationSectionIPTitle"));
    const bool oop = entry_title.contains(Localizable::text("navigationSectionOOPTitle"));
    struct Choice {
        DropDownSection* section;
        PostflopNavigationMode ip_mode;
        PostflopNavigationMode oop_mode;
    };
    const Choice choices[] = {
        { m_range, PostflopNavigationMode::RANGE_IP, PostflopNavigationMode::RANGE_OOP },
        { m_equity, PostflopNavigationMode::EQUITY_IP, PostflopNavigationMode::EQUITY_OOP },
        { m_ev, PostflopNavigationMode::EV_IP, PostflopNavigationMode::EV_OOP },
    };
    for (const Choice& choice : choices) {
        if (choice.section->default_selection_text() != key)
            continue;
        choice.section->set_is_activated(true);
        choice.section->apply_selection(key + QLatin1Char('(') + entry_title + QLatin1Char(')'));
        // A title that contains both position texts counts as IP. One that contains neither leaves
        // the mode as it was and sends no signal.
        if (ip)
            set_selected_mode(choice.ip_mode);
        else if (oop)
            set_selected_mode(choice.oop_mode);
        return;
    }
}

void PostflopNavigationContainer::set_scene_margin_factor(qreal factor)
{
    m_scene_margin_factor = factor;
}

void PostflopNavigationContainer::set_fill_color(const QColor& color)
{
    QCustomGraphicsWidget::set_fill_color(color);
    update();
}

void PostflopNavigationContainer::apply_font(
    QGraphicsTextItem* label, qreal pixel_size, int weight, const QColor& color)
{
    // The namespace is needed: without it the name would find this member, which does not take
    // five arguments.
    tv::apply_font(label, pixel_size, weight, {}, color);
}

void PostflopNavigationContainer::update_label()
{
    // The font goes first, because boundingRect measures the text in its current font. The title
    // is then centred in the column left of the sections: on a bar 1000 wide that column is 200,
    // so a text 120 wide starts at x = 40.
    apply_font(m_label, readable_pixel_size(height() / 4), QFont::Bold, m_text_color);
    const QRectF text = m_label->boundingRect();
    m_label->setPos((width() * m_left_margin - text.width()) / 2, (height() - text.height()) / 2);
}

void PostflopNavigationContainer::adjust_rect(const QRectF& rect)
{
    update_geometry(rect);
}

std::optional<QSizeF> PostflopNavigationContainer::size_from_parent() const
{
    return size_in(given_rect().value_or(m_built_rect));
}

std::optional<QSizeF> PostflopNavigationContainer::size_in(const QRectF& rect) const
{
    // The width sets the margin for both directions, so it is equally thick on all sides. A
    // rectangle of 1000 x 800 with a margin factor of 0.02 loses 40 each way; at a relative height
    // of 0.1 the bar becomes 960 x 76.
    const qreal cut = 2 * rect.width() * m_scene_margin_factor;
    return QSizeF(rect.width() - cut, (rect.height() - cut) * m_relative_height_factor);
}

void PostflopNavigationContainer::place_children()
{
    update_label();
    update();
}

QVariant PostflopNavigationContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Every change has to be passed on: the old scene is dropped at ItemSceneChange, while scene()
    // still returns it, and the new one is connected at ItemSceneHasChanged.
    follow_scene_rect(this, change);
    return QCustomGraphicsWidget::itemChange(change, value);
}

void PostflopNavigationContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    paint_navigation_bar(painter, QSizeF(width(), height()), m_fill_color);
}

} // namespace tv
