#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsWidget>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>

class QGraphicsTextItem;
class QPainter;
class QGraphicsBlurEffect;
class QGraphicsDropShadowEffect;

namespace tv {

// The colour argument of apply_font: none (the default colour), a colour name used as it is, or a colour.
class TextColor {
public:
    TextColor() = default;
    TextColor(const QColor& color)
        : m_value(color)
    {
    }
    TextColor(const QString& name)
        : m_value(name)
    {
    }
    TextColor(const char* name)
        : m_value(QString::fromUtf8(name))
    {
    }
    // The colour as "#rrggbb" (alpha dropped), or fallback's form when none was given.
    QString resolve(const QColor& fallback) const;

private:
    std::variant<std::monostate, QString, QColor> m_value;
};

// The smallest pixel size any text is drawn at where its element has room for it: window sizes shrink
// fonts with them, and below this the letters stop being readable.
inline constexpr qreal MIN_TEXT_PIXEL_SIZE = 9.0;
inline qreal readable_pixel_size(qreal size)
{
    return size < MIN_TEXT_PIXEL_SIZE ? MIN_TEXT_PIXEL_SIZE : size;
}

// Styles a text item in the Montserrat family; the text keeps its plain characters whatever they are.
// For text items of other bases: pixel size truncated, black when no colour is given.
void apply_font(QGraphicsTextItem* label, qreal font_size, int font_weight, Qt::Alignment alignment = {},
    const TextColor& color = {}, std::optional<qreal> letter_spacing = std::nullopt, bool underline = false,
    const QString& html_plain = {});

// Sets a label's text before apply_font styles it. The same text again keeps the styled document, so
// restyling with unchanged inputs costs no new rich-text parse and layout.
void set_label_text(QGraphicsTextItem* label, const QString& text);

// A text wider than its room at the size it was given first moves its letters closer, by at most the
// closest share of the size, then narrows them (to 90, then 80 per cent, not below the narrowest),
// and only then takes a smaller size, never below the least one.
void fit_font_to_width(QFont& font, const QString& text, qreal width, int least_pixel_size = 1,
    int narrowest = 80, qreal closest = 1.0 / 6.0);
// A styled label whose text is wider than the room, narrowed that way down to the readable size.
void fit_label_to_width(QGraphicsTextItem* label, qreal width);

// Whether the painter draws on the raster engine at whole-pixel scale (moves only, device-pixel ratio 1),
// where copying a cached image of a shape gives the pixels that drawing the shape would.
bool paints_whole_pixels(QPainter* painter);
// The part below one pixel of a device position: a cached image is drawn for that offset.
QPointF pixel_fraction(const QPointF& device_point);

// Connects sender's geometry_changed_signal to receiver's update_geometry when the sender has one.
bool follow_geometry_of(QObject* sender, QObject* receiver);

// The base of the drawn scene elements: sized from its parent item by factors, re-laid out when the
// parent announces a geometry change, then announcing its own. Subclasses say how they size
// (size_from_parent), where their children go (place_children) and, the few that place themselves,
// where they stand (pos_from_parent); the order of a pass is the base's.
// aspect_ration is height per width in every element that keeps one.
class QCustomGraphicsWidget : public QGraphicsWidget {
    Q_OBJECT
public:
    // What a pass that finds the size unchanged still does.
    enum class WhenUnchanged {
        // Nothing: the children are where the last pass put them.
        STOP,
        // The children are placed again (their content may have changed); nothing is announced.
        PLACE,
        // Announced and placed again, so that the children check their own sizes too.
        ANNOUNCE,
    };

    explicit QCustomGraphicsWidget(qreal relative_height_factor = 1.0, QGraphicsItem* parent = nullptr);

    virtual void blur(bool value);
    virtual bool is_blurred() const;
    virtual void drop_shadow(bool value);
    virtual qreal width() const;
    virtual qreal height() const;
    // The parent item given at construction.
    virtual QGraphicsItem* parent() const;
    virtual bool is_geometry_update_needed(qreal new_width, qreal new_height,
        std::optional<qreal> new_pos_x = std::nullopt, std::optional<qreal> new_pos_y = std::nullopt) const;
    virtual void set_relative_height_factor(qreal value);
    virtual qreal relative_height_factor() const;
    virtual void set_fill_color(const QColor& color);
    virtual QColor fill_color() const;
    virtual void set_border_color(const QColor& color);
    virtual QColor border_color() const;
    virtual void set_text_color(const QColor& color);
    virtual QColor text_color() const;
    virtual void set_aspect_ration(qreal value);
    virtual qreal aspect_ration() const;
    virtual void set_text_label(QGraphicsTextItem* item);
    virtual QGraphicsTextItem* text_label() const;
    virtual void apply_font(QGraphicsTextItem* label, qreal font_size, int font_weight,
        Qt::Alignment alignment = {}, const TextColor& color = {},
        std::optional<qreal> letter_spacing = std::nullopt, bool underline = false,
        const QString& html_plain = {});
    // Montserrat with every other property left default.
    virtual QFont font() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    // One layout pass: the size from the parent, set when it changed, announced so that the children
    // resize first, then the children placed. An element without a size of its own has no layout.
    virtual void update_geometry();
    // The pass of an element sized from a rectangle it is handed (a root item its scene's, a row its
    // view's): kept for the passes that follow without one.
    void update_geometry(const QRectF& rect);

Q_SIGNALS:
    void geometry_changed_signal();
    void color_changed_signal();

protected:
    // The size the element takes from its parent now; nullopt leaves everything as it is. A bare
    // element has none: asking it is a programming error.
    virtual std::optional<QSizeF> size_from_parent() const;
    // Where the element stands now, for the few that place themselves in their parent; nullopt (the
    // default) keeps the position its parent gave it. A new position counts as a change of geometry.
    virtual std::optional<QPointF> pos_from_parent() const;
    // The size the element takes in a rectangle it is handed; nullopt leaves everything as it is.
    // Only elements sized that way have one: asking any other is a programming error.
    virtual std::optional<QSizeF> size_in(const QRectF& rect) const;
    // The rectangle last handed to update_geometry(rect); nullopt before the first.
    const std::optional<QRectF>& given_rect() const { return m_given_rect; }
    // Places and styles the children once they have taken their new sizes.
    virtual void place_children();
    // The pass with a size given: root items take theirs from the scene rectangle.
    void take_size(const std::optional<QSizeF>& size);
    void set_when_unchanged(WhenUnchanged policy) { m_when_unchanged = policy; }
    // The parent item's size: a widget's own, any other item's bounding rectangle; empty without one.
    QSizeF parent_size() const;

    QGraphicsItem* m_parent = nullptr;
    qreal m_relative_height_factor = 1.0;
    QColor m_fill_color;
    QColor m_border_color;
    QColor m_text_color;
    qreal m_aspect_ration = 0.2;
    QGraphicsTextItem* m_text_label = nullptr;
    QGraphicsBlurEffect* m_blur_effect = nullptr;
    QGraphicsDropShadowEffect* m_drop_shadow_effect = nullptr;
    bool m_blurred = false;

private:
    WhenUnchanged m_when_unchanged = WhenUnchanged::ANNOUNCE;
    std::optional<QRectF> m_given_rect;
};

// Rounds half upward, as the font sizes and some positions need.
int round_half_up(qreal value);

} // namespace tv
