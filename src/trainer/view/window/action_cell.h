#pragma once

#include "trainer/model/trainer_records.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QMetaObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QGraphicsTextItem;

namespace tv {

// The step of a stored hand that a cell shows on the table; none in train mode.
using StoredStep = std::optional<GameStateStep>;

// What the cells of the hand information list share: the blue frame with its header band, the
// position in the list, the stored step, and the selection by click. The width is a share of the
// scene's width; the height is set by each kind's content.
class HandInfoCellFrame : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal RELATIVE_WIDTH = 0.95;

    explicit HandInfoCellFrame(QGraphicsItem* parent = nullptr);

    void set_position(int position) { m_position = position; }
    int position() const { return m_position; }
    void set_stored_step(StoredStep step) { m_stored_step = std::move(step); }
    const StoredStep& stored_step() const { return m_stored_step; }
    void set_is_selectable(bool value) { m_selectable = value; }
    bool is_selectable() const { return m_selectable; }
    void set_is_selected(bool value);
    bool is_selected() const { return m_selected; }
    // What a press on the cell does.
    void click();

    qreal corner_radius() const { return 0.02 * size().width(); }
    qreal spacing() const { return size().width() / 30; }
    int border_width() const { return int(size().width() / 120); }
    qreal header_band_height() const { return size().width() / 16 + size().width() / 30; }
    // The height as a share of the width, as the content last laid out needs it.
    virtual qreal height_factor() const = 0;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void clicked_signal(int position, tv::StoredStep step);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // From the last scene rectangle.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& scene_rect) const override;
    void place_children() override;
    // A new pass once the content changed, when the cell has a size to lay it out in.
    void relayout();
    // Places the content at the given width; the height it needs is height_factor's.
    virtual void layout_content(qreal width) = 0;
    // The headline in bold black at the top left, as both kinds draw it.
    void place_headline(QGraphicsTextItem* headline, qreal width) const;

private:
    int m_position = 0;
    StoredStep m_stored_step;
    bool m_selectable = false;
    bool m_selected = false;
    bool m_settling = false;
    QMetaObject::Connection m_scene_connection;
};

// One line of a decision cell: action, frequency, EV and grade.
class SingleActionRow : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    SingleActionRow(const QStringList& texts, bool selected, bool highlighted, QGraphicsItem* parent);

    QString text(int column) const;
    bool is_selected() const { return m_selected; }
    bool is_highlighted() const { return m_highlighted; }
    QRectF text_rect(int column) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // From its cell's width.
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    std::vector<QGraphicsTextItem*> m_texts;
    bool m_selected;
    bool m_highlighted;
};

// A decision cell of the hand information list: either player's decision, a headline and one row per
// possible action, the taken one marked.
class ActionCell : public HandInfoCellFrame {
    Q_OBJECT
public:
    explicit ActionCell(QGraphicsItem* parent = nullptr);

    void set_headline(const QString& text);
    QString headline() const;
    QGraphicsTextItem* headline_item() const { return m_headline; }
    // texts: action, frequency, EV, grade.
    void add_row(const QStringList& texts, bool active, bool highlighted);
    const std::vector<SingleActionRow*>& rows() const { return m_rows; }
    qreal height_factor() const override { return m_height_factor; }

protected:
    void layout_content(qreal width) override;

private:
    QGraphicsTextItem* m_headline;
    std::vector<SingleActionRow*> m_rows;
    qreal m_height_factor = 0.5;
};

// The cell's texts for a decision: the headline and, after the header row, one row per action of the
// frequencies in their order. A value the cell lacks has no text.
QString decision_headline(const DecisionCell& cell, bool hero);
std::vector<QStringList> decision_rows(const DecisionCell& cell);

} // namespace tv

Q_DECLARE_METATYPE(tv::StoredStep)
