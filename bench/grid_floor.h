#pragma once

// The least drawing of a 13 by 13 hand grid: 169 antialiased rounded cells with five bars, an inner
// outline and a bold label each, made from plain shapes and drawn straight onto a painter.
#include "foundation/hand_tables.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>
#include <QSizeF>
#include <QStaticText>

#include <array>
#include <vector>

class GridFloor {
public:
    explicit GridFloor(const QSizeF& grid)
        : m_grid(grid)
        , m_margin_x(grid.width() / 350.0)
        , m_margin_y(grid.height() / 250.0)
        , m_cell_w((grid.width() - 14 * m_margin_x) / 13)
        , m_cell_h((grid.height() - 14 * m_margin_y) / 13)
        , m_cells(tv::NUM_HAND_TYPES)
    {
        m_font = QFont(QStringLiteral("Montserrat"));
        m_font.setPixelSize(int(0.4 * m_cell_h));
        m_font.setBold(true);
        for (int i = 0; i < int(tv::NUM_HAND_TYPES); ++i) {
            Cell& cell = m_cells[std::size_t(i)];
            cell.at = QPointF(m_margin_x * (1 + i % 13) + (i % 13) * m_cell_w,
                m_margin_y * (1 + i / 13) + (i / 13) * m_cell_h);
            const auto title = tv::HAND_MATRIX_SEQUENCE[std::size_t(i)];
            cell.label = QStaticText(QString::fromLatin1(title.data(), int(title.size())));
            cell.label.prepare(QTransform(), m_font);
        }
        m_rounded.addRoundedRect(QRectF(0, 0, m_cell_w, m_cell_h), m_cell_h / 6, m_cell_h / 6);
        QPainterPathStroker stroker;
        stroker.setWidth(m_cell_h / 10);
        m_outline = stroker.createStroke(m_rounded).intersected(m_rounded);
        for (std::size_t i = 0; i < m_cells.size(); ++i)
            set_bars(i, { 0.1, 0.1, 0.2, 0.3, 0.3 });
    }

    // A new content drawn with no shapes made for it: each cell's rounded body in its first bar's
    // colour, the middle bars as rectangles, the last bar as the body cut by a rectangle. The shares
    // shift with the cell's place and `turn`, and the first bar stays wider than the corner.
    void draw_new_content(QPainter& painter, int turn) const
    {
        begin(painter);
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const Cell& cell = m_cells[i];
            const double first = 0.15 + 0.02 * double((i + std::size_t(turn)) % 5);
            const double shares[5] = { first, 0.1, 0.2, 0.3, 0.4 - first };
            painter.translate(cell.at);
            painter.fillPath(m_rounded, COLORS[0]);
            double x = shares[0];
            for (int b = 1; b < 4; ++b) {
                painter.fillRect(QRectF(x * m_cell_w, 0, shares[b] * m_cell_w, m_cell_h), COLORS[b]);
                x += shares[b];
            }
            painter.save();
            painter.setClipRect(QRectF(x * m_cell_w, 0, m_cell_w - x * m_cell_w, m_cell_h));
            painter.fillPath(m_rounded, COLORS[4]);
            painter.restore();
            finish_cell(painter, cell);
        }
    }

    // The prepared shapes drawn again.
    void draw(QPainter& painter) const
    {
        begin(painter);
        for (const Cell& cell : m_cells) {
            painter.translate(cell.at);
            for (int b = 0; b < 5; ++b)
                painter.fillPath(cell.bars[std::size_t(b)], COLORS[b]);
            finish_cell(painter, cell);
        }
    }

private:
    struct Cell {
        QPointF at;
        std::array<QPainterPath, 5> bars;
        QStaticText label;
    };
    static inline const QColor COLORS[5] = { QColor(251, 205, 72), QColor(183, 0, 0), QColor(255, 238, 43),
        QColor(143, 188, 139), QColor(109, 162, 192) };

    void begin(QPainter& painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setFont(m_font);
        painter.fillRect(QRectF(QPointF(), m_grid), Qt::white);
    }
    // The outline and the label over a cell's bars; back at the grid's origin after.
    void finish_cell(QPainter& painter, const Cell& cell) const
    {
        painter.fillPath(m_outline, QColor(0x99, 0xa0, 0xba, 128));
        painter.setPen(Qt::white);
        painter.drawStaticText(QPointF(m_cell_w / 4, m_cell_h / 4), cell.label);
        painter.setPen(Qt::NoPen);
        painter.translate(-cell.at);
    }
    void set_bars(std::size_t i, const std::array<double, 5>& shares)
    {
        double x = 0;
        for (std::size_t b = 0; b < 5; ++b) {
            QPainterPath bar;
            bar.addRect(QRectF(x * m_cell_w, 0, shares[b] * m_cell_w + 1, m_cell_h));
            m_cells[i].bars[b] = m_rounded.intersected(bar);
            x += shares[b];
        }
    }

    QSizeF m_grid;
    double m_margin_x;
    double m_margin_y;
    double m_cell_w;
    double m_cell_h;
    QFont m_font;
    QPainterPath m_rounded;
    QPainterPath m_outline;
    std::vector<Cell> m_cells;
};
