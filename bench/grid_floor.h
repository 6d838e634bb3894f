#pragma once

// The least drawing of a 13 by 13 hand grid's new content: per cell five plain rectangles for the bars
// and two kept pictures, the rounded corners with the inner outline and the bold label. Cells and bars
// stand on whole pixels, so the same shapes drawn in place give the same pixels: the floor is checked
// against that drawing.
#include "foundation/hand_tables.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QStaticText>

#include <array>
#include <cmath>
#include <vector>

class GridFloor {
public:
    explicit GridFloor(const QSizeF& grid)
        : m_grid(grid.toSize())
        , m_cell(int((grid.width() - 14 * grid.width() / 350.0) / 13),
              int((grid.height() - 14 * grid.height() / 250.0) / 13))
        , m_cells(tv::NUM_HAND_TYPES)
    {
        const double margin_x = grid.width() / 350.0;
        const double margin_y = grid.height() / 250.0;
        const int h = m_cell.height();
        m_font = QFont(QStringLiteral("Montserrat"));
        m_font.setPixelSize(int(0.4 * h));
        m_font.setBold(true);
        m_rounded.addRoundedRect(QRectF(QPointF(), QSizeF(m_cell)), h / 6.0, h / 6.0);
        const double inset = h / 20.0;
        m_outline.setFillRule(Qt::OddEvenFill);
        m_outline.addRoundedRect(QRectF(QPointF(), QSizeF(m_cell)), h / 6.0, h / 6.0);
        m_outline.addRoundedRect(QRectF(QPointF(), QSizeF(m_cell)).adjusted(inset, inset, -inset, -inset),
            h / 6.0 - inset, h / 6.0 - inset);
        m_label_at = QPointF(m_cell.width() / 4.0, h / 4.0);

        m_corners = QImage(m_cell, QImage::Format_ARGB32_Premultiplied);
        m_corners.fill(Qt::transparent);
        {
            QPainter painter(&m_corners);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            m_outside.setFillRule(Qt::OddEvenFill);
            m_outside.addRect(QRectF(QPointF(), QSizeF(m_cell)));
            m_outside.addPath(m_rounded);
            painter.fillPath(m_outside, BACKGROUND);
            painter.fillPath(m_outline, OUTLINE);
        }
        for (int i = 0; i < int(tv::NUM_HAND_TYPES); ++i) {
            Cell& cell = m_cells[std::size_t(i)];
            cell.at = QPoint(int(std::round(margin_x * (1 + i % 13) + (i % 13) * m_cell.width())),
                int(std::round(margin_y * (1 + i / 13) + (i / 13) * h)));
            const auto title = tv::HAND_MATRIX_SEQUENCE[std::size_t(i)];
            cell.label = QStaticText(QString::fromLatin1(title.data(), int(title.size())));
            cell.label.prepare(QTransform(), m_font);
            cell.label_picture = QImage(m_cell, QImage::Format_ARGB32_Premultiplied);
            cell.label_picture.fill(Qt::transparent);
            QPainter painter(&cell.label_picture);
            painter.setFont(m_font);
            painter.setPen(LABEL);
            painter.drawStaticText(m_label_at, cell.label);
        }
    }

    QSize size() const { return m_grid; }

    // New bars in every cell: plain rectangles, then the kept corners and label laid on.
    void draw_new_content(QPainter& painter, int turn) const
    {
        painter.fillRect(QRect(QPoint(), m_grid), BACKGROUND);
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const Cell& cell = m_cells[i];
            const std::array<int, 6> edges = bar_edges(i, turn);
            for (int b = 0; b < 5; ++b)
                painter.fillRect(QRect(cell.at.x() + edges[std::size_t(b)], cell.at.y(),
                                     edges[std::size_t(b) + 1] - edges[std::size_t(b)], m_cell.height()),
                    COLORS[b]);
            painter.drawImage(cell.at, m_corners);
            painter.drawImage(cell.at, cell.label_picture);
        }
    }

    // The same picture from antialiased shapes drawn in place: the bars, the rounded corners cut out in
    // the background's colour and the outline; then the label.
    void draw_new_content_from_shapes(QPainter& painter, int turn) const
    {
        painter.fillRect(QRect(QPoint(), m_grid), BACKGROUND);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            const Cell& cell = m_cells[i];
            const std::array<int, 6> edges = bar_edges(i, turn);
            painter.translate(cell.at);
            for (int b = 0; b < 5; ++b)
                painter.fillRect(QRectF(edges[std::size_t(b)], 0,
                                     edges[std::size_t(b) + 1] - edges[std::size_t(b)], m_cell.height()),
                    COLORS[b]);
            painter.fillPath(m_outside, BACKGROUND);
            painter.fillPath(m_outline, OUTLINE);
            painter.translate(-cell.at);
            painter.drawImage(cell.at, cell.label_picture);
        }
    }

private:
    struct Cell {
        QPoint at;
        QStaticText label;
        QImage label_picture;
    };
    static inline const QColor COLORS[5] = { QColor(251, 205, 72), QColor(183, 0, 0), QColor(255, 238, 43),
        QColor(143, 188, 139), QColor(109, 162, 192) };
    static inline const QColor BACKGROUND = Qt::white;
    static inline const QColor OUTLINE = QColor(0x99, 0xa0, 0xba, 128);
    static inline const QColor LABEL = Qt::white;

    // The bars' edges on whole pixels. The shares shift with the cell's place and `turn`; the first and
    // the last bar stay wider than the corner.
    std::array<int, 6> bar_edges(std::size_t cell, int turn) const
    {
        const double first = 0.15 + 0.02 * double((cell + std::size_t(turn)) % 5);
        const double shares[5] = { first, 0.1, 0.2, 0.3, 0.4 - first };
        std::array<int, 6> edges {};
        double x = 0;
        for (int b = 0; b < 5; ++b) {
            x += shares[b];
            edges[std::size_t(b) + 1] = int(std::round(x * m_cell.width()));
        }
        edges[5] = m_cell.width();
        return edges;
    }

    QSize m_grid;
    QSize m_cell;
    QFont m_font;
    QPainterPath m_rounded;
    QPainterPath m_outline;
    QPainterPath m_outside; // the cell's square less its rounded body
    QPointF m_label_at;
    QImage m_corners;
    std::vector<Cell> m_cells;
};
