#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace tv {

// One row of the hand-type card left of the matrix: the action's frequency, its name and, in the EV
// modes, its value.
class DetailMatrixViewCell : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    struct Label {
        QString text;
        QFont font;
        QPointF pos; // top left
    };

    // frequency: percent, already rounded to two decimals.
    DetailMatrixViewCell(double frequency, const QString& action_key, qreal relative_height_factor,
        qreal relative_width_factor = 1.0, std::optional<QColor> color = std::nullopt,
        QGraphicsItem* parent = nullptr);

    void set_additional_information(double ev);
    double frequency() const;
    QString action_key() const;
    QColor color() const;
    const Label& frequency_label() const;
    const Label& ev_label() const;

    void update_label();
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    double m_frequency = 0.0;
    QString m_action_key;
    qreal m_relative_width_factor = 1.0;
    std::optional<QColor> m_color;
    std::optional<double> m_ev;
    Label m_frequency_label;
    Label m_action_label;
    Label m_ev_label;
};

// "1.25"; a value a hair below zero reads "0.00" rather than "-0.00".
QString format_ev(double value);

} // namespace tv
