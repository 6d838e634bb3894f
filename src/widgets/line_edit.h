#pragma once

#include <QGraphicsTextItem>
#include <QStringList>

#include <vector>

class QKeyEvent;

namespace tv {

class LineEdit;

// What an editor needs of the field around it: restyling after every change of the shown text.
class LineEditOwner {
public:
    virtual ~LineEditOwner() = default;
    virtual void update_font(LineEdit* editor) = 0;
    // The cursor was placed anew: a field that scrolls its text keeps the cursor in view.
    virtual void cursor_moved(LineEdit*) { }
};

// The editing core of the input fields: keeps the entered text in a character list of its own,
// shows it in clear or masked, filters keys, limits the length and reports every change. A character
// is a whole code point: no edit, cursor move or limit ever splits one.
class LineEdit : public QGraphicsTextItem {
    Q_OBJECT
public:
    static constexpr int DEFAULT_MAX_CHAR_COUNT = 300;

    LineEdit(const QString& placeholder, LineEditOwner* owner, QGraphicsItem* parent = nullptr);

    void set_text(const QString& value);
    QString text() const { return m_text; }
    QString placeholder() const { return m_placeholder; }
    void set_should_hide_text(bool flag);
    bool should_hide_text() const { return m_hide_text; }
    void set_confirm_on_return(bool flag);
    void set_allow_all_characters(bool flag);
    void set_allow_spacebar(bool flag);
    void set_unallowed_character(const QStringList& characters);
    void set_allowed_characters(const QStringList& characters);
    void set_max_char_count(int count);
    int max_char_count() const { return m_max_char_count; }
    void move_cursor_to_end();
    // The cursor as a count of whole characters before it.
    int cursor_position() const;
    // True while the placeholder stands in for an empty text.
    bool is_showing_placeholder() const { return m_showing_placeholder; }
    // Where the cursor was last placed, in item coordinates. Restyling the shown text resets the
    // item's own cursor for a moment; this one stays until the next placement.
    qreal cursor_x() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void geometry_changed_signal();
    void color_changed_signal();
    void is_editing_signal();
    void stopped_editing_signal(const QString& text);
    void user_input_changed_signal(const QString& text);
    void confirmed_input_signal(const QString& text);
    void changed_focus_input_signal(const QString& text);

protected:
    bool sceneEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    void handle_key(QKeyEvent* event);
    // Removes the selected range, if any; returns whether there was one. c becomes its start.
    bool remove_selection(int& c);
    void insert(const QString& character, int& c);
    void rebuild_text();
    void show(const QString& shown);
    void redisplay(int cursor);
    QString selected_shown_text() const;
    // Between a character index and a position in the shown text, which counts UTF-16 units; a
    // position inside a character rounds to its start, or to its end with round_up.
    int shown_position(int index) const;
    int character_index(int position, bool round_up) const;
    // index counts characters.
    void place_cursor(int index);
    void set_shown_cursor(int position);
    void cursor_placed_by_mouse();

    LineEditOwner* m_owner;
    std::vector<QString> m_characters;
    QString m_text;
    QString m_placeholder;
    bool m_hide_text = false;
    QString m_mask;
    bool m_confirm_on_return = false;
    bool m_allow_all_characters = false;
    bool m_allow_space = false;
    QStringList m_unallowed;
    QStringList m_allowed;
    int m_max_char_count = DEFAULT_MAX_CHAR_COUNT;
    bool m_showing_placeholder = false;
    int m_cursor = 0;
};

} // namespace tv
