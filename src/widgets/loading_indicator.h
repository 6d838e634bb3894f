#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QStringList>

class QGraphicsPixmapItem;
class QTimeLine;

namespace tv {

// The busy animation: a translucent veil over its whole scene with the picture sequence playing in
// the middle. A root item: it takes the scene's rectangle as its size.
class LoadingIndicator : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr int FRAME_COUNT = 86;
    static constexpr int LOOP_DURATION_MS = 3000;

    explicit LoadingIndicator(qreal relative_height_factor = 1.0, QGraphicsItem* parent = nullptr);

    QColor background_color() const;
    void set_background_color(const QColor& color);
    void start();
    void stop();
    bool is_running() const;

    QStringList frame_list() const { return m_frame_list; }
    QString frame_folder() const { return m_frame_folder; }
    QGraphicsPixmapItem* current_frame_item() const { return m_current_frame; }
    // The list entry on screen, or empty before the first frame.
    QString current_frame_name() const { return m_current_frame_name; }
    QTimeLine* timeline() const { return m_timeline; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void on_frame_changed(int frame);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;

private:
    QColor m_background_color;
    QString m_frame_folder;
    QStringList m_frame_list;
    QGraphicsPixmapItem* m_current_frame = nullptr;
    QString m_current_frame_name;
    QTimeLine* m_timeline = nullptr;
};

} // namespace tv
