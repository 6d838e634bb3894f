/*
 * Holds the entered text as a list of whole characters and treats the text item's document as a
 * display of it only. A key press or composed input ends up in handle_key, which filters it, edits
 * m_characters, rebuilds m_text, emits the change and then shows the result again with the cursor
 * placed. The document may hold the clear text, a mask or the placeholder, so positions are
 * converted between document units and character indices on the way in and out. The order matters
 * throughout: read the selection first, change the list, rebuild m_text, show, and place the
 * cursor last, because showing a text resets the item's cursor.
 */
#include "widgets/line_edit.h"

#include <QClipboard>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace tv {

namespace {

const QChar MASK_CHARACTER(0x25CF);

// Printable ASCII only: control characters such as Escape or the keypad's Enter are not text.
bool is_printable_ascii(const QString& text)
{
    // An empty text passes as well, so the caller checks for emptiness first.
    return std::all_of(
        text.begin(), text.end(), [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7f; });
}

// The text split into whole characters (code points). Half of a surrogate pair is no character:
// it would reach the server as a "?" the user never saw.
std::vector<QString> split_characters(const QString& text)
{
    std::vector<QString> out;
    out.reserve(std::size_t(text.size()));
    // Example: "a", a surrogate pair and a lone high surrogate give two entries, "a" and the pair;
    // the lone half is dropped.
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.emplace_back(text.mid(i, 2));
            ++i;
        } else if (!ch.isSurrogate()) {
            out.emplace_back(ch);
        }
    }
    return out;
}

} // namespace

LineEdit::LineEdit(const QString& placeholder, LineEditOwner* owner, QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
    , m_owner(owner)
    , m_placeholder(placeholder)
{
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setAcceptDrops(false);
    // Set before show(), because show() calls the owner's update_font, which may ask
    // is_showing_placeholder(). That call happens while this constructor still runs, so the owner
    // may not have stored its pointer to this editor yet.
    m_showing_placeholder = true;
    show(m_placeholder);
}

void LineEdit::set_text(const QString& value)
{
    // Neither the key filters nor the length limit apply to a text set from code, and
    // user_input_changed_signal is not emitted for it.
    m_characters = split_characters(value);
    rebuild_text();
    // One mask character per code point, not per UTF-16 unit: in a masked field a document
    // position therefore equals a character index.
    m_mask = QString(int(m_characters.size()), MASK_CHARACTER);
    if (m_text.isEmpty() && !hasFocus()) {
        m_showing_placeholder = true;
        show(m_placeholder);
    } else {
        // A masked field keeps its mask; the text itself never shows there.
        m_showing_placeholder = false;
        show(m_hide_text ? m_mask : m_text);
        // Showing a new text puts the item's cursor at the start; the user goes on typing after it.
        if (hasFocus())
            move_cursor_to_end();
    }
}

void LineEdit::set_should_hide_text(bool flag)
{
    m_hide_text = flag;
    // With no text entered only the flag changes, and a placeholder on display stays in clear.
    if (!m_text.isEmpty() && !m_mask.isEmpty()) {
        show(m_hide_text ? m_mask : m_text);
        move_cursor_to_end();
    }
}

void LineEdit::set_confirm_on_return(bool flag)
{
    m_confirm_on_return = flag;
}

void LineEdit::set_allow_all_characters(bool flag)
{
    m_allow_all_characters = flag;
}

void LineEdit::set_allow_spacebar(bool flag)
{
    m_allow_space = flag;
}

void LineEdit::set_unallowed_character(const QStringList& characters)
{
    m_unallowed = characters;
}

void LineEdit::set_allowed_characters(const QStringList& characters)
{
    // A non-empty list takes over from the space and printable ASCII checks in handle_key; a key
    // text that is also in m_unallowed is still refused.
    m_allowed = characters;
}

void LineEdit::set_max_char_count(int count)
{
    // Only handle_key looks at the limit: a text that is already longer is kept, not cut.
    m_max_char_count = count;
}

void LineEdit::move_cursor_to_end()
{
    set_shown_cursor(int(toPlainText().size()));
}

int LineEdit::cursor_position() const
{
    return character_index(textCursor().position(), false);
}

int LineEdit::shown_position(int index) const
{
    // Callers may pass -1 or one past the end, as the arrow keys do at either end of the text; the
    // clamp makes that a cursor that stays put.
    index = std::clamp(index, 0, int(m_characters.size()));
    if (m_hide_text || m_showing_placeholder)
        return index;
    // Example: for "a", a surrogate pair and "b", index 2 gives 1 + 2 = 3 units, while the masked
    // field returned 2 above.
    int units = 0;
    for (int i = 0; i < index; ++i)
        units += int(m_characters[std::size_t(i)].size());
    return units;
}

int LineEdit::character_index(int position, bool round_up) const
{
    const int n = int(m_characters.size());
    if (m_hide_text || m_showing_placeholder)
        return std::clamp(position, 0, n);
    int units = 0;
    // Example with "a", a surrogate pair and "b": position 2 lies inside the pair, which covers
    // units 1 to 3, so the result is 1, or 2 with round_up. Position 3 is a boundary and gives 2
    // either way.
    for (int i = 0; i < n; ++i) {
        if (units >= position)
            return i;
        const int next = units + int(m_characters[std::size_t(i)].size());
        // Inside a character: a selection takes all of it, a cursor goes before it.
        if (next > position)
            return round_up ? i + 1 : i;
        units = next;
    }
    return n;
}

void LineEdit::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // No dashed focus frame.
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
    QGraphicsTextItem::paint(painter, &plain, widget);
}

bool LineEdit::sceneEvent(QEvent* event)
{
    // Tab would otherwise move focus inside the scene; the screens move it themselves.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            Q_EMIT changed_focus_input_signal(m_text);
            event->accept();
            return true;
        }
    }
    return QGraphicsTextItem::sceneEvent(event);
}

void LineEdit::keyPressEvent(QKeyEvent* event)
{
    // The base handler is not called: it would edit the document directly and leave m_characters
    // behind. Refused keys are accepted too, so they do not travel on to a parent item.
    event->accept();
    handle_key(event);
}

void LineEdit::handle_key(QKeyEvent* event)
{
    const int key = event->key();
    const QString key_text = event->text();
    const int n = int(m_characters.size());
    int c = cursor_position();

    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        Q_EMIT changed_focus_input_signal(m_text);
        return;
    }

    // At the limit only moving and deleting act.
    if (n >= m_max_char_count) {
        switch (key) {
        case Qt::Key_Left: redisplay(c - 1); return;
        case Qt::Key_Right: redisplay(c + 1); return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // A selection goes as a whole; without one, both keys take the character before the
            // cursor. At index 0 nothing is removed, but the change signal is still emitted.
            if (!remove_selection(c) && c > 0) {
                m_characters.erase(m_characters.begin() + (c - 1));
                --c;
            }
            rebuild_text();
            Q_EMIT user_input_changed_signal(m_text);
            redisplay(c);
            return;
        default: return;
        }
    }

    if (!key_text.isEmpty() && m_unallowed.contains(key_text))
        return;

    // The key goes on into the switch after this insertion, which is why the cases below test
    // allowed_set. With the digits allowed, "5" is inserted here, the default case adds nothing
    // more, and the final redisplay uses the c that insert() has already moved past it.
    if (!m_allowed.isEmpty() && !key_text.isEmpty() && m_allowed.contains(key_text))
        insert(key_text, c);

    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool has_selection = textCursor().hasSelection();
    if (ctrl && key == Qt::Key_C) {
        if (has_selection)
            QGuiApplication::clipboard()->setText(selected_shown_text());
        return;
    }
    if (ctrl && key == Qt::Key_V) {
        // Pasted text bypasses the key filters and the length limit, but a line break gets only into
        // a field that Return could put one into: a password copied from a mail ends in one.
        std::vector<QString> pasted = split_characters(QGuiApplication::clipboard()->text());
        if (!m_allow_all_characters)
            pasted.erase(
                std::remove_if(pasted.begin(), pasted.end(),
                    [](const QString& ch) { return ch == QLatin1String("\r") || ch == QLatin1String("\n"); }),
                pasted.end());
        c = std::clamp(c, 0, n);
        m_characters.insert(m_characters.begin() + c, pasted.begin(), pasted.end());
        rebuild_text();
        Q_EMIT user_input_changed_signal(m_text);
        // Counts characters, not units: pasting one surrogate pair moves the cursor by one.
        redisplay(c + int(pasted.size()));
        return;
    }
    if (ctrl && key == Qt::Key_X) {
        if (has_selection) {
            // Copy before removing, since remove_selection clears the selection that this reads.
            QGuiApplication::clipboard()->setText(selected_shown_text());
            remove_selection(c);
            rebuild_text();
            Q_EMIT user_input_changed_signal(m_text);
            redisplay(c);
        }
        return;
    }

    const bool allowed_set = !m_allowed.isEmpty();
    switch (key) {
    case Qt::Key_Left: c -= 1; break;
    case Qt::Key_Right: c += 1; break;
    // The signal goes out before a line break is inserted, so its text does not contain the new
    // break. Where not all characters are allowed, the text and the cursor stay as they are.
    case Qt::Key_Return:
        if (m_confirm_on_return)
            Q_EMIT confirmed_input_signal(m_text);
        else
            Q_EMIT changed_focus_input_signal(m_text);
        if (!m_allow_all_characters)
            return;
        insert(key_text, c);
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (!remove_selection(c) && c > 0) {
            m_characters.erase(m_characters.begin() + (c - 1));
            --c;
        }
        rebuild_text();
        Q_EMIT user_input_changed_signal(m_text);
        break;
    case Qt::Key_Space:
        if (!allowed_set) {
            if (!(m_allow_all_characters || m_allow_space))
                return;
            insert(QStringLiteral(" "), c);
            break;
        }
        // With a list of allowed characters, a space on that list was already inserted above; the
        // default case only leads it to redisplay.
        [[fallthrough]];
    default:
        if (!allowed_set && (key == Qt::Key_At || key == Qt::Key_Period)) {
            // Whatever modifiers: AltGr arrives as Ctrl+Alt on some platforms.
            insert(key == Qt::Key_At ? QStringLiteral("@") : QStringLiteral("."), c);
            break;
        }
        // Other Ctrl combinations leave without a redisplay, so the selection survives them.
        if (ctrl)
            return;
        if (!allowed_set && !key_text.isEmpty() && (m_allow_all_characters || is_printable_ascii(key_text)))
            insert(key_text, c);
        break;
    }
    redisplay(c);
}

bool LineEdit::remove_selection(int& c)
{
    // Works on the list only: the caller must rebuild m_text and show it afterwards. It has to run
    // before show(), which would drop the selection.
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return false;
    const int start = character_index(cursor.selectionStart(), false);
    const int end = std::max(start, character_index(cursor.selectionEnd(), true));
    m_characters.erase(m_characters.begin() + start, m_characters.begin() + end);
    // The document still holds the old text here. A selection left in place would make a second
    // call map outdated positions onto the shortened list.
    cursor.clearSelection();
    setTextCursor(cursor);
    c = start;
    return true;
}

void LineEdit::insert(const QString& text, int& c)
{
    const std::vector<QString> characters = split_characters(text);
    // Text made only of lone surrogates ends here, before the selection is touched or a change is
    // reported.
    if (characters.empty())
        return;
    remove_selection(c);
    c = std::clamp(c, 0, int(m_characters.size()));
    m_characters.insert(m_characters.begin() + c, characters.begin(), characters.end());
    rebuild_text();
    // Receivers already get the new text, but the document shows the old one until the caller
    // passes the moved c to redisplay.
    Q_EMIT user_input_changed_signal(m_text);
    c += int(characters.size());
}

void LineEdit::rebuild_text()
{
    QString text;
    for (const QString& ch : m_characters)
        text += ch;
    // m_text is derived from m_characters, so this must follow each change of the list before
    // m_text is shown or emitted.
    m_text = text;
}

void LineEdit::show(const QString& shown)
{
    // Puts the item's cursor at the start and drops the selection; whoever goes on editing has to
    // place the cursor afterwards.
    setPlainText(shown);
    if (m_owner)
        m_owner->update_font(this);
}

void LineEdit::redisplay(int cursor)
{
    // Takes the new length from the list, so the list and m_text must both be up to date before
    // this call.
    m_mask = QString(int(m_characters.size()), MASK_CHARACTER);
    m_showing_placeholder = false;
    show(m_hide_text ? m_mask : m_text);
    Q_EMIT is_editing_signal();
    place_cursor(cursor);
}

QString LineEdit::selected_shown_text() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return QString();
    const int start = character_index(cursor.selectionStart(), false);
    const int end = std::max(start, character_index(cursor.selectionEnd(), true));
    // Copying and cutting both come through here, so a masked field puts only mask characters on
    // the clipboard: three selected characters give three of them.
    if (m_hide_text)
        return QString(end - start, MASK_CHARACTER);
    QString out;
    for (int i = start; i < end; ++i)
        out += m_characters[std::size_t(i)];
    return out;
}

void LineEdit::place_cursor(int index)
{
    set_shown_cursor(shown_position(index));
}

void LineEdit::set_shown_cursor(int position)
{
    // A fresh cursor has no selection, so placing it also ends any selection. m_cursor is stored
    // before the owner is told, because the owner may ask for cursor_x() in reply.
    QTextCursor cursor(document());
    m_cursor = std::clamp(position, 0, int(toPlainText().size()));
    cursor.setPosition(m_cursor);
    setTextCursor(cursor);
    if (m_owner)
        m_owner->cursor_moved(this);
}

qreal LineEdit::cursor_x() const
{
    // set_text on a field without focus does not place the cursor, so m_cursor may lie beyond the
    // end of a shorter new text.
    const int position = std::clamp(m_cursor, 0, int(toPlainText().size()));
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0)
        return 0.0;
    // Line layouts count from the start of their block: in "ab", a line break and "cd", position 4
    // is in the block that starts at 3, which makes it 1.
    const int in_block = position - block.position();
    const QTextLine line = layout->lineForTextPosition(in_block);
    if (!line.isValid())
        return 0.0;
    return layout->position().x() + line.cursorToX(in_block);
}

void LineEdit::cursor_placed_by_mouse()
{
    // Only reads the position the base class has set, so a selection being dragged stays. The
    // mouse handlers call the base class first for that reason.
    m_cursor = textCursor().position();
    if (m_owner)
        m_owner->cursor_moved(this);
}

void LineEdit::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mousePressEvent(event);
    cursor_placed_by_mouse();
}

void LineEdit::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseMoveEvent(event);
    cursor_placed_by_mouse();
}

void LineEdit::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseReleaseEvent(event);
    cursor_placed_by_mouse();
}

void LineEdit::focusInEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusInEvent(event);
    // The placeholder gives way even when nothing was entered: m_text and m_mask are then empty,
    // and the field shows an empty text to type into.
    m_showing_placeholder = false;
    show(m_hide_text ? m_mask : m_text);
    Q_EMIT is_editing_signal();
    move_cursor_to_end();
}

void LineEdit::focusOutEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusOutEvent(event);
    if (toPlainText().isEmpty()) {
        m_showing_placeholder = true;
        show(m_placeholder);
    }
    // Emits m_text, not what is shown, so an empty field reports an empty text and not its
    // placeholder.
    Q_EMIT stopped_editing_signal(m_text);
}

} // namespace tv

namespace tv {

// Every change of the text goes through the character list: composed input is typed character by
// character, and the item's own menu and drops, which would edit only the shown text, are not offered.
void LineEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // One key per character lets the filters and the limit judge each alone: with 299 of 300
    // characters used, committing "ab" adds only "a".
    for (const QString& character : split_characters(event->commitString())) {
        // Printable ASCII key codes are the upper-case characters themselves.
        const QChar first = character[0];
        // "a" becomes 65, which is Qt::Key_A, and "@" and the space reach their own cases in
        // handle_key. Other characters get 0 and go to the default case. A committed line feed has
        // code 10, not Key_Return, so it confirms nothing.
        const int code = character.size() == 1 && first.unicode() < 0x80 ? int(first.toUpper().unicode()) : 0;
        QKeyEvent key(QEvent::KeyPress, code, Qt::NoModifier, character);
        handle_key(&key);
    }
    event->accept();
}

void LineEdit::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    event->accept();
}

void LineEdit::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // Backs up setAcceptDrops(false) from the constructor: even with drops switched on, the base
    // handler does not run.
    event->ignore();
}

void LineEdit::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    event->ignore();
}

} // namespace tv
