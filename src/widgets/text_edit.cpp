/*
 * Draws a rounded input box around a LineEdit and turns the editor's signals into validity,
 * confirmation and error signals for the owner. Changes of focus, size or error state run through
 * layout_icons, which computes the icon rectangles and then calls place_text, because the room for
 * the text depends on them. The standard variant keeps the editor inside a clipping child item and
 * scrolls wide text there; the multiline one clips at the box itself and has no icons. The error
 * state borrows the right icon's place, so set_error and set_no_error swap the renderers.
 */
#include "widgets/text_edit.h"

#include "foundation/palette.h"
#include "widgets/svg_icons.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace tv {

namespace {

QString login_icon(const QString& name)
{
    return gfx_path(QStringLiteral("LoginIcons/") + name + QStringLiteral(".svg"));
}

} // namespace

TextEdit::TextEdit(const QString& placeholder, qreal relative_height_factor, qreal width_factor,
    const TextEditIcons& icons, QGraphicsItem* parent)
    : TextEdit(TextEditVariant::STANDARD, placeholder, relative_height_factor, width_factor, icons, parent)
{
}

// Icons passed with the multiline variant are dropped here, so the later code finds no icon names
// for it.
TextEdit::TextEdit(TextEditVariant variant, const QString& placeholder, qreal relative_height_factor,
    qreal width_factor, const TextEditIcons& icons, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_variant(variant)
    , m_placeholder(placeholder)
    , m_width_factor(width_factor)
    , m_icons(variant == TextEditVariant::STANDARD ? icons : TextEditIcons())
{
    m_fill_color = COLOR_UI_GRAY_0;
    setAcceptedMouseButtons(Qt::LeftButton);
    if (m_variant == TextEditVariant::MULTILINE) {
        setObjectName(QStringLiteral("MultilineTextEdit"));
        // The text never shows outside the box.
        setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        m_editor = new LineEdit(placeholder, this, this);
        m_editor->set_allow_all_characters(true);
    } else {
        setObjectName(QStringLiteral("TextEdit"));
        if (!m_icons.left.isEmpty())
            m_left_icon = load_svg(login_icon(m_icons.left), this);
        load_right_icon();
        // Has to exist before the editor, which becomes its child and is clipped by it.
        m_text_clip = new QGraphicsRectItem(this);
        m_text_clip->setPen(Qt::NoPen);
        m_text_clip->setBrush(Qt::NoBrush);
        // Presses beside the text fall through to the field, whose mousePressEvent gives the
        // editor the focus.
        m_text_clip->setAcceptedMouseButtons(Qt::NoButton);
        m_text_clip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        m_editor = new LineEdit(placeholder, this, m_text_clip);
    }
    connect(m_editor, &LineEdit::is_editing_signal, this, [this] {
        // Set before the calls below, since the text area, the left icon and the multiline font
        // size all depend on it.
        m_editing = true;
        layout_icons();
        update_font(m_editor);
        update();
    });
    connect(m_editor, &LineEdit::stopped_editing_signal, this, [this](const QString& text) {
        m_editing = false;
        layout_icons();
        update_font(m_editor);
        update();
        // The multiline field only leaves its editing look.
        if (m_variant == TextEditVariant::STANDARD)
            Q_EMIT stopped_editing_signal(text);
    });
    connect(m_editor, &LineEdit::user_input_changed_signal, this, [this](const QString& text) {
        // Stored before the validity check, so get_text can also return a text that is_valid
        // rejects.
        m_text = text;
        if (is_valid(text))
            Q_EMIT valid_user_input_changed_signal(text);
        else
            Q_EMIT invalid_user_input_changed_signal(text);
        update();
    });
    connect(m_editor, &LineEdit::confirmed_input_signal, this, [this](const QString& text) {
        // Confirming an empty field or the bare placeholder is reported as invalid input, not as a
        // confirmation.
        if (is_valid(text))
            Q_EMIT confirmed_input_signal(text);
        else
            Q_EMIT invalid_user_input_changed_signal(text);
    });
    connect(m_editor, &LineEdit::changed_focus_input_signal, this, &TextEdit::changed_focus_input_signal);
    update_geometry();
}

// A hidden scene remembers which editor had focus and hands that focus back while the scene takes
// its items apart; by then this field could no longer answer the editor. The editor goes first.
TextEdit::~TextEdit()
{
    delete m_editor;
    // place_text and update_font return early on a null editor, so calls that arrive during the
    // rest of the teardown do no harm.
    m_editor = nullptr;
}

void TextEdit::load_right_icon()
{
    // deleteLater keeps the old renderers alive until control is back in the event loop; the
    // pointers are cleared below, so nothing draws them meanwhile.
    if (m_right_icon)
        m_right_icon->deleteLater();
    if (m_selected_right_icon)
        m_selected_right_icon->deleteLater();
    m_right_icon = nullptr;
    m_selected_right_icon = nullptr;
    if (m_icons.right.isEmpty())
        return;
    m_right_icon = load_svg(login_icon(m_icons.right), this);
    // If the "_selected" file cannot be loaded, this renderer is invalid and shown_right_icon
    // keeps using the normal one.
    m_selected_right_icon = load_svg(login_icon(m_icons.right + QStringLiteral("_selected")), this);
}

bool TextEdit::is_valid(const QString& text) const
{
    // Text equal to the placeholder counts as no input, even when the user typed it.
    return !text.isEmpty() && text != m_placeholder;
}

void TextEdit::set_text(const QString& value)
{
    m_editor->set_text(value);
}

void TextEdit::clear()
{
    // A new field has no focus either.
    m_editor->clearFocus();
    m_text.reset();
    m_right_icon_selected = false;
    // The eye may have lifted the mask, so it is set again from what the owner asked for.
    m_editor->set_should_hide_text(m_masked);
    m_editor->set_text(QString());
    m_scroll = 0;
    // Also reloads the right icon and lays the field out again with the values reset above.
    set_no_error();
}

void TextEdit::hide_text(bool flag)
{
    // Remembered apart from the editor's state, because the eye changes only the latter.
    m_masked = flag;
    m_editor->set_should_hide_text(flag);
}

void TextEdit::set_confirm_on_return(bool flag)
{
    m_editor->set_confirm_on_return(flag);
}

void TextEdit::set_allow_space_bar(bool flag)
{
    m_editor->set_allow_spacebar(flag);
}

void TextEdit::set_unallowed_chars(const QStringList& characters)
{
    m_editor->set_unallowed_character(characters);
}

void TextEdit::set_allowed_chars(const QStringList& characters)
{
    m_editor->set_allowed_characters(characters);
}

void TextEdit::set_max_char_count(int count)
{
    m_editor->set_max_char_count(count);
}

void TextEdit::set_text_height_factor(qreal factor)
{
    // Takes effect at the next update_font, for example on a focus change or a new layout. The
    // multiline variant uses set_font_sizes instead.
    m_text_height_factor = factor;
}

void TextEdit::set_use_rounded_corner_width_ref(bool flag)
{
    m_corner_radius_from_width = flag;
}

void TextEdit::set_font_sizes(qreal editing_factor, qreal idle_factor)
{
    m_editing_font_factor = editing_factor;
    m_idle_font_factor = idle_factor;
}

void TextEdit::setTextWidth(qreal width)
{
    m_editor->setTextWidth(width);
    // Changing the wrapping width can change the text's bounds; update_font ends in place_text,
    // which centres it again.
    update_font(m_editor);
}

void TextEdit::focus()
{
    m_editor->setFocus(Qt::OtherFocusReason);
}

std::optional<QString> TextEdit::get_text() const
{
    return m_text;
}

void TextEdit::set_error(const QString& message)
{
    m_error = true;
    m_error_message = message;
    if (m_right_icon)
        m_right_icon->deleteLater();
    if (m_selected_right_icon)
        m_selected_right_icon->deleteLater();
    // A field without a right icon gets one here too, so there is something to click for the
    // message.
    m_right_icon = load_svg(login_icon(QStringLiteral("error")), this);
    // With no selected form, shown_right_icon returns the error icon even while the eye is
    // switched on.
    m_selected_right_icon = nullptr;
    layout_icons();
    update();
    update_font(m_editor);
}

void TextEdit::set_no_error()
{
    m_error = false;
    m_error_message.clear();
    // Brings back the field's own icon, or none if it has no name. The eye's on or off state
    // survives the error.
    load_right_icon();
    layout_icons();
    update();
    update_font(m_editor);
}

QSvgRenderer* TextEdit::shown_right_icon() const
{
    if (m_right_icon_selected && m_selected_right_icon && m_selected_right_icon->isValid())
        return m_selected_right_icon;
    return m_right_icon;
}

// Keeps the icon's proportions: a 40 by 20 icon drawn 18 high is 36 wide. A null icon or one
// without a natural height is taken as square.
qreal TextEdit::icon_width(QSvgRenderer* icon, qreal icon_height) const
{
    const QSize natural = icon ? icon->defaultSize() : QSize();
    return natural.height() > 0 ? icon_height * natural.width() / natural.height() : icon_height;
}

std::optional<QSizeF> TextEdit::size_from_parent() const
{
    // Without a parent the field keeps the size it was given.
    if (!parent())
        return size();
    const QSizeF outer = parent_size();
    return QSizeF(outer.width() * m_width_factor, outer.height() * m_relative_height_factor);
}

void TextEdit::place_children()
{
    layout_icons();
    update_font(m_editor);
}

void TextEdit::layout_icons()
{
    const qreal w = width();
    const qreal h = height();
    const qreal ih = 0.45 * h;
    // Cleared first, so that an icon that is gone leaves its room to the text.
    m_left_icon_rect.reset();
    m_right_icon_rect.reset();
    if (m_left_icon)
        m_left_icon_rect = QRectF(w * m_icon_margin, (h - ih) / 2, icon_width(m_left_icon, ih), ih);
    if (m_right_icon) {
        // In a field of 400 by 40 the icon is 18 high and the margin 10, so a square icon spans x
        // 372 to 390 and starts at y 11.
        const qreal iw = icon_width(m_right_icon, ih);
        m_right_icon_rect = QRectF(w * (1 - m_icon_margin) - iw, (h - ih) / 2, iw, ih);
    }
    place_text();
}

void TextEdit::update_font(LineEdit* editor)
{
    if (!editor)
        return;
    // The multiline font size changes with editing and its colour ignores the error state.
    if (m_variant == TextEditVariant::MULTILINE) {
        const qreal factor = m_editing ? m_editing_font_factor : m_idle_font_factor;
        apply_font(editor, height() * factor, QFont::DemiBold, {}, COLOR_UI_BLUE_3);
        place_text();
        return;
    }
    apply_font(editor, readable_pixel_size(height() * m_text_height_factor), QFont::DemiBold, {},
        m_error ? COLOR_UI_RED_ERROR : COLOR_UI_BLUE_3);
    place_text();
}

void TextEdit::cursor_moved(LineEdit* editor)
{
    if (editor == m_editor)
        place_text();
}

QRectF TextEdit::text_area() const
{
    const qreal w = width();
    const qreal h = height();
    qreal left = w * m_icon_margin;
    // Room for the left icon is kept only while the icon is drawn. With a field 400 wide and an
    // icon 18 wide, the text starts at 38 beside the icon and at 10 otherwise.
    if (m_left_icon_rect && m_editor && !m_editing && m_editor->is_showing_placeholder())
        left = m_left_icon_rect->right() + w * m_icon_margin;
    const qreal right
        = m_right_icon_rect ? m_right_icon_rect->left() - w * m_icon_margin : w * (1 - m_icon_margin);
    // In a very narrow field the right edge can fall left of the left one; the width then becomes
    // zero instead of negative.
    return QRectF(left, 0, std::max(0.0, right - left), h);
}

void TextEdit::place_text()
{
    // The editor reports its first text while it is being built.
    if (!m_editor)
        return;
    const QRectF text = m_editor->boundingRect();
    if (m_variant == TextEditVariant::MULTILINE) {
        m_editor->setPos((width() - text.width()) / 2, 0);
        return;
    }
    const qreal w = width();
    const qreal h = height();
    // Text is centred in a field without a left icon and starts at the left in a field with one.
    // The offset beside the icon has to match the left edge from text_area.
    qreal x = (w - text.width()) / 2;
    if (m_left_icon_rect) {
        const bool placeholder_shown = !m_editing && m_editor->is_showing_placeholder();
        x = placeholder_shown ? w * 2 * m_icon_margin + m_left_icon_rect->width() : w * m_icon_margin;
    }
    const QRectF area = text_area();
    m_text_clip->setRect(area);
    // Room for the cursor after the last character.
    constexpr qreal CURSOR_WIDTH = 1.0;
    const qreal room = area.width();
    // First case: the text fits where it is wanted. In an area from 10 to 362, a text 300 wide
    // centred in a field of 400 spans 50 to 350 and stays there.
    if (x >= area.left() && x + text.width() <= area.right()) {
        m_scroll = 0;
    } else if (text.width() + CURSOR_WIDTH <= room) {
        m_scroll = 0;
        // It fits, but not at the wanted place: a text 350 wide would span 25 to 375, so it moves
        // left to 12 and ends at 362.
        x = std::clamp(x, area.left(), area.right() - text.width());
    } else {
        // Too wide: the text starts at the area's left edge and moves only as far as the cursor needs.
        if (!m_editing) {
            m_scroll = 0;
        } else {
            const qreal cursor = m_editor->cursor_x();
            // With 352 of room and the cursor at 500, the scroll becomes 149 and the cursor lands
            // one pixel before the right edge. Going back to 400 changes nothing; going back to
            // 100 sets the scroll to 100, with the cursor at the left edge.
            if (cursor - m_scroll > room - CURSOR_WIDTH)
                m_scroll = cursor - room + CURSOR_WIDTH;
            if (cursor - m_scroll < 0)
                m_scroll = cursor;
        }
        // After characters are deleted, the old scroll could leave a gap on the right; this pulls
        // the text back. The upper limit is above zero, because this branch is reached only when
        // text and cursor exceed the room.
        m_scroll = std::clamp(m_scroll, 0.0, text.width() + CURSOR_WIDTH - room);
        x = area.left() - m_scroll;
    }
    m_editor->setPos(x, (h - text.height()) / 2);
}

void TextEdit::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(m_error ? QPen(COLOR_UI_RED_ERROR, 1) : QPen(Qt::NoPen));
    painter->setBrush(m_fill_color);
    const qreal radius = m_corner_radius_from_width ? w / 60 : h / 6;
    painter->drawRoundedRect(QRectF(0, 0, w, h), radius, radius);
    // The same condition as in text_area and place_text; if they differ, the icon and the text
    // overlap or leave a gap.
    if (m_left_icon && m_left_icon_rect && !m_editing && m_editor->is_showing_placeholder())
        m_left_icon->render(painter, *m_left_icon_rect);
    if (QSvgRenderer* right = shown_right_icon(); right && m_right_icon_rect)
        right->render(painter, *m_right_icon_rect);
}

void TextEdit::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The scene sends the release to the item that accepted the press, so the icon handling below
    // depends on this.
    event->accept();
    focus();
}

void TextEdit::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_right_icon_rect && m_right_icon_rect->contains(event->pos())) {
        if (m_error) {
            // Copied first, because set_no_error clears the stored message.
            const QString message = m_error_message;
            set_no_error();
            m_editor->move_cursor_to_end();
            update();
            // The first click on the error icon removes the error and hands out its message; the
            // eye is not toggled by it.
            Q_EMIT error_present_signal(message);
            return;
        }
        // Each click on the icon switches between clear and masked text, and only the switch to
        // clear text emits the signal.
        m_right_icon_selected = !m_right_icon_selected;
        if (m_right_icon_selected) {
            m_editor->set_should_hide_text(false);
            update();
            Q_EMIT right_icon_clicked_signal();
            return;
        }
        m_editor->set_should_hide_text(true);
    }
    update();
}

} // namespace tv
