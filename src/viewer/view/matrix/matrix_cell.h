#pragma once

#include "foundation/enums.h"
#include "foundation/ordered_map.h"
#include "foundation/palette.h"
#include "solver/matrix_table.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMetaType>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QGraphicsTextItem;

namespace tv {

class CellLabel;

// Action key to frequency, in the order it is shown.
using ActionFrequencies = OrderedMap<double>;

// What a hovered cell hands on with its combinations. The tables are shared, never copied per hover.
struct CellDetailParams {
    std::shared_ptr<const CombinationValues> range; // combination to weight; null when none was given
    std::shared_ptr<const HandDict> params; // the per-combination table of the current mode
    MatrixCellDrawMode draw_mode = MatrixCellDrawMode::PROPORTIONAL;
};

// The colour of each action of entries (keys in display order): fold, check/call and all-in colours,
// bets and raises by a falling index into the betting colours so the smallest amount takes index 0.
OrderedMap<QColor> get_action_colors(const ActionFrequencies& entries);
// COLOR_UI_GRAY_1 at alpha 128: outlines, DEFAULT cells and actions of no known kind.
QColor matrix_default_color();
// Toward zero to the given decimals; a product a hair below a whole step still counts as that step.
double truncate_decimals(double value, int decimals);
// Truncated to three decimals, shortest form with at least one digit after the point ("0.123", "1.0").
QString format_matrix_value(double value);
// What the cells stand on: the matrix panel's fill.
inline constexpr QColor MATRIX_SURFACE = COLOR_WHITE;

// The colours a text in `area` of a cell of size `cell` stands on: each fill it overlaps, over `base`,
// and `base` itself where no fill covers the whole area.
std::vector<QColor> surfaces_under(const QRectF& area, const QSizeF& cell,
    const std::vector<std::pair<QRectF, QColor>>& fills, const QColor& base);

// One square of the 13 by 13 hand matrix: one hand type.
class MatrixCell : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal ZOOM_FACTOR = 1.1;

    MatrixCell(qreal relative_width_factor, qreal relative_height_factor, const QString& title, int row_index,
        int column_index, QGraphicsItem* parent = nullptr);
    ~MatrixCell() override;

    void set_mode(MatrixCellMode mode);
    MatrixCellMode mode() const;
    void set_params(std::shared_ptr<const HandTypeDict> params);
    const HandTypeDict* params() const;
    void set_detail_params(std::shared_ptr<const HandDict> params);
    void set_weight(double weight);
    double weight() const;
    void set_detail_weights(std::shared_ptr<const CombinationValues> weights);
    // All of the above at once, with one label update: a label whose look stays is not laid out again.
    void set_content(MatrixCellMode mode, std::shared_ptr<const HandTypeDict> params,
        std::shared_ptr<const HandDict> details, double weight,
        std::shared_ptr<const CombinationValues> weights);
    // What a cell reads from its hand-type table: its own entry, and the largest value (EV scale).
    struct TableEntry {
        const ActionFrequencies* strategy = nullptr; // points into the table
        std::optional<double> value;
        double max_value = 0.0;
    };
    static TableEntry entry_of(const HandTypeDict* params, const QString& title);
    // As above, with the entry looked up by the caller for the whole grid at once.
    void set_content(MatrixCellMode mode, std::shared_ptr<const HandTypeDict> params,
        std::shared_ptr<const HandDict> details, double weight,
        std::shared_ptr<const CombinationValues> weights, const TableEntry& entry);
    void set_draw_mode(MatrixCellDrawMode draw_mode);
    MatrixCellDrawMode draw_mode() const;
    void set_highlight(bool lit);
    bool is_cell_locked() const;
    void set_is_cell_locked(bool locked);
    void set_is_user_interaction_allowed(bool allowed);
    int row_ind() const;
    int column_ind() const;
    QString text() const;
    qreal scale_factor() const;
    // The hand label: the text, font, colour and place in the cell of the title the cell draws. It is
    // no item of the scene; the cell's paint draws it.
    QGraphicsTextItem* label() const;
    // The cell's own entry: action frequencies in STRATEGY, a number in the other modes.
    const ActionFrequencies* strategy_entry() const;
    std::optional<double> value_entry() const;

    QSizeF get_unscaled_size() const;
    void reset_cell_geometry();
    void update_label();
    // The colour the hand label takes from the fills under it (not used while the cell is muted).
    QColor label_color() const;
    // The number of a valued cell, as drawn under the label.
    struct ValueText {
        QString text;
        QFont font;
        QPointF top_left;
        QColor color;
    };
    std::optional<ValueText> value_text() const;
    // The colours under an area of the cell, fills over the panel as they show.
    std::vector<QColor> surfaces_under(const QRectF& area) const;
    // The hover announcement: the frequencies for the pop-up, then the mode's details signal.
    void announce_details();

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void show_cell_details_signal(
        const tv::ActionFrequencies& frequencies, const QString& title, tv::MatrixCellMode mode);
    void show_strategy_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_range_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_equity_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void show_ev_details_signal(const tv::CellDetailParams& params, const QStringList& combinations);
    void cell_locked_signal(const QString& title);
    void right_clicked_signal(tv::MatrixCellDrawMode draw_mode);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void assign_params(std::shared_ptr<const HandTypeDict> params);
    // What a paint draws, made once per content, size and settings version.
    struct PaintCache {
        bool valid = false;
        QSizeF size;
        std::uint64_t settings_generation = 0;
        // The content the shapes below were made from: equal content keeps shapes and picture.
        std::vector<std::pair<QRectF, QColor>> fills;
        bool has_outline = false;
        std::optional<ValueText> value;
        std::vector<std::pair<QPainterPath, QColor>> shapes; // fills, already inside the rounded corners
        std::vector<std::pair<QRectF, QColor>> rects; // fills clear of the corners
        QPainterPath outline; // the inner half of the outline stroke, as an area
        bool has_text = false;
        QStaticText text;
        QFont text_font;
        QColor text_color;
        QPointF text_baseline;
        // The label the picture holds: which of the two, its font, colour, place and text.
        struct LabelLook {
            const CellLabel* item = nullptr;
            QFont font;
            QRgb color = 0;
            QPointF pos;
            std::uint64_t text_revision = 0;
            bool operator==(const LabelLook& other) const
            {
                return item == other.item && color == other.color && pos == other.pos
                    && text_revision == other.text_revision && font == other.font;
            }
        };
        LabelLook label;
        // The drawing above and the label as pixels, for a painter that only moves; offset by the
        // fraction of a pixel the cell stands at, so the picture matches drawing in place.
        bool has_image = false;
        QPointF image_offset;
        qreal image_ratio = 1.0; // device pixels per unit
        int image_hints = 0; // the painter's render hints the label was drawn with
        QImage image;
        // The same without the label, for a cell shown see-through: the label is laid over it on its
        // own, as a label item over its cell. Made when first needed.
        QImage bare_image;
    };
    // The outline alone as pixels, for one size and pixel fraction: it stays while the content changes.
    struct OutlineImage {
        QSizeF size;
        QPointF offset;
        qreal ratio = 1.0;
        QImage image;
    };
    void invalidate_paint();
    // The settings version for this paint: the grid's look-up when the grid painted just before with
    // the same painter, the settings file's otherwise.
    std::uint64_t paint_settings_generation(const QPainter* painter);
    void build_paint_cache(std::uint64_t settings_generation);
    void draw_shapes(QPainter* painter) const;
    // The picture of the current shapes and the label at the given pixel fraction, device pixel ratio
    // and render hints, the outline laid on from its own picture.
    void draw_image(const QPointF& offset, qreal ratio, QPainter::RenderHints hints);
    // The fills, outline and number into a clear picture; the ring from its own picture when `ring`.
    void draw_content(QImage& image, const QPointF& offset, qreal ratio, const QImage* ring) const;
    // The current picture without the label.
    const QImage& bare_image();
    // The label look the current state shows.
    PaintCache::LabelLook label_look() const;
    // Keeps the pixels of a picture that is no longer shown, for the next picture to draw into.
    void recycle(QImage& image);
    // A clear picture of the cell's size in device pixels, made from the kept pixels where they fit.
    QImage blank_image(qreal ratio);
    const QImage& outline_image(const QPointF& offset, qreal ratio);
    void add_fill(const QRectF& fill, const QColor& color, const QPainterPath& rounded, qreal radius);
    // Every fill of the current content, before the corners round it.
    std::vector<std::pair<QRectF, QColor>> fill_areas() const;
    // The same, kept until the content, size or settings version changes.
    const std::vector<std::pair<QRectF, QColor>>& current_fills(std::uint64_t settings_generation);
    // Re-colours the label when the fills under it changed; no new layout otherwise.
    void refresh_label_color();
    // The label's font for the current size and mode, in the given colour.
    void style_label(const QColor& color);
    std::unique_ptr<CellLabel> make_label();

    QString m_title;
    int m_row_index = 0;
    int m_column_index = 0;
    qreal m_relative_width_factor = 0;
    MatrixCellMode m_mode = MatrixCellMode::DEFAULT;
    MatrixCellDrawMode m_draw_mode = MatrixCellDrawMode::PROPORTIONAL;
    std::shared_ptr<const HandTypeDict> m_params;
    std::shared_ptr<const HandDict> m_detail_params;
    std::shared_ptr<const CombinationValues> m_detail_weights;
    const ActionFrequencies* m_strategy_entry = nullptr; // points into m_params
    std::optional<double> m_value_entry;
    double m_max_value = 0.0; // largest value of the hand-type table (EV colour scale)
    double m_weight = 0.0;
    qreal m_scale_factor = 1.0;
    QPointF m_position_offsets;
    bool m_locked = false;
    bool m_interaction_allowed = true;
    CellLabel* m_label = nullptr; // the shown one of m_labels
    std::unique_ptr<CellLabel> m_labels[2]; // plain, bold; each made when first shown
    // Counts the edits of the labels' texts, which their look does not show.
    std::uint64_t m_label_text_revision = 0;
    QColor m_label_color = COLOR_TEXT_LIGHT;
    std::optional<QFont> m_label_font;
    qreal m_label_font_height = 0;
    qreal m_label_font_width = 0;
    bool m_label_font_bold = false;
    bool m_label_muted = true;
    // The letters' ink of the title in the label's font, about the baseline.
    bool m_ink_valid = false;
    QFont m_ink_font;
    QRectF m_ink;
    qreal m_ink_ascent = 0;
    PaintCache m_paint;
    // The pictures of the contents shown before the current one, at the current size.
    static constexpr std::size_t EARLIER_PAINTS = 2;
    std::vector<PaintCache> m_earlier_paints;
    OutlineImage m_outline_image;
    // The pixels of a picture that served its time: the next new picture of its size draws into them
    // rather than into a new allocation with a paint engine of its own.
    QImage m_spare_image;
    // Where the last picture was drawn: a new picture there is a content change in place.
    QSizeF m_last_image_size;
    QPointF m_last_image_offset;
    qreal m_last_image_ratio = 1.0;
    struct Fills {
        bool valid = false;
        QSizeF size;
        std::uint64_t settings_generation = 0;
        std::vector<std::pair<QRectF, QColor>> areas;
    };
    Fills m_fills;
    std::uint64_t m_seen_paint_pass = 0;
};

} // namespace tv

Q_DECLARE_METATYPE(tv::ActionFrequencies)
Q_DECLARE_METATYPE(tv::CellDetailParams)
