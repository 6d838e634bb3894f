#include "viewer/view/matrix/matrix_cell.h"

#include "viewer/view/matrix/matrix_cell_container.h"

#include "foundation/logger.h"
#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/settings.h"
#include "foundation/strategy.h"
#include "foundation/text_format.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

namespace tv {

namespace {

bool contains(const std::string& key, const char* word)
{
    return key.find(word) != std::string::npos;
}

QStringList combinations_of(const QString& title)
{
    QStringList out;
    if (const auto combos = get_all_combos_for_hand(title.toStdString()))
        for (const auto& combo : *combos)
            out << QString::fromStdString(combo);
    return out;
}

QColor with_alpha(QColor color, double fraction)
{
    color.setAlpha(std::clamp(int(fraction * 255), 0, 255));
    return color;
}

// The rounded body and the outline ring of a cell: the same for every cell of one size, so they are
// made once per size, not per cell and content.
struct CellShapes {
    QSizeF size;
    QPainterPath rounded;
    QPainterPath outline;
};

const CellShapes& shapes_for(const QSizeF& size)
{
    // Cells come in few sizes at a time (the grid's, a hovered cell's): a short list is enough.
    static std::vector<CellShapes> made;
    for (const CellShapes& shapes : made)
        if (shapes.size == size)
            return shapes;
    if (made.size() >= 8)
        made.erase(made.begin());
    CellShapes shapes;
    shapes.size = size;
    const qreal h = size.height();
    const QRectF rect(QPointF(), size);
    const qreal radius = h / 6;
    shapes.rounded.addRoundedRect(rect, radius, radius);
    // The stroke of width h / 10 on the rounded edge, inside the corners: a ring h / 20 wide.
    const qreal inset = h / 20;
    const qreal inner_radius = std::max<qreal>(0.0, radius - inset);
    shapes.outline.setFillRule(Qt::OddEvenFill);
    shapes.outline.addRoundedRect(rect, radius, radius);
    shapes.outline.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), inner_radius, inner_radius);
    made.push_back(std::move(shapes));
    return made.back();
}

} // namespace

// The hand label. A cell's title shows in few looks (grey, light or dark; normal or bold), and laying
// out and shaping the text again for each look dominates a node step: each look's pixels are kept.
// The label is no item of the scene (a scene's work per item weighs as much as the cell's own): the
// cell lays these pixels into its picture. They are made as a device-cached text item makes them (the
// item drawn into a clear image at its fraction of a pixel, the image laid on at whole pixels), so the
// screen shows the pixels a label item of its own showed.
class CellLabel : public QGraphicsTextItem {
public:
    explicit CellLabel(const QString& text)
        : QGraphicsTextItem(text)
    {
        // Any edit of the text or its formats makes every kept picture stale.
        QObject::connect(document(), &QTextDocument::contentsChanged, this, [this] {
            ++m_content_generation;
            m_looks.clear();
        });
    }

    // The label's pixels for a picture in device pixels in which the label's corner falls at `at`;
    // `corner` takes the whole pixel of the picture they are laid on at.
    const QImage& picture(const QPointF& at, qreal ratio, QPainter::RenderHints hints, QPoint& corner)
    {
        const QRectF bounds = boundingRect();
        const QRect device
            = QRectF(at + bounds.topLeft() * ratio, bounds.size() * ratio).toRect().adjusted(-1, -1, 1, 1);
        corner = device.topLeft();
        const QPointF fraction = at - QPointF(corner);
        Look look { m_content_generation, font(), defaultTextColor().rgba(), fraction, device.size(), ratio,
            int(hints), QImage() };
        for (const Look& kept : m_looks)
            if (kept.same_as(look))
                return kept.image;
        look.image = QImage(device.size(), QImage::Format_ARGB32_Premultiplied);
        look.image.fill(Qt::transparent);
        QPainter image_painter(&look.image);
        image_painter.setRenderHints(image_painter.renderHints(), false);
        image_painter.setRenderHints(hints, true);
        image_painter.translate(fraction);
        image_painter.scale(ratio, ratio);
        QStyleOptionGraphicsItem whole;
        whole.exposedRect = bounds.adjusted(-1, -1, 1, 1);
        whole.rect = whole.exposedRect.toAlignedRect();
        QGraphicsTextItem::paint(&image_painter, &whole, nullptr);
        image_painter.end();
        if (m_looks.size() >= MAX_LOOKS)
            m_looks.erase(m_looks.begin());
        m_looks.push_back(std::move(look));
        return m_looks.back().image;
    }

    // The text itself at the label's place in the cell, for painters that are no picture of pixels.
    void draw(QPainter* painter)
    {
        painter->save();
        painter->translate(pos());
        QStyleOptionGraphicsItem whole;
        whole.exposedRect = boundingRect().adjusted(-1, -1, 1, 1);
        whole.rect = whole.exposedRect.toAlignedRect();
        QGraphicsTextItem::paint(painter, &whole, nullptr);
        painter->restore();
    }

private:
    // Every input of the pixels: the text (by its edits), font, colour, pixel fraction, size, pixel
    // ratio and hints.
    struct Look {
        std::uint64_t content = 0;
        QFont font;
        QRgb color = 0;
        QPointF offset;
        QSize size;
        qreal ratio = 1.0;
        int hints = 0;
        QImage image;
        bool same_as(const Look& other) const
        {
            return color == other.color && offset == other.offset && size == other.size
                && ratio == other.ratio && hints == other.hints && content == other.content
                && font == other.font;
        }
    };
    // Grey, light and dark, each at the grid's size and a hovered cell's.
    static constexpr std::size_t MAX_LOOKS = 6;
    std::vector<Look> m_looks;
    std::uint64_t m_content_generation = 0;
};

namespace {

// The rounded body cut to a fill's rectangle. Cutting paths is the dear part of a new content, and
// the same cuts come back: every cell of one size with the same share (a single action fills the whole
// body), and the cells of a node stepped back to. Kept for all cells; emptied when it grows large.
const QPainterPath& corner_fill(const QSizeF& size, const QRectF& fill, const QPainterPath& rounded)
{
    using Key = std::array<qreal, 6>;
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            std::size_t hash = 0;
            for (const qreal value : key)
                hash = hash * 1000003u ^ std::hash<qreal>()(value);
            return hash;
        }
    };
    static std::unordered_map<Key, QPainterPath, KeyHash> made;
    const Key key { size.width(), size.height(), fill.x(), fill.y(), fill.width(), fill.height() };
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    if (made.size() >= 2048)
        made.clear();
    QPainterPath box;
    box.addRect(fill);
    return made.emplace(key, rounded.intersected(box)).first->second;
}

// The order a cell draws its actions in depends on the action keys only, their colours on the keys and
// the settings, and the cells of one node mostly share their keys: the last key set's order and colours
// serve the next cell with the same keys.
struct ActionOrder {
    std::vector<std::string> keys; // as the entry lists them
    std::vector<std::size_t> order; // the entry's positions in drawing order
    std::vector<QColor> colors; // by drawing position
    std::uint64_t generation = 0;
    bool made = false;
};

const ActionOrder& action_order_of(const ActionFrequencies& entry)
{
    static ActionOrder last;
    const std::uint64_t now = config_generation();
    bool same = last.made && last.generation == now && last.keys.size() == entry.size();
    if (same) {
        std::size_t i = 0;
        for (const auto& action : entry)
            if (!(same = last.keys[i++] == action.first))
                break;
    }
    if (!same) {
        const ActionFrequencies ordered = get_ordered_action_frequency_dict(entry, true);
        const OrderedMap<QColor> colors = get_action_colors(ordered);
        last.keys = entry.keys();
        last.order.clear();
        last.colors.clear();
        for (const auto& action : ordered) {
            const auto at = std::find(last.keys.begin(), last.keys.end(), action.first);
            last.order.push_back(std::size_t(at - last.keys.begin()));
            const QColor* color = colors.get(action.first);
            last.colors.push_back(color ? *color : matrix_default_color());
        }
        last.generation = now;
        last.made = true;
    }
    return last;
}

// The text colour over a cell's surfaces depends on their colours alone, and the cells of a node mostly
// stand on few mixes of few action colours: the last answers are kept.
QColor readable_on(const std::vector<QColor>& surfaces)
{
    struct Answer {
        std::vector<QColor> surfaces;
        QColor color;
    };
    static std::vector<Answer> answers;
    static std::size_t next = 0;
    constexpr std::size_t KEPT = 32;
    for (const Answer& answer : answers)
        if (answer.surfaces == surfaces)
            return answer.color;
    const QColor color = text_color_on(surfaces);
    if (answers.size() < KEPT) {
        answers.push_back(Answer { surfaces, color });
    } else {
        answers[next] = Answer { surfaces, color };
        next = (next + 1) % KEPT;
    }
    return color;
}

bool same_value_text(
    const std::optional<MatrixCell::ValueText>& a, const std::optional<MatrixCell::ValueText>& b)
{
    if (!a || !b)
        return !a && !b;
    return a->text == b->text && a->font == b->font && a->top_left == b->top_left && a->color == b->color;
}

} // namespace

QColor matrix_default_color()
{
    QColor color = COLOR_UI_GRAY_1;
    color.setAlpha(128);
    return color;
}

OrderedMap<QColor> get_action_colors(const ActionFrequencies& entries)
{
    std::vector<std::string> keys = entries.keys();
    int bet_count = 0;
    for (const auto& key : keys)
        if (contains(key, "BET") || contains(key, "RAISE"))
            ++bet_count;
    const std::vector<QColor> betting = get_betting_colors(keys);
    int bet_index = bet_count - 1;

    OrderedMap<QColor> colors;
    colors.reserve(entries.size());
    for (const auto& key : keys) {
        QColor color = matrix_default_color();
        if (contains(key, "FOLD")) {
            color = get_fold_color();
        } else if (contains(key, "CHECK") || contains(key, "CALL")) {
            color = get_check_call_color();
        } else if (contains(key, "BET") || contains(key, "RAISE")) {
            if (bet_index >= 0 && bet_index < int(betting.size()))
                color = betting[std::size_t(bet_index)];
            else
                cprint(std::string(RED_COLOR) + "[MatrixCellWidget] We shouldn't be here." + END_COLOR);
            --bet_index;
        } else if (contains(key, "ALLIN")) {
            color = get_all_in_color();
        }
        colors.append_new(key, color);
    }
    return colors;
}

double truncate_decimals(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0.0;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // 4.35 x 1000 is 4349.999...: a relative hair keeps it at 4350 without lifting a real 4349.9.
    const double truncated = std::trunc(scaled + std::copysign(std::fabs(scaled) * 1e-12, scaled)) / scale;
    // A small loss truncates to -0, which would read "-0.0".
    return truncated == 0.0 ? 0.0 : truncated;
}

QString format_matrix_value(double value)
{
    return QString::fromStdString(repr_double(truncate_decimals(value, 3)));
}

MatrixCell::MatrixCell(qreal relative_width_factor, qreal relative_height_factor, const QString& title,
    int row_index, int column_index, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_title(title)
    , m_row_index(row_index)
    , m_column_index(column_index)
    , m_relative_width_factor(relative_width_factor)
{
    // A pass that finds the size unchanged leaves the cell where it is: the hover offsets apply only
    // with a new size.
    set_when_unchanged(WhenUnchanged::STOP);
    setAcceptHoverEvents(true);
    m_labels[0] = make_label();
    m_label = m_labels[0].get();
    set_text_label(m_label);
    update_label();
}

MatrixCell::~MatrixCell() = default;

void MatrixCell::set_mode(MatrixCellMode mode)
{
    // A node step leaves most empty cells empty: nothing to lay out or paint anew.
    const bool cleared = !m_params && !m_detail_params && !m_detail_weights && !m_strategy_entry
        && !m_value_entry && m_max_value == 0.0 && m_weight == 0.0;
    if (m_mode == mode && cleared) {
        update();
        return;
    }
    m_mode = mode;
    m_params.reset();
    m_detail_params.reset();
    m_detail_weights.reset();
    m_strategy_entry = nullptr;
    m_value_entry.reset();
    m_max_value = 0.0;
    m_weight = 0.0;
    invalidate_paint();
    update_label();
    update();
}

MatrixCellMode MatrixCell::mode() const
{
    return m_mode;
}

void MatrixCell::set_params(std::shared_ptr<const HandTypeDict> params)
{
    assign_params(std::move(params));
    invalidate_paint();
    refresh_label_color();
    update();
}

void MatrixCell::set_content(MatrixCellMode mode, std::shared_ptr<const HandTypeDict> params,
    std::shared_ptr<const HandDict> details, double weight, std::shared_ptr<const CombinationValues> weights)
{
    const TableEntry entry = entry_of(params.get(), m_title);
    set_content(mode, std::move(params), std::move(details), weight, std::move(weights), entry);
}

void MatrixCell::set_content(MatrixCellMode mode, std::shared_ptr<const HandTypeDict> params,
    std::shared_ptr<const HandDict> details, double weight, std::shared_ptr<const CombinationValues> weights,
    const TableEntry& entry)
{
    m_mode = mode;
    m_params = std::move(params);
    m_strategy_entry = entry.strategy;
    m_value_entry = entry.value;
    m_max_value = entry.max_value;
    m_detail_params = std::move(details);
    m_detail_weights = std::move(weights);
    m_weight = std::isfinite(weight) ? weight : 0.0;
    invalidate_paint();
    update_label();
    update();
}

MatrixCell::TableEntry MatrixCell::entry_of(const HandTypeDict* params, const QString& title)
{
    TableEntry entry;
    if (!params)
        return entry;
    const std::string key = title.toStdString();
    if (const auto* keyed = std::get_if<KeyedHandTypeValues>(params)) {
        entry.strategy = keyed->get(key);
    } else if (const auto* values = std::get_if<HandTypeValues>(params)) {
        if (const double* value = values->get(key))
            entry.value = *value;
        bool first = true;
        for (const auto& item : *values) {
            if (std::isfinite(item.second) && (first || item.second > entry.max_value)) {
                entry.max_value = item.second;
                first = false;
            }
        }
    }
    return entry;
}

void MatrixCell::assign_params(std::shared_ptr<const HandTypeDict> params)
{
    const TableEntry entry = entry_of(params.get(), m_title);
    m_params = std::move(params);
    m_strategy_entry = entry.strategy;
    m_value_entry = entry.value;
    m_max_value = entry.max_value;
}

const HandTypeDict* MatrixCell::params() const
{
    return m_params.get();
}

void MatrixCell::set_detail_params(std::shared_ptr<const HandDict> params)
{
    m_detail_params = std::move(params);
}

void MatrixCell::set_weight(double weight)
{
    m_weight = std::isfinite(weight) ? weight : 0.0;
    invalidate_paint();
    update_label();
    update();
}

double MatrixCell::weight() const
{
    return m_weight;
}

void MatrixCell::set_detail_weights(std::shared_ptr<const CombinationValues> weights)
{
    m_detail_weights = std::move(weights);
}

void MatrixCell::set_draw_mode(MatrixCellDrawMode draw_mode)
{
    m_draw_mode = draw_mode;
    invalidate_paint();
    update_label();
    update();
}

MatrixCellDrawMode MatrixCell::draw_mode() const
{
    return m_draw_mode;
}

void MatrixCell::set_highlight(bool lit)
{
    if (!m_interaction_allowed || m_locked)
        return;
    setOpacity(lit ? 1.0 : 0.3);
}

bool MatrixCell::is_cell_locked() const
{
    return m_locked;
}

void MatrixCell::set_is_cell_locked(bool locked)
{
    m_locked = locked;
}

void MatrixCell::set_is_user_interaction_allowed(bool allowed)
{
    m_interaction_allowed = allowed;
}

int MatrixCell::row_ind() const
{
    return m_row_index;
}

int MatrixCell::column_ind() const
{
    return m_column_index;
}

QString MatrixCell::text() const
{
    return m_title;
}

qreal MatrixCell::scale_factor() const
{
    return m_scale_factor;
}

QGraphicsTextItem* MatrixCell::label() const
{
    return m_label;
}

const ActionFrequencies* MatrixCell::strategy_entry() const
{
    return m_mode == MatrixCellMode::STRATEGY ? m_strategy_entry : nullptr;
}

std::optional<double> MatrixCell::value_entry() const
{
    if (m_mode == MatrixCellMode::RANGE || m_mode == MatrixCellMode::EQUITY || m_mode == MatrixCellMode::EV)
        return m_value_entry;
    return std::nullopt;
}

QSizeF MatrixCell::get_unscaled_size() const
{
    return size() / m_scale_factor;
}

void MatrixCell::reset_cell_geometry()
{
    const QSizeF unscaled = get_unscaled_size();
    m_scale_factor = 1.0;
    m_position_offsets = QPointF(0.05 * unscaled.width(), 0.05 * unscaled.height());
    update_geometry();
    m_position_offsets = QPointF();
}

void MatrixCell::update_label()
{
    const bool valued
        = m_mode == MatrixCellMode::RANGE || m_mode == MatrixCellMode::EQUITY || m_mode == MatrixCellMode::EV;
    // Cells without content keep the muted grey; every other label takes its colour from what lies under it.
    const bool muted = m_mode == MatrixCellMode::DEFAULT
        || (m_draw_mode == MatrixCellDrawMode::PROPORTIONAL && m_weight == 0.0);
    style_label(muted ? matrix_default_color() : m_label_color);

    const qreal cell_height = height();
    const QRectF text = m_label->boundingRect();
    const qreal x = (width() - text.width()) / 2;
    const qreal y
        = valued && value_text() ? (cell_height - text.height()) / 5 : (cell_height - text.height()) / 2;
    if (m_label->pos() != QPointF(x, y))
        m_label->setPos(x, y);
    m_label_muted = muted;
    refresh_label_color();
}

std::unique_ptr<CellLabel> MatrixCell::make_label()
{
    auto label = std::make_unique<CellLabel>(m_title);
    label->document()->setDocumentMargin(0);
    // The cell's picture holds the label's pixels: an edit of its text is a new picture.
    connect(label->document(), &QTextDocument::contentsChanged, this, [this] {
        ++m_label_text_revision;
        update();
    });
    return label;
}

void MatrixCell::style_label(const QColor& color)
{
    // As apply_font styles a label, but the colour is the item's own: a new colour is a repaint of
    // the same layout, not a new document.
    // The font follows the height and the weight only: made again when one of them changes.
    const bool bold = m_mode != MatrixCellMode::DEFAULT;
    if (!m_label_font || m_label_font_height != height() || m_label_font_width != width()
        || m_label_font_bold != bold) {
        QFont made(QStringLiteral("Montserrat"));
        made.setPixelSize(std::max(1, round_half_up(readable_pixel_size(0.4 * height()))));
        made.setWeight(bold ? QFont::Bold : QFont::Normal);
        made.setUnderline(false);
        made.setStyleStrategy(QFont::PreferAntialias);
        // A title wider than its cell at the readable size (the smallest windows) never reaches out of it.
        fit_font_to_width(made, m_title, width());
        m_label_font = made;
        m_label_font_height = height();
        m_label_font_width = width();
        m_label_font_bold = bold;
    }
    const QFont& font = *m_label_font;
    // Plain and bold each keep a laid-out label of their own: a cell turning from plain to filled
    // shows the other one rather than laying its title out and shaping it again.
    std::unique_ptr<CellLabel>& wanted = m_labels[font.weight() == QFont::Bold ? 1 : 0];
    if (!wanted)
        wanted = make_label();
    if (wanted.get() != m_label) {
        wanted->setPos(m_label->pos());
        m_label->setVisible(false);
        wanted->setVisible(true);
        m_label = wanted.get();
        set_text_label(m_label);
    }
    if (m_label->font() != font)
        m_label->setFont(font);
    // Eight bits a channel and no alpha, as a colour name in markup would give.
    const QColor opaque(color.red(), color.green(), color.blue());
    if (m_label->defaultTextColor() != opaque)
        m_label->setDefaultTextColor(opaque);
}

void MatrixCell::refresh_label_color()
{
    if (m_label_muted)
        return;
    // What the letters cover, not their line box: a fill that starts just under the line's top still
    // holds every letter. Measured once per font.
    const QFont font = m_label->font();
    if (!m_ink_valid || m_ink_font != font) {
        const QFontMetricsF metrics(font);
        m_ink = metrics.tightBoundingRect(m_title);
        m_ink_ascent = metrics.ascent();
        m_ink_font = font;
        m_ink_valid = true;
    }
    const QRectF ink = m_ink.translated(m_label->pos() + QPointF(0, m_ink_ascent));
    const QColor readable = readable_on(tv::surfaces_under(ink, size(),
        current_fills(m_mode == MatrixCellMode::STRATEGY ? config_generation() : 0), MATRIX_SURFACE));
    if (readable == m_label_color)
        return;
    m_label_color = readable;
    style_label(readable);
}

QColor MatrixCell::label_color() const
{
    return m_label_color;
}

std::vector<std::pair<QRectF, QColor>> MatrixCell::fill_areas() const
{
    std::vector<std::pair<QRectF, QColor>> fills;
    const qreal w = width();
    const qreal h = height();
    const double weight = std::clamp(m_weight, 0.0, 1.0);
    const qreal fill_top = m_draw_mode == MatrixCellDrawMode::DEFAULT ? 0.0 : h * (1 - weight);
    const QRectF fill(0, fill_top, w, h - fill_top);
    switch (m_mode) {
    case MatrixCellMode::STRATEGY:
        if (m_strategy_entry) {
            const ActionOrder& actions = action_order_of(*m_strategy_entry);
            fills.reserve(actions.order.size());
            double before = 0.0;
            for (std::size_t i = 0; i < actions.order.size(); ++i) {
                const double frequency
                    = (m_strategy_entry->begin() + std::ptrdiff_t(actions.order[i]))->second;
                // One pixel wider than its share: no gaps between neighbours.
                if (frequency != 0.0)
                    fills.emplace_back(
                        QRectF(w * before, fill_top, w * frequency + 1, h - fill_top), actions.colors[i]);
                before += frequency;
            }
        }
        break;
    case MatrixCellMode::RANGE:
        if (m_value_entry)
            fills.emplace_back(fill, with_alpha(COLOR_UI_MATRIX_CELL_RANGE, *m_value_entry));
        break;
    case MatrixCellMode::EQUITY:
        if (m_value_entry)
            fills.emplace_back(fill,
                get_color_between(
                    *m_value_entry / 100, COLOR_UI_MATRIX_CELL_EQUITY_LOW, COLOR_UI_MATRIX_CELL_EQUITY_HIGH));
        break;
    case MatrixCellMode::EV:
        if (m_value_entry) {
            // With a largest value of 0 the scale has no length: every cell takes its low end.
            const double fraction = m_max_value != 0.0 ? *m_value_entry / m_max_value : 0.0;
            fills.emplace_back(
                fill, get_color_between(fraction, COLOR_UI_MATRIX_CELL_EV_LOW, COLOR_UI_MATRIX_CELL_EV_HIGH));
        }
        break;
    case MatrixCellMode::DEFAULT: break;
    }
    return fills;
}

std::vector<QColor> surfaces_under(const QRectF& area, const QSizeF& cell,
    const std::vector<std::pair<QRectF, QColor>>& fills, const QColor& base)
{
    std::vector<QColor> surfaces;
    const QRectF inside = area.intersected(QRectF(QPointF(), cell));
    if (inside.isEmpty())
        return surfaces;
    qreal covered = 0;
    bool fully_inside = true;
    for (const auto& [rect, color] : fills) {
        const QRectF part = rect.intersected(inside);
        if (part.isEmpty())
            continue;
        surfaces.push_back(composite_over(color, base));
        covered += part.width();
        fully_inside = fully_inside && part.top() <= inside.top();
    }
    // Where no fill reaches, the text stands on the base itself.
    if (surfaces.empty() || !fully_inside || covered + 0.5 < inside.width())
        surfaces.push_back(base);
    return surfaces;
}

std::vector<QColor> MatrixCell::surfaces_under(const QRectF& area) const
{
    return tv::surfaces_under(area, size(), fill_areas(), MATRIX_SURFACE);
}

void MatrixCell::announce_details()
{
    if (m_mode == MatrixCellMode::DEFAULT)
        return;
    if (m_mode == MatrixCellMode::STRATEGY) {
        const ActionFrequencies ordered = m_strategy_entry
            ? get_ordered_action_frequency_dict(*m_strategy_entry, true)
            : ActionFrequencies();
        Q_EMIT show_cell_details_signal(ordered, m_title, m_mode);
    } else {
        Q_EMIT show_cell_details_signal(ActionFrequencies(), m_title, m_mode);
    }
    const CellDetailParams details { m_detail_weights, m_detail_params, m_draw_mode };
    const QStringList combinations = combinations_of(m_title);
    switch (m_mode) {
    case MatrixCellMode::STRATEGY: Q_EMIT show_strategy_details_signal(details, combinations); break;
    case MatrixCellMode::RANGE: Q_EMIT show_range_details_signal(details, combinations); break;
    case MatrixCellMode::EQUITY: Q_EMIT show_equity_details_signal(details, combinations); break;
    case MatrixCellMode::EV: Q_EMIT show_ev_details_signal(details, combinations); break;
    case MatrixCellMode::DEFAULT: break;
    }
}

std::optional<QSizeF> MatrixCell::size_from_parent() const
{
    const auto* grid = qobject_cast<QGraphicsWidget*>(parentWidget());
    if (!grid)
        return std::nullopt;
    return QSizeF(grid->size().width() * m_relative_width_factor * m_scale_factor,
        grid->size().height() * m_relative_height_factor * m_scale_factor);
}

void MatrixCell::place_children()
{
    setPos(pos() + m_position_offsets);
    m_position_offsets = QPointF();
    update_label();
}

void MatrixCell::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    if (!m_interaction_allowed)
        return;
    if (!m_locked) {
        const QSizeF unscaled = get_unscaled_size();
        m_scale_factor = ZOOM_FACTOR;
        m_position_offsets = QPointF(-0.05 * unscaled.width(), -0.05 * unscaled.height());
        update_geometry();
    }
    announce_details();
}

void MatrixCell::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (!m_locked && m_scale_factor != 1.0)
        reset_cell_geometry();
}

void MatrixCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        if (m_interaction_allowed)
            Q_EMIT cell_locked_signal(m_title);
    } else if (event->button() == Qt::RightButton) {
        event->accept();
        Q_EMIT right_clicked_signal(m_draw_mode == MatrixCellDrawMode::DEFAULT
                ? MatrixCellDrawMode::PROPORTIONAL
                : MatrixCellDrawMode::DEFAULT);
    } else {
        event->ignore();
    }
}

void MatrixCell::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void MatrixCell::invalidate_paint()
{
    m_paint.valid = false;
    m_fills.valid = false;
}

const std::vector<std::pair<QRectF, QColor>>& MatrixCell::current_fills(std::uint64_t generation)
{
    // The label's colour and the paint both ask for the fills of one content: worked out once.
    if (!m_fills.valid || m_fills.size != size() || m_fills.settings_generation != generation) {
        m_fills.areas = fill_areas();
        m_fills.size = size();
        m_fills.settings_generation = generation;
        m_fills.valid = true;
    }
    return m_fills.areas;
}

void MatrixCell::add_fill(const QRectF& fill, const QColor& color, const QPainterPath& rounded, qreal radius)
{
    const QRectF inside = fill.intersected(QRectF(QPointF(), size()));
    if (inside.isEmpty())
        return;
    // Only fills that reach into a corner need the rounded shape; the rest are plain rectangles.
    if (inside.left() >= radius && inside.right() <= width() - radius) {
        m_paint.rects.emplace_back(inside, color);
        return;
    }
    m_paint.shapes.emplace_back(corner_fill(size(), inside, rounded), color);
}

void MatrixCell::build_paint_cache(std::uint64_t settings_generation)
{
    std::vector<std::pair<QRectF, QColor>> fills = current_fills(settings_generation);
    const bool outline
        = m_mode != MatrixCellMode::STRATEGY || m_draw_mode == MatrixCellDrawMode::PROPORTIONAL;
    std::optional<ValueText> value = value_text();
    const PaintCache::LabelLook label = label_look();
    // A new node often leaves a cell as it was (an empty cell stays empty): shapes and picture stay.
    const auto shows_same = [&](const PaintCache& paint) {
        return paint.size == size() && paint.fills == fills && paint.has_outline == outline
            && same_value_text(paint.value, value) && paint.label == label;
    };
    if (shows_same(m_paint)) {
        m_paint.valid = true;
        m_paint.settings_generation = settings_generation;
        return;
    }
    // Stepping back to a node brings back the content a cell showed just before: its picture is kept.
    // Pictures of another size serve no more.
    const auto other_size = std::remove_if(m_earlier_paints.begin(), m_earlier_paints.end(),
        [&](const PaintCache& earlier) { return earlier.size != size(); });
    m_earlier_paints.erase(other_size, m_earlier_paints.end());
    for (PaintCache& earlier : m_earlier_paints) {
        if (shows_same(earlier)) {
            std::swap(earlier, m_paint);
            m_paint.valid = true;
            m_paint.settings_generation = settings_generation;
            return;
        }
    }
    if (m_paint.has_image && m_paint.size == size()) {
        if (m_earlier_paints.size() >= EARLIER_PAINTS) {
            recycle(m_earlier_paints.front().image);
            m_earlier_paints.erase(m_earlier_paints.begin());
        }
        m_earlier_paints.push_back(std::move(m_paint));
    } else {
        recycle(m_paint.image);
    }

    m_paint = PaintCache {};
    m_paint.valid = true;
    m_paint.size = size();
    m_paint.settings_generation = settings_generation;
    m_paint.label = label;
    const CellShapes& shared = shapes_for(size());
    const qreal radius = height() / 6;
    for (const auto& [fill, color] : fills)
        add_fill(fill, color, shared.rounded, radius);
    m_paint.fills = std::move(fills);
    m_paint.has_outline = outline;
    if (outline)
        m_paint.outline = shared.outline;

    if (value) {
        m_paint.has_text = true;
        m_paint.text_font = value->font;
        m_paint.text_color = value->color;
        m_paint.text.setTextFormat(Qt::PlainText);
        m_paint.text.setText(value->text);
        m_paint.text.prepare(QTransform(), value->font);
        m_paint.text_baseline = value->top_left;
    }
    m_paint.value = std::move(value);
}

std::optional<MatrixCell::ValueText> MatrixCell::value_text() const
{
    if (!value_entry())
        return std::nullopt;
    const qreal w = width();
    const qreal h = height();
    ValueText value;
    value.font = QFont(QStringLiteral("Montserrat"));
    value.font.setPixelSize(int(readable_pixel_size(h / 3)));
    value.font.setWeight(QFont::Bold);
    value.text = format_matrix_value(*m_value_entry);
    fit_font_to_width(value.font, value.text, w, int(MIN_TEXT_PIXEL_SIZE));
    const QFontMetricsF metrics(value.font);
    // A cell too low or narrow for the number under its title at a readable size (the smallest
    // windows) shows the title alone; the pop-up and the strip still give the number.
    const QFontMetricsF title(m_label->font());
    const qreal title_bottom = (h - m_label->boundingRect().height()) / 5 + title.ascent()
        + title.tightBoundingRect(m_title).bottom();
    if (metrics.horizontalAdvance(value.text) > w
        || int(0.9 * h) + metrics.tightBoundingRect(value.text).top() < title_bottom)
        return std::nullopt;
    // Static text is placed by its top-left corner; the baseline sits at int(0.9 h).
    value.top_left
        = QPointF(int((w - metrics.horizontalAdvance(value.text)) / 2), int(0.9 * h) - metrics.ascent());
    value.color = text_color_on(surfaces_under(
        metrics.tightBoundingRect(value.text).translated(value.top_left + QPointF(0, metrics.ascent()))));
    return value;
}

void MatrixCell::draw_shapes(QPainter* painter) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const auto& [rect, color] : m_paint.rects)
        painter->fillRect(rect, color);
    for (const auto& [shape, color] : m_paint.shapes)
        painter->fillPath(shape, color);
    if (!m_paint.outline.isEmpty())
        painter->fillPath(m_paint.outline, matrix_default_color());
    if (m_paint.has_text) {
        painter->setFont(m_paint.text_font);
        painter->setPen(m_paint.text_color);
        painter->drawStaticText(m_paint.text_baseline, m_paint.text);
    }
    m_label->draw(painter);
}

MatrixCell::PaintCache::LabelLook MatrixCell::label_look() const
{
    return { m_label, m_label->font(), m_label->defaultTextColor().rgba(), m_label->pos(),
        m_label_text_revision };
}

const QImage& MatrixCell::outline_image(const QPointF& offset, qreal ratio)
{
    if (m_outline_image.image.isNull() || m_outline_image.size != size() || m_outline_image.offset != offset
        || m_outline_image.ratio != ratio) {
        m_outline_image.size = size();
        m_outline_image.offset = offset;
        m_outline_image.ratio = ratio;
        m_outline_image.image = QImage(int(std::ceil(width() * ratio)) + 2,
            int(std::ceil(height() * ratio)) + 2, QImage::Format_ARGB32_Premultiplied);
        m_outline_image.image.fill(Qt::transparent);
        QPainter image_painter(&m_outline_image.image);
        image_painter.translate(offset);
        image_painter.scale(ratio, ratio);
        image_painter.setRenderHint(QPainter::Antialiasing);
        image_painter.setPen(Qt::NoPen);
        image_painter.fillPath(shapes_for(size()).outline, matrix_default_color());
    }
    return m_outline_image.image;
}

void MatrixCell::draw_image(const QPointF& offset, qreal ratio, QPainter::RenderHints hints)
{
    m_paint.has_image = true;
    m_paint.image_offset = offset;
    m_paint.image_ratio = ratio;
    m_paint.image_hints = int(hints);
    m_paint.bare_image = QImage();
    // Source-over of the outline's own pixels adds what filling the ring in place would: the same
    // premultiplied colour at each pixel's coverage over what lies below. Worth it only where the cell
    // stood before (new content in place); a new size or place draws the ring with the fills.
    const bool ring_made = !m_outline_image.image.isNull() && m_outline_image.size == size()
        && m_outline_image.offset == offset && m_outline_image.ratio == ratio;
    const bool in_place = ring_made
        || (m_last_image_size == size() && m_last_image_offset == offset && m_last_image_ratio == ratio);
    m_last_image_size = size();
    m_last_image_offset = offset;
    m_last_image_ratio = ratio;
    const QImage* ring = !m_paint.outline.isEmpty() && in_place ? &outline_image(offset, ratio) : nullptr;
    // The picture at another pixel fraction is replaced: its pixels take the new one.
    recycle(m_paint.image);
    m_paint.image = blank_image(ratio);
    draw_content(m_paint.image, offset, ratio, ring);
    // The label over the rest, from its own pixels at its place and fraction of a pixel.
    QPoint corner;
    const QImage& label = m_label->picture(offset + m_label->pos() * ratio, ratio, hints, corner);
    QPainter image_painter(&m_paint.image);
    image_painter.drawImage(corner, label);
}

void MatrixCell::draw_content(QImage& image, const QPointF& offset, qreal ratio, const QImage* ring) const
{
    QPainter image_painter(&image);
    const QTransform to_image = QTransform::fromTranslate(offset.x(), offset.y()).scale(ratio, ratio);
    image_painter.setTransform(to_image);
    image_painter.setRenderHint(QPainter::Antialiasing);
    image_painter.setPen(Qt::NoPen);
    for (const auto& [rect, color] : m_paint.rects)
        image_painter.fillRect(rect, color);
    for (const auto& [shape, color] : m_paint.shapes)
        image_painter.fillPath(shape, color);
    if (ring) {
        image_painter.resetTransform();
        image_painter.drawImage(0, 0, *ring);
        image_painter.setTransform(to_image);
    } else if (!m_paint.outline.isEmpty()) {
        image_painter.fillPath(m_paint.outline, matrix_default_color());
    }
    if (m_paint.has_text) {
        image_painter.setFont(m_paint.text_font);
        image_painter.setPen(m_paint.text_color);
        image_painter.drawStaticText(m_paint.text_baseline, m_paint.text);
    }
}

const QImage& MatrixCell::bare_image()
{
    if (m_paint.bare_image.isNull()) {
        const QPointF offset = m_paint.image_offset;
        const qreal ratio = m_paint.image_ratio;
        // A cell with nothing but its outline is the outline's picture.
        if (!m_paint.outline.isEmpty() && m_paint.rects.empty() && m_paint.shapes.empty()
            && !m_paint.has_text) {
            m_paint.bare_image = outline_image(offset, ratio);
        } else {
            m_paint.bare_image = QImage(m_paint.image.size(), QImage::Format_ARGB32_Premultiplied);
            m_paint.bare_image.fill(Qt::transparent);
            draw_content(m_paint.bare_image, offset, ratio, nullptr);
        }
    }
    return m_paint.bare_image;
}

void MatrixCell::recycle(QImage& image)
{
    // Pixels still shared (the outline's picture, a caller's copy) are left to their other owner.
    if (!image.isNull() && image.isDetached())
        m_spare_image = std::move(image);
    image = QImage();
}

QImage MatrixCell::blank_image(qreal ratio)
{
    const QSize wanted(int(std::ceil(width() * ratio)) + 2, int(std::ceil(height() * ratio)) + 2);
    QImage image;
    if (m_spare_image.size() == wanted && m_spare_image.format() == QImage::Format_ARGB32_Premultiplied
        && m_spare_image.isDetached())
        image = std::move(m_spare_image);
    else
        image = QImage(wanted, QImage::Format_ARGB32_Premultiplied);
    m_spare_image = QImage();
    image.fill(Qt::transparent);
    return image;
}

std::uint64_t MatrixCell::paint_settings_generation(const QPainter* painter)
{
    // A cell painted alone (or again in the same paint of the grid) looks for itself.
    if (const auto* grid = qobject_cast<const MatrixCellContainer*>(parentWidget())) {
        const MatrixCellContainer::PaintPass& pass = grid->paint_pass();
        if (pass.serial != m_seen_paint_pass && pass.painter == painter) {
            m_seen_paint_pass = pass.serial;
            return pass.settings_generation;
        }
    }
    return config_generation();
}

void MatrixCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (width() <= 0 || height() <= 0)
        return;
    // Strategy colours follow the settings file: a changed file makes the next paint build anew.
    const std::uint64_t generation
        = m_mode == MatrixCellMode::STRATEGY ? paint_settings_generation(painter) : 0;
    if (!m_paint.valid || m_paint.size != size() || m_paint.settings_generation != generation
        || !(m_paint.label == label_look())) {
        // A new settings file can turn a fill from dark to light: the label follows (a restyle only
        // when its colour changes, so at most once per settings change).
        if (m_paint.valid && m_paint.settings_generation != generation)
            refresh_label_color();
        build_paint_cache(generation);
    }

    // Pixels pay off on the raster engine when the painter only moves and scales by the device's pixel
    // ratio; any other device or transform gets the shapes.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QTransform device = painter->deviceTransform();
    if (!painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster
        || device.type() > QTransform::TxScale || !qFuzzyCompare(device.m11(), ratio)
        || !qFuzzyCompare(device.m22(), ratio)) {
        painter->save();
        draw_shapes(painter);
        painter->restore();
        return;
    }
    const QPointF offset = pixel_fraction(QPointF(device.dx(), device.dy()));
    const QPainter::RenderHints hints = painter->renderHints();
    if (!m_paint.has_image || m_paint.image_offset != offset || m_paint.image_ratio != ratio
        || m_paint.image_hints != int(hints))
        draw_image(offset, ratio, hints);
    // Seen through, the cell and its label each blend with what lies below, as two items would.
    const bool see_through = painter->opacity() < 1.0;
    const QImage& picture = see_through ? bare_image() : m_paint.image;
    QPoint corner;
    const QImage* label
        = see_through ? &m_label->picture(offset + m_label->pos() * ratio, ratio, hints, corner) : nullptr;
    // Copying the picture changes nothing of the painter's state: no save and restore for it.
    if (ratio == 1.0) {
        painter->drawImage(-offset, picture);
        if (label)
            painter->drawImage(QPointF(corner) - offset, *label);
        return;
    }
    // The picture is in device pixels: laid on one to one at the whole pixel below the cell's corner,
    // through what the device adds to the world transform (the pixel ratio, and in a window the
    // widget's place in it) undone.
    const QTransform world = painter->worldTransform();
    const QTransform added = world.inverted() * device;
    painter->setWorldTransform(QTransform(
        1 / added.m11(), 0, 0, 1 / added.m22(), -added.dx() / added.m11(), -added.dy() / added.m22()));
    const QPointF at(device.dx() - offset.x(), device.dy() - offset.y());
    painter->drawImage(at, picture);
    if (label)
        painter->drawImage(at + QPointF(corner), *label);
    painter->setWorldTransform(world);
}

} // namespace tv
