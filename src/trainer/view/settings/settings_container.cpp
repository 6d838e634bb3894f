#include "trainer/view/settings/settings_container.h"

#include "foundation/palette.h"
#include "trainer/view/settings/on_off_switch.h"
#include "viewer/view/table/card.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>

#include <algorithm>

namespace tv {

namespace {

// A one-column box's width per height; more columns make it wider.
constexpr qreal BASE_ASPECT = 0.9;
// Labels narrow this little at most to keep to their column (letters closer by a twentieth of the
// size, then 90 per cent wide): beyond it the box grows, so the labels stay easy to read.
constexpr int LABEL_NARROWEST = 90;
constexpr qreal LABEL_CLOSEST = 1.0 / 20.0;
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

QSizeF SettingsContainer::nominal_size() const
{
    const qreal w = parent_width() * m_dynamic_width_factor;
    return QSizeF(w, w * m_aspect_ration);
}

std::optional<QSizeF> SettingsContainer::size_from_parent() const
{
    const qreal w = nominal_size().width();
    const qreal h = nominal_size().height();
    // Texts kept at a readable size may need more room than the share of the parent gives at small
    // windows: the box then grows to the right and down. The switches follow the box's height and the
    // rows' steps follow the switches: a few rounds settle the height.
    qreal grown = h;
    for (int round = 0; round < 4; ++round)
        grown = std::max(h, layout_for(w, grown).height);
    return QSizeF(std::max(w, layout_for(w, grown).width), grown);
}

QFont SettingsContainer::label_font(const QString& label, qreal box_height)
{
    QFont font(QStringLiteral("Montserrat"));
    font.setPixelSize(std::max(1, int(readable_pixel_size(box_height * SWITCH_HEIGHT_FACTOR))));
    font.setWeight(label.contains(ALL_LABEL) ? QFont::DemiBold : QFont::Normal);
    return font;
}

SettingsContainer::Layout SettingsContainer::layout_for(qreal w, qreal h) const
{
    Layout layout;
    const qreal switch_h = h * SWITCH_HEIGHT_FACTOR;
    layout.switch_width = m_entries.empty() ? switch_h : m_entries.front().toggle->width_for(switch_h);
    const qreal s = layout.switch_width / 3;
    const qreal label_x = 4.0 / 3.0 * layout.switch_width;
    // A label wider than its column first narrows (see fit_font_to_width); the widest label of each
    // column, so narrowed, sets the least step to the next column.
    layout.column_step = w * m_column_width_factor / m_columns + 3 * s;
    layout.label_room = layout.column_step - label_x - s;
    std::vector<qreal> widest(std::size_t(m_columns), 0.0);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const QString text = m_entries[i].label->toPlainText();
        QFont font = label_font(text, h);
        fit_font_to_width(
            font, text, layout.label_room, int(MIN_TEXT_PIXEL_SIZE), LABEL_NARROWEST, LABEL_CLOSEST);
        qreal& column = widest[std::min(widest.size() - 1, i / std::size_t(m_rows))];
        column = std::max(column, QFontMetricsF(font).horizontalAdvance(text));
    }
    for (const qreal column : widest)
        layout.column_step = std::max(layout.column_step, label_x + column + s);
    QFont headline(QStringLiteral("Montserrat"));
    headline.setPixelSize(std::max(1, int(readable_pixel_size(h / 10))));
    headline.setWeight(QFont::DemiBold);
    layout.width = std::max((m_columns - 1) * layout.column_step + s + label_x + widest.back() + s,
        QFontMetricsF(headline).horizontalAdvance(m_headline));
    // Rows as far apart as their letters need, and the box high enough for all of them.
    const QFontMetricsF letters(label_font(QString(), h));
    const qreal letters_h = letters.capHeight() + letters.descent();
    layout.row_step = std::max(5.0 / 3.0 * switch_h, letters_h + switch_h / 3);
    layout.rows_height = (m_rows - 1) * layout.row_step + std::max(switch_h, letters_h);
    layout.headline_height = QFontMetricsF(headline).height();
    layout.height = 1.5 * layout.headline_height + layout.rows_height + switch_h / 3;
    return layout;
}

void SettingsContainer::place_children()
{
    const qreal h = height();
    m_headline_item->setPlainText(m_headline);
    apply_font(m_headline_item, readable_pixel_size(h / 10), QFont::DemiBold, {}, COLOR_UI_BLUE_3);
    m_headline_item->setPos(0, 0);
    const qreal headline_h = m_headline_item->boundingRect().height();

    const Layout layout = layout_for(nominal_width(), h);
    const qreal top = 1.5 * headline_h + (h - 1.5 * headline_h - layout.rows_height) / 2;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const int column = int(i) / m_rows;
        const int row = int(i) % m_rows;
        const qreal switch_w = entry.toggle->width();
        const qreal x = column * layout.column_step + switch_w / 3;
        const qreal y = top + row * layout.row_step;
        entry.toggle->setPos(x, y);

        const QFont font = label_font(entry.label->toPlainText(), h);
        apply_font(entry.label, font.pixelSize(), font.weight(), {}, COLOR_UI_GRAY_4);
        QFont fitted = entry.label->font();
        fit_font_to_width(fitted, entry.label->toPlainText(), layout.label_room, int(MIN_TEXT_PIXEL_SIZE),
            LABEL_NARROWEST, LABEL_CLOSEST);
        if (fitted != entry.label->font())
            entry.label->setFont(fitted);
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
