#include "trainer/view/settings/settings_container.h"

#include "foundation/palette.h"
#include "trainer/view/settings/on_off_switch.h"
#include "viewer/view/table/card.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>

namespace tv {

namespace {

// A one-column box's width per height; more columns make it wider.
constexpr qreal BASE_ASPECT = 0.9;
const QString ALL_LABEL = QStringLiteral("All");

// Takes an item out of the scene and deletes it once control is back in the event loop: the
// rebuild may run inside the click of one of the switches it replaces.
void discard(QGraphicsObject* item)
{
    item->setParentItem(nullptr);
    if (QGraphicsScene* scene = item->scene())
        scene->removeItem(item);
    item->deleteLater();
}

} // namespace

SettingsContainer::SettingsContainer(qreal relative_width_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_relative_width_factor(relative_width_factor)
    , m_dynamic_width_factor(relative_width_factor)
    , m_headline_item(new QGraphicsTextItem(this))
{
    m_fill_color = COLOR_UI_GRAY_0;
    m_aspect_ration = 1 / (BASE_ASPECT * m_columns);
    m_headline_item->setAcceptedMouseButtons(Qt::NoButton);
}

void SettingsContainer::add_settings(const QStringList& labels)
{
    for (const Entry& entry : m_entries) {
        discard(entry.label);
        discard(entry.toggle);
    }
    m_entries.clear();
    for (const QString& text : labels) {
        auto* label = new QGraphicsTextItem(text, this);
        label->setAcceptedMouseButtons(Qt::NoButton);
        auto* toggle = new OnOffSwitch(SWITCH_HEIGHT_FACTOR, this);
        toggle->set_index(text);
        connect(toggle, &OnOffSwitch::state_changed_signal, this, &SettingsContainer::on_switch_activated);
        m_entries.push_back({ label, toggle });
    }
    set_column_width_factor(m_column_width_factor);
}

void SettingsContainer::set_layout(int rows)
{
    if (rows < 1)
        return;
    m_rows = rows;
    const int n = int(m_entries.size());
    if (n == 0)
        return;
    m_columns = (n + m_rows - 1) / m_rows;
    m_dynamic_width_factor = m_relative_width_factor * m_columns * m_column_width_factor;
    m_aspect_ration = 1 / (BASE_ASPECT * m_columns * m_column_width_factor);
}

void SettingsContainer::set_column_width_factor(qreal factor)
{
    m_column_width_factor = factor;
    set_layout(m_rows);
    place_children();
}

void SettingsContainer::set_headline(const QString& text)
{
    m_headline = text;
    place_children();
}

QStringList SettingsContainer::get_selection() const
{
    QStringList selection;
    for (const Entry& entry : m_entries)
        if (entry.toggle->is_activated())
            selection.append(entry.toggle->index());
    return selection;
}

OnOffSwitch* SettingsContainer::switch_for(const QString& label) const
{
    for (const Entry& entry : m_entries)
        if (entry.toggle->index() == label)
            return entry.toggle;
    return nullptr;
}

void SettingsContainer::set_default_selection(const QString& label)
{
    OnOffSwitch* toggle = switch_for(label);
    if (toggle && !toggle->is_activated())
        toggle->manual_click();
}

void SettingsContainer::on_switch_activated(const QString& index, bool state)
{
    if (index == ALL_LABEL) {
        for (const Entry& entry : m_entries)
            entry.toggle->set_is_activated(state);
    } else if (!state) {
        if (OnOffSwitch* all = switch_for(ALL_LABEL))
            all->set_is_activated(false);
    }
    Q_EMIT selection_changed_signal(m_headline, get_selection());
}

qreal SettingsContainer::parent_width() const
{
    return parent_item_width(m_parent);
}

std::optional<QSizeF> SettingsContainer::size_from_parent() const
{
    const qreal w = parent_width() * m_dynamic_width_factor;
    return QSizeF(w, w * m_aspect_ration);
}

void SettingsContainer::place_children()
{
    const qreal w = width();
    const qreal h = height();
    m_headline_item->setPlainText(m_headline);
    apply_font(m_headline_item, readable_pixel_size(h / 10), QFont::DemiBold, {}, COLOR_UI_BLUE_3);
    m_headline_item->setPos(0, 0);
    const qreal headline_h = m_headline_item->boundingRect().height();

    const qreal switch_h = h * SWITCH_HEIGHT_FACTOR;
    const qreal rows = m_rows;
    const qreal top
        = 1.5 * headline_h + (h - 1.5 * headline_h - (rows + (rows - 1) * 2.0 / 3.0) * switch_h) / 2;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const int column = int(i) / m_rows;
        const int row = int(i) % m_rows;
        const qreal switch_w = entry.toggle->width();
        const qreal s = switch_w / 3;
        const qreal x = column * (w * m_column_width_factor / m_columns + 3 * s) + s;
        const qreal y = top + row * (5.0 / 3.0) * switch_h;
        entry.toggle->setPos(x, y);

        const bool all = entry.label->toPlainText().contains(ALL_LABEL);
        apply_font(entry.label, readable_pixel_size(switch_h), all ? QFont::DemiBold : QFont::Normal, {},
            COLOR_UI_GRAY_4);
        const qreal label_h = entry.label->boundingRect().height();
        entry.label->setPos(x + 4.0 / 3.0 * switch_w, y + (entry.toggle->height() - label_h) / 2);
    }
    update();
}

void SettingsContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    const qreal top = 1.5 * m_headline_item->boundingRect().height();
    const qreal radius = parent_width() / 240;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_fill_color);
    painter->drawRoundedRect(QRectF(0, top, w, h - top), radius, radius);
}

} // namespace tv
