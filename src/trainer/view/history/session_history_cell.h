#pragma once

#include "trainer/view/history/history_helpers.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QFont>
#include <QStringList>

#include <array>

namespace tv {

// A session row is this many times as wide as it is high.
inline constexpr qreal SESSION_ROW_WIDTH_PER_HEIGHT = 42;

// One row of the history page's session list: the eight values of a session summary. Sized from the
// rectangle its list view hands it.
class SessionHistoryCell : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    SessionHistoryCell(qreal relative_width, SessionSummary content, int index = 0);

    int index() const { return m_index; }
    // The row's place after the list was rebuilt around it.
    void set_index(int index) { m_index = index; }
    const SessionSummary& content() const { return m_content; }
    // The row's hands and session, handed over when the row leaves the list; the row keeps its texts.
    std::vector<std::shared_ptr<const void>> release_session();
    bool is_selected() const { return m_selected; }
    void set_is_selected(bool selected);
    void set_is_selectable(bool selectable) { m_selectable = selectable; }
    // The texts as drawn, left to right; the grade counts as one text.
    QStringList texts() const;
    // " (n)" after the name of the n-th session file of one name and begin, nothing for the first.
    QString file_mark() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void clicked_signal(int index, const tv::HandSet& hands);
    void double_clicked_signal(int index, const tv::SessionReviewInfo& info);

protected:
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override { update(); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // What a paint draws at one size: fonts, the texts cut to their columns, where each count starts.
    struct Layout {
        QSizeF size;
        QFont name_font;
        QFont text_font;
        QFont counts_font;
        QStringList shown;
        std::array<qreal, 8> count_parts_x {};
    };
    const Layout& layout_for(QSizeF size);

    qreal m_relative_width;
    Layout m_layout;
    SessionSummary m_content;
    int m_index;
    bool m_selected = false;
    bool m_selectable = true;
};

} // namespace tv
