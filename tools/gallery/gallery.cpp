/*
 * Builds one window that shows the program's widgets, icons, table picture and animation frames
 * side by side in fixed looks. Three graphics views, each with its own scene, hold the board, a
 * message card and a busy overlay, while the bars, tool buttons and size grip are plain child
 * widgets. Sizes flow downwards: a window resize runs lay_out(), which sizes the views, each view
 * sets its scene rectangle to its own size, and boards and panels pass the change on through
 * geometry_changed_signal. Positions inside panels are fractions of the panel, so one set of
 * numbers serves every window size. The accessors at the end report what was put on show.
 */
#include "gallery/gallery.h"

#include "foundation/palette.h"
#include "widgets/animation_constants.h"
#include "widgets/custom_button.h"
#include "widgets/custom_button_widget.h"
#include "widgets/custom_size_grip.h"
#include "widgets/error_message_widget.h"
#include "widgets/h_tab_bar_widget.h"
#include "widgets/loading_indicator.h"
#include "widgets/svg_icons.h"
#include "widgets/tab_bar_item.h"
#include "widgets/text_edit.h"
#include "widgets/v_tab_bar_widget.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QSvgRenderer>

#include <cmath>
#include <functional>
#include <vector>

namespace tv::gallery {

namespace {

// The root of a gallery scene: it covers the scene rectangle.
class Board : public QCustomGraphicsWidget {
public:
    explicit Board(const QColor& fill) { m_fill_color = fill; }
    void update_geometry() override
    {
        if (scene())
            follow(scene()->sceneRect());
    }
    // Takes only the size from the rectangle and keeps the position. The signal is sent even when
    // the size is unchanged, so listeners lay themselves out again on every call.
    void follow(const QRectF& rect)
    {
        if (is_geometry_update_needed(rect.width(), rect.height()))
            setGeometry(pos().x(), pos().y(), rect.width(), rect.height());
        Q_EMIT geometry_changed_signal();
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->fillRect(QRectF(0, 0, width(), height()), m_fill_color);
    }

protected:
    // A board has no scene while it is being constructed, so it can hook up to the scene rectangle
    // only here, once it has been added. Passing this as context ends the connection when the
    // board is destroyed.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemSceneHasChanged) {
            if (auto* new_scene = value.value<QGraphicsScene*>())
                QObject::connect(new_scene, &QGraphicsScene::sceneRectChanged, this,
                    [this](const QRectF& rect) { follow(rect); });
        }
        return QCustomGraphicsWidget::itemChange(change, value);
    }
};

// Height of the panel's parent. The cast is unchecked, so the panel must sit directly in another
// QCustomGraphicsWidget.
qreal board_height(QCustomGraphicsWidget* panel)
{
    return static_cast<QCustomGraphicsWidget*>(panel->parent())->height();
}

// A white card with a caption, placed and sized by fractions of its parent; it places its children
// by fractions of itself.
class Panel : public QCustomGraphicsWidget {
public:
    Panel(const QString& caption, QRectF fractions, QCustomGraphicsWidget* parent)
        : QCustomGraphicsWidget(fractions.height(), parent)
        , m_fractions(fractions)
    {
        m_fill_color = COLOR_WHITE;
        m_caption = new QGraphicsTextItem(caption, this);
        m_text_label = m_caption;
    }
    // Only records the child and its fractions; the position is set at each layout. The pointer is
    // kept for the panel's whole life, so a placed child must not be deleted before the panel.
    void place(QGraphicsItem* child, qreal fx, qreal fy) { m_places.push_back({ child, fx, fy }); }
    // Steps run in the order they were added, at the end of every layout and not just the first,
    // so each must bear being repeated.
    void after_layout(std::function<void()> step) { m_after_layout.push_back(std::move(step)); }
    qreal content_top() const { return 0.16; }

    // The order matters: the panel takes its own size, announces it, then places its children, and
    // runs the extra steps last so that they see the new size and positions. With fractions (0.01,
    // 0.02, 0.35, 0.27) on a 1000 by 800 parent, the panel lands at (10, 16) and measures 350 by
    // 216.
    void update_geometry() override
    {
        auto* parent_widget = static_cast<QCustomGraphicsWidget*>(parent());
        const qreal pw = parent_widget->width();
        const qreal ph = parent_widget->height();
        setGeometry(
            pw * m_fractions.x(), ph * m_fractions.y(), pw * m_fractions.width(), ph * m_fractions.height());
        Q_EMIT geometry_changed_signal();
        // The font follows the parent's height, not the panel's, so panels of different heights on
        // one board get equal captions. Below a parent height of 500 the minimum of 12 takes over.
        apply_font(m_caption, std::max(ph * 0.024, 12.0), QFont::Bold, {}, COLOR_UI_GRAY_3);
        m_caption->setPos(width() * 0.025, height() * 0.03);
        for (const Place& p : m_places)
            p.child->setPos(width() * p.fx, height() * p.fy);
        for (const auto& step : m_after_layout)
            step();
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_fill_color);
        const qreal radius = std::min(width(), height()) / 30;
        painter->drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    }

private:
    struct Place {
        QGraphicsItem* child;
        qreal fx;
        qreal fy;
    };
    QRectF m_fractions;
    QGraphicsTextItem* m_caption;
    std::vector<Place> m_places;
    std::vector<std::function<void()>> m_after_layout;
};

// A small caption under an element, sized from the board.
class Caption : public QGraphicsTextItem {
public:
    Caption(const QString& text, QCustomGraphicsWidget* panel)
        : QGraphicsTextItem(text, panel)
        , m_panel(panel)
    {
        // The font is set anew each time the panel announces a size. It is taken from the board's
        // height, so captions match across panels: a board 1000 high gives 16.
        QObject::connect(panel, &QCustomGraphicsWidget::geometry_changed_signal, this, [this] {
            tv::apply_font(this, board_height(m_panel) * 0.016, QFont::Medium, {}, COLOR_UI_GRAY_2);
        });
    }

private:
    QCustomGraphicsWidget* m_panel;
};

// One icon on a tile with its file name below.
class IconTile : public QCustomGraphicsWidget {
public:
    IconTile(const QString& relative, qreal w_factor, qreal h_factor, QCustomGraphicsWidget* parent)
        : QCustomGraphicsWidget(h_factor, parent)
        , m_w_factor(w_factor)
    {
        m_icon = load_svg(gfx_path(relative), this);
        static const QStringList on_dark { "preflop", "postflop", "gto_trainer", "dev" };
        const QString base = QFileInfo(relative).completeBaseName();
        QString stem = base;
        // Removes the state suffix so that the variants of an icon share one background:
        // "preflop_h" and "preflop_s" both become "preflop". The label below the tile keeps the
        // full base name.
        for (const char* suffix : { "_h", "_s" })
            if (stem.endsWith(QLatin1String(suffix)))
                stem.chop(2);
        // Both the folder and the stem must match, so an icon with a listed name in another folder
        // still gets the default light tile.
        if (relative.startsWith("NavigationIcons/Used/") && on_dark.contains(stem))
            m_fill_color = COLOR_UI_GRAY_4;
        else if (relative == "Icons/arrow.svg")
            m_fill_color = COLOR_UI_BLUE_3;
        else
            m_fill_color = COLOR_UI_GRAY_0;
        m_name = new QGraphicsTextItem(base, this);
    }
    // Keeps the current position, because the panel that holds the tile sets it, and takes only
    // the size from the parent.
    void update_geometry() override
    {
        auto* parent_widget = static_cast<QCustomGraphicsWidget*>(parent());
        setGeometry(pos().x(), pos().y(), parent_widget->width() * m_w_factor,
            parent_widget->height() * m_relative_height_factor);
        Q_EMIT geometry_changed_signal();
        tv::apply_font(m_name, height() * 0.105, QFont::Medium, Qt::AlignHCenter, COLOR_UI_GRAY_2);
        // Centring needs a text width to work against. The label is 5 percent wider than the item
        // and shifted left by half of that, so it sticks out equally on both sides.
        m_name->setTextWidth(width() * 1.05);
        m_name->setPos(-width() * 0.025, height() * 0.74);
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        // The tile takes the middle 80 percent of the width and the top 72 percent of the height,
        // which leaves the strip from 74 percent down to the name.
        const QRectF tile(width() * 0.1, 0, width() * 0.8, height() * 0.72);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_fill_color);
        painter->drawRoundedRect(tile, tile.height() / 8, tile.height() / 8);
        if (!m_icon->isValid())
            return;
        const QSize natural = m_icon->defaultSize();
        // Fits the icon by height first and falls back to the width if it would be too wide,
        // keeping its proportions. On a 100 by 100 tile, an icon of 200 by 50 would come out 62
        // high and 248 wide, so it is cut to 85 wide and 21.25 high. The lower bound of 1 keeps a
        // zero default size from causing a division by zero.
        qreal ih = tile.height() * 0.62;
        qreal iw = ih * natural.width() / std::max(1, natural.height());
        if (iw > tile.width() * 0.85) {
            iw = tile.width() * 0.85;
            ih = iw * natural.height() / std::max(1, natural.width());
        }
        m_icon->render(painter, QRectF(tile.center().x() - iw / 2, tile.center().y() - ih / 2, iw, ih));
    }

private:
    qreal m_w_factor;
    QSvgRenderer* m_icon;
    QGraphicsTextItem* m_name;
};

// The table image at full height with a flop of three small cards on it.
class TableImage : public QCustomGraphicsWidget {
public:
    TableImage(qreal h_factor, qreal w_factor, QCustomGraphicsWidget* parent)
        : QCustomGraphicsWidget(h_factor, parent)
        , m_w_factor(w_factor)
    {
        m_table = load_svg(gfx_path("Table/tarnvale_table.svg"), this);
        for (const auto& [rank, suit] :
            { std::pair { "A", "spade" }, { "K", "heart" }, { "7", "diamond" }, { "2", "club" } }) {
            // Suits and ranks are filled in step, so one index means the same card in both lists
            // and in card_rect().
            m_suits.push_back(load_svg(gfx_path(QStringLiteral("CardIcons/new/%1.svg").arg(suit)), this));
            m_ranks.push_back(new QGraphicsTextItem(rank, this));
        }
    }
    void update_geometry() override
    {
        auto* parent_widget = static_cast<QCustomGraphicsWidget*>(parent());
        const qreal w = parent_widget->width() * m_w_factor;
        const QSize natural = m_table->defaultSize();
        // As high as the panel allows while the whole table stays inside it.
        const qreal h = std::min(parent_widget->height() * m_relative_height_factor,
            w * natural.height() / std::max(1, natural.width()));
        setGeometry(pos().x(), pos().y(), w, h);
        Q_EMIT geometry_changed_signal();
        for (std::size_t i = 0; i < m_ranks.size(); ++i) {
            const QRectF card = card_rect(int(i));
            // The font must be set before the bounding rectangle is read, since the rank is
            // centred by its measured width. Vertically it is fitted into the upper half of the
            // card, and the suit goes into the lower half.
            apply_font(m_ranks[i], card.height() / 2.8, QFont::Bold, {}, COLOR_UI_GRAY_3, 0.0);
            const QRectF text = m_ranks[i]->boundingRect();
            m_ranks[i]->setPos(card.x() + (card.width() - text.width()) / 2,
                card.y() + (card.height() / 2 - text.height()) / 1.8);
        }
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        const QSize natural = m_table->defaultSize();
        // The width is worked out back from the height, so the picture keeps its proportions and
        // is centred if the item is wider than it.
        const qreal w = height() * natural.width() / std::max(1, natural.height());
        m_table->render(painter, QRectF((width() - w) / 2, 0, w, height()));
        for (std::size_t i = 0; i < m_suits.size(); ++i) {
            const QRectF card = card_rect(int(i));
            // The width is cut to a whole number, so narrow cards would get 0 without the lower
            // bound of 1.
            painter->setPen(
                QPen(QColor(COLOR_UI_GRAY_1.red(), COLOR_UI_GRAY_1.green(), COLOR_UI_GRAY_1.blue(), 60),
                    std::max(1, int(card.width() / 10))));
            painter->setBrush(COLOR_WHITE);
            painter->drawRoundedRect(card, card.width() / 8, card.width() / 8);
            // The suit is two fifths of the card wide, with its height following from its own
            // proportions, and is centred in the lower half.
            const qreal iw = card.width() * 2 / 5;
            const QSize s = m_suits[i]->defaultSize();
            const qreal ih = iw * s.height() / std::max(1, s.width());
            m_suits[i]->render(painter,
                QRectF(card.x() + (card.width() - iw) / 2,
                    card.y() + card.height() / 2 + (card.height() / 2 - ih) / 2, iw, ih));
        }
    }

private:
    // Lays four cards out as one row centred on the item, all measured from its height. For an
    // item of 400 by 200 a card is 52 high and 36.4 wide with gaps of 5.46, so the row is 161.98
    // wide; card 0 starts at x 119.01, card 1 at 160.87, and all at y 74. The constants 4 and 3
    // must follow the number of cards in the constructor.
    QRectF card_rect(int index) const
    {
        const qreal ch = height() * 0.26;
        const qreal cw = ch * 0.7;
        const qreal gap = cw * 0.15;
        const qreal total = 4 * cw + 3 * gap;
        return QRectF((width() - total) / 2 + index * (cw + gap), (height() - ch) / 2, cw, ch);
    }
    qreal m_w_factor;
    QSvgRenderer* m_table;
    std::vector<QSvgRenderer*> m_suits;
    std::vector<QGraphicsTextItem*> m_ranks;
};

} // namespace

// Every frame of the busy animation in a grid.
class FrameStrip : public QCustomGraphicsWidget {
public:
    FrameStrip(qreal h_factor, qreal w_factor, QCustomGraphicsWidget* parent)
        : QCustomGraphicsWidget(h_factor, parent)
        , m_w_factor(w_factor)
    {
        const QString folder = gfx_path("LI_image_seq/");
        for (int i = 0; i < LoadingIndicator::FRAME_COUNT; ++i) {
            // The number is padded with zeros to five digits, so frame 30 is looked up as "00030".
            const QPixmap frame(
                folder + QStringLiteral("Tarva-loading-animation_%1.png").arg(i, 5, 10, QLatin1Char('0')));
            // A frame that fails to load is counted but still stored, so it leaves a gap in the
            // grid and the later frames keep their cells.
            m_missing += frame.isNull();
            m_frames.push_back(frame);
        }
    }
    int shown() const { return int(m_frames.size()) - m_missing; }
    int missing() const { return m_missing; }
    void update_geometry() override
    {
        auto* parent_widget = static_cast<QCustomGraphicsWidget*>(parent());
        setGeometry(pos().x(), pos().y(), parent_widget->width() * m_w_factor,
            parent_widget->height() * m_relative_height_factor);
        Q_EMIT geometry_changed_signal();
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const int count = int(m_frames.size());
        int columns = 1;
        qreal side = 0;
        // Tries every column count and keeps the one with the largest square cell. For 12 frames
        // in 400 by 300, 4 columns need 3 rows and give a side of 100, while 3 columns need 4 rows
        // and give only 75. On a tie the smaller column count stays, because only a larger side
        // replaces it.
        for (int c = 1; c <= count; ++c) {
            // Division rounded up, so a partly filled last row counts: 12 frames in 5 columns need
            // 3 rows.
            const int r = (count + c - 1) / c;
            const qreal s = std::min(width() / c, height() / r);
            if (s > side) {
                side = s;
                columns = c;
            }
        }
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            // Frames fill the grid row by row. With 4 columns, frame 5 goes to column 1 of row 1,
            // counted from 0.
            const QRectF cell(int(i) % columns * side, int(i) / columns * side, side, side);
            painter->drawPixmap(
                cell.adjusted(side * 0.08, side * 0.08, -side * 0.08, -side * 0.08).toRect(), m_frames[i]);
        }
    }

private:
    qreal m_w_factor;
    std::vector<QPixmap> m_frames;
    int m_missing = 0;
};

namespace {

// A view that keeps its scene rectangle equal to its own size and centres its root items.
class SceneView : public QGraphicsView {
public:
    explicit SceneView(QWidget* parent)
        : QGraphicsView(parent)
    {
        setScene(new QGraphicsScene(this));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // With the scene rectangle equal to the view's size and aligned to the top left, one scene
        // unit is one pixel of the view.
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setStyleSheet("background: transparent;");
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QGraphicsView::resizeEvent(event);
        // Changing the rectangle signals the scene's listeners at once, so a board already has its
        // new size when the loop below centres it. A board as large as the scene ends up at the
        // origin.
        scene()->setSceneRect(0, 0, width(), height());
        for (QGraphicsItem* item : scene()->items()) {
            // The scene lists nested items too; those are skipped because their parents place
            // them.
            auto* root = dynamic_cast<QCustomGraphicsWidget*>(item);
            if (!root || item->parentItem())
                continue;
            root->setPos((width() - root->width()) / 2, (height() - root->height()) / 2);
        }
    }
};

// Clicks the field's right icon once, as the user would.
void press_right_icon(TextEdit* field)
{
    // Does nothing for a field without a right icon or one that is not in a scene yet, since the
    // events are delivered through the scene.
    if (!field->right_icon_rect() || !field->scene())
        return;
    for (QEvent::Type type : { QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease }) {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        // The position is in the field's own coordinates, the same as those of the icon rectangle.
        event.setPos(field->right_icon_rect()->center());
        field->scene()->sendEvent(field, &event);
    }
}

QStringList digits()
{
    QStringList list;
    for (char c = '0'; c <= '9'; ++c)
        list << QString(QChar(c));
    return list;
}

} // namespace

// Paths are relative to the graphics folder and keep their extension, as in "Icons/arrow.svg";
// callers compare them by folder prefix. Sorting is needed because a directory walk gives no fixed
// order.
QStringList all_gfx_icons()
{
    const QString root = gfx_path("");
    QStringList icons;
    QDirIterator it(root, { "*.svg" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        icons << QDir(root).relativeFilePath(it.next());
    icons.sort();
    return icons;
}

// Builds the three scenes first, then the bars and tool buttons, and sets the size last: resizing
// leads to lay_out(), which uses all of these widgets without null checks.
GalleryWindow::GalleryWindow(QWidget* parent)
    : QWidget(parent)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setWindowTitle("Tarnvale widget gallery");
    setAutoFillBackground(true);
    QPalette window_palette = palette();
    window_palette.setColor(QPalette::Window, COLOR_UI_GRAY_4);
    setPalette(window_palette);

    // The board: buttons, fields, icons, table and frames.
    auto* board_view = new SceneView(this);
    m_board_view = board_view;
    auto* board = new Board(COLOR_UI_GRAY_4);
    board_view->scene()->addItem(board);

    auto* buttons = new Panel("Buttons", QRectF(0.01, 0.02, 0.35, 0.27), board);
    struct ButtonLook {
        const char* title;
        const char* caption;
        std::function<void(CustomButton*)> setup;
    };
    const std::vector<ButtonLook> looks {
        { "Log in", "filled", [](CustomButton*) {} },
        { "Forgot password?", "link",
            [](CustomButton* b) {
                b->set_fill_color(COLOR_WHITE);
                b->set_default_text_color(COLOR_UI_BLUE_3);
                b->set_underlined(true);
            } },
        { "Register", "outline",
            [](CustomButton* b) {
                b->set_fill_color(COLOR_WHITE);
                b->set_border_color(COLOR_UI_BLUE_3);
                b->set_border_enabled(true);
                b->set_border_size(1.5);
            } },
        { "Next", "disabled", [](CustomButton* b) { b->set_disabled(true); } },
        { "Confirm", "pulse at half time", [](CustomButton*) {} },
    };
    // Three buttons to a row, each with its caption 0.19 further down. Index 4 is column 1 of row
    // 1, so its button goes to (0.36, 0.63) and its caption to 0.82.
    for (std::size_t i = 0; i < looks.size(); ++i) {
        auto* button = new CustomButton(looks[i].title, 0.17, 0.29, buttons);
        looks[i].setup(button);
        const qreal fx = 0.035 + (i % 3) * 0.325;
        const qreal fy = 0.25 + (i / 3) * 0.38;
        buttons->place(button, fx, fy);
        auto* caption = new Caption(looks[i].caption, buttons);
        buttons->place(caption, fx, fy + 0.19);
        // The pulse goes to whichever look stands last in the list, so new looks belong before
        // "Confirm".
        if (i == looks.size() - 1) {
            // Frozen at the top of its pulse, rebuilt from the new size after each layout.
            auto pulse = std::make_shared<QParallelAnimationGroup*>(nullptr);
            // The shared pointer carries the current animation from one layout to the next, so the
            // old one can be deleted before a new one is made. It holds null the first time, and
            // deleting null does nothing. The button owns the animation, which therefore goes away
            // with it.
            buttons->after_layout([button, pulse] {
                delete *pulse;
                *pulse = button_click_animation(button);
                (*pulse)->setParent(button);
                (*pulse)->setCurrentTime((*pulse)->duration() / 2);
            });
        }
    }

    auto* fields = new Panel("Text inputs", QRectF(0.01, 0.31, 0.35, 0.45), board);
    // Two fields to a row. Index 5 is the right column of the third row: the field goes to (0.525,
    // 0.54) and its caption to 0.64, clear of the notes field at 0.76.
    auto add_field = [&](TextEdit* field, const char* caption, int index) {
        const qreal fx = 0.035 + (index % 2) * 0.49;
        const qreal fy = 0.14 + (index / 2) * 0.2;
        fields->place(field, fx, fy);
        fields->place(new Caption(caption, fields), fx, fy + 0.1);
    };
    add_field(
        new TextEdit("Username", 0.09, 0.44, { "login_username", "" }, fields), "placeholder, left icon", 0);
    auto* mail = new TextEdit("E-mail", 0.09, 0.44, { "login_mail", "" }, fields);
    mail->set_text("ann@example.org");
    add_field(mail, "entered text", 1);
    auto* masked = new TextEdit("Password", 0.09, 0.44, { "login_lock", "login_eye" }, fields);
    masked->hide_text(true);
    masked->set_text("secret42");
    add_field(masked, "masked", 2);
    auto* clear = new TextEdit("Password repetition", 0.09, 0.44, { "login_lock", "login_eye" }, fields);
    // Set up exactly like the masked field; the difference comes from the layout step below, which
    // presses its right icon.
    clear->hide_text(true);
    clear->set_text("secret42");
    add_field(clear, "shown by the eye", 3);
    auto* wrong = new TextEdit("E-mail", 0.09, 0.44, { "login_mail", "" }, fields);
    wrong->set_text("ann@");
    wrong->set_error("Please enter a valid e-mail address");
    add_field(wrong, "error state", 4);
    auto* number = new TextEdit("--", 0.09, 0.44, {}, fields);
    number->set_allowed_chars(digits());
    number->set_max_char_count(2);
    number->set_text("42");
    add_field(number, "digits only, two at most", 5);
    auto* notes = new MultilineTextEdit("Notes", 0.16, 0.93, fields);
    notes->set_font_sizes(0.2, 0.2);
    notes->editor()->set_text("A multi-line field takes every character,\nline breaks included.");
    fields->place(notes, 0.035, 0.76);
    // This step runs at every layout, so the press is skipped once the icon is selected. It also
    // waits until the icon has a width, as there is nothing to hit before that. The notes text
    // gets 94 percent of the field's width and starts 3 percent in, which leaves equal margins.
    fields->after_layout([clear, notes] {
        if (!clear->is_right_icon_selected() && clear->right_icon_rect()
            && clear->right_icon_rect()->width() > 0)
            press_right_icon(clear);
        notes->setTextWidth(notes->width() * 0.94);
        notes->editor()->setPos(notes->width() * 0.03, notes->height() * 0.08);
    });

    const QStringList icons = all_gfx_icons();
    QStringList tiles;
    for (const QString& icon : icons)
        if (!icon.startsWith("Table/"))
            tiles << icon;
    const int columns = 12;
    // Rounded up so that a partial row gets its space: 50 tiles in 12 columns need 5 rows, each
    // 0.166 of the panel high. Without tiles the row count is 0 and the tile height is infinite,
    // but the loop that uses it does not run.
    const int rows = int(std::ceil(double(tiles.size()) / columns));
    auto* icon_panel
        = new Panel(QStringLiteral("Icons (%1)").arg(tiles.size()), QRectF(0.37, 0.02, 0.62, 0.52), board);
    const qreal tile_w = 0.95 / columns;
    const qreal tile_h = (1 - 0.14 - 0.03) / rows;
    for (int i = 0; i < tiles.size(); ++i) {
        auto* tile = new IconTile(tiles[i], tile_w, tile_h, icon_panel);
        // Tile 14 is column 2 of row 1, so with 5 rows it is placed at about (0.183, 0.296).
        icon_panel->place(tile, 0.025 + (i % columns) * tile_w, 0.13 + (i / columns) * tile_h);
    }
    m_shown_icons = tiles;

    auto* table_panel = new Panel("Table and suits", QRectF(0.37, 0.56, 0.3, 0.42), board);
    table_panel->place(new TableImage(0.78, 0.95, table_panel), 0.025, 0.17);
    // Files under "Table/" were left out of the tiles, so the table picture is added by hand to
    // the list that shown_icons() returns.
    m_shown_icons << "Table/tarnvale_table.svg";

    // The title gives the number of frames expected, including those that fail to load;
    // frames_missing() tells how many did.
    auto* frame_panel
        = new Panel(QStringLiteral("Busy animation frames (%1)").arg(LoadingIndicator::FRAME_COUNT),
            QRectF(0.68, 0.56, 0.31, 0.42), board);
    m_frames = new FrameStrip(0.78, 0.95, frame_panel);
    frame_panel->place(m_frames, 0.025, 0.17);

    // The message card and the busy overlay, each in a scene of its own as the overlays use them.
    auto* card_view = new SceneView(this);
    m_card_view = card_view;
    auto* card = new ErrorMessageWidget(0.94, 100.0 / 121.0, nullptr);
    card_view->scene()->addItem(card);
    card->set_title("Connection lost");
    card->set_error_message("Connection couldn't be established. Check your network and press Reconnect.");
    card->add_first_action("Reconnect", {});
    card->add_second_action("Cancel", {});

    auto* busy_view = new SceneView(this);
    m_busy_view = busy_view;
    auto* busy_board = new Board(COLOR_UI_GRAY_4);
    busy_view->scene()->addItem(busy_board);
    auto* behind = new Panel("Busy overlay", QRectF(0.03, 0.03, 0.94, 0.94), busy_board);
    behind->place(new CustomButton("Behind the veil", 0.14, 0.5, behind), 0.25, 0.75);
    auto* indicator = new LoadingIndicator(0.2);
    // Added after the board because items of equal z value are drawn in the order they were added,
    // which puts the indicator over the panel.
    busy_view->scene()->addItem(indicator);
    // Each change of the scene's size calls the indicator's frame handler with 30, whatever frame
    // it had before.
    connect(busy_view->scene(), &QGraphicsScene::sceneRectChanged, indicator,
        [indicator] { indicator->on_frame_changed(30); });
    indicator->start();

    build_chrome();
    build_tool_buttons();
    resize(1500, 950);
}

void GalleryWindow::build_chrome()
{
    m_title_bar = new HTabBarWidget(this, 1.0 / 15.0);
    auto* name = new TabBarItem(3, 1, TabBarItemId::SETTINGS_TAB, TabBarItemOrientation::HORIZONTAL,
        { "logoname", "logoname", "logoname" }, 0.55, m_title_bar);
    // The logo is an ordinary bar item with one icon for all three states, so interaction is
    // switched off to keep it from acting as a tab.
    name->set_user_interaction_allowed(false);
    m_title_bar->add_left_bar_item(name);
    auto* power = new TabBarItem(0.33, 1, TabBarItemId::POWER_OFF_TAB, TabBarItemOrientation::HORIZONTAL,
        { "exit", "exit_highlight", "exit" }, 0.28, m_title_bar);
    auto* maximize = new TabBarItem(0.33, 1, TabBarItemId::MINIMIZE, TabBarItemOrientation::HORIZONTAL,
        { "maximize", "maximize_highlight", "maximize" }, 0.28, m_title_bar);
    auto* minimize = new TabBarItem(0.33, 1, TabBarItemId::MINIMIZE, TabBarItemOrientation::HORIZONTAL,
        { "minimize", "minimize_highlight", "minimize" }, 0.28, m_title_bar);
    auto* settings = new TabBarItem(1, 1, TabBarItemId::SETTINGS_TAB, TabBarItemOrientation::HORIZONTAL,
        { "settings_default", "settings_highlighted", "settings_selected" }, 0.6, m_title_bar);
    for (TabBarItem* item : { power, maximize, minimize }) {
        // These three act as plain buttons: a click runs a window action and must not leave the
        // item selected as a tab would be.
        item->set_is_selectable(false);
        m_title_bar->add_right_bar_item(item);
    }
    m_title_bar->add_right_bar_item(settings);
    settings->set_selected(true);
    connect(power, &TabBarItem::clicked, this, &QWidget::close);
    connect(minimize, &TabBarItem::clicked, this, &QWidget::showMinimized);
    connect(maximize, &TabBarItem::clicked, this, &GalleryWindow::toggle_maximized);
    connect(m_title_bar, &HTabBarWidget::double_click_signal, this, &GalleryWindow::toggle_maximized);
    // Only collected here; showEvent() sends the enter events that give these items their hover
    // look.
    m_hovered << maximize;

    m_side_bar = new VTabBarWidget(this, 1.0 / 24.0);
    struct Page {
        TabBarItemId id;
        TabBarItemIcons icons;
        qreal scale;
        const char* label;
    };
    const Page pages[] = {
        { TabBarItemId::PREFLOP_TAB, { "preflop", "preflop_h", "preflop_s" }, 1.0, "Preflop" },
        { TabBarItemId::POSTFLOP_TAB, { "postflop", "postflop_h", "postflop_s" }, 0.8, "Postflop" },
        { TabBarItemId::GTO_TRAINER, { "gto_trainer", "gto_trainer_h", "gto_trainer_s" }, 0.6, "Trainer" },
        { TabBarItemId::DEVELOPMENT_TAB, { "dev", "dev_h", "dev_s" }, 0.65, "Dev" },
    };
    std::vector<TabBarItem*> tabs;
    for (const Page& page : pages) {
        auto* tab = new TabBarItem(
            1, 1, page.id, TabBarItemOrientation::VERTICAL, page.icons, page.scale, m_side_bar);
        tab->set_custom_margin(0);
        auto* label = new TabBarItem(
            1, 0.32, TabBarItemId::LABEL, TabBarItemOrientation::VERTICAL, {}, 1, m_side_bar);
        label->set_description(page.label);
        label->set_user_interaction_allowed(false);
        m_side_bar->add_top_bar_item(tab);
        m_side_bar->add_top_bar_item(label);
        tabs.push_back(tab);
    }
    // Connects every tab to every tab, itself included, so one click tells all four which
    // identifier was chosen. The identifier is captured by value, and the receiving tab is the
    // context, so a connection ends with it.
    for (TabBarItem* tab : tabs) {
        for (TabBarItem* other : tabs)
            connect(tab, &TabBarItem::clicked, other,
                [other, id = tab->identifier()] { other->update_status(id); });
    }
    tabs[0]->update_status(TabBarItemId::PREFLOP_TAB);
    m_hovered << tabs[1];

    m_grip = new CustomSizeGrip(1.0 / 30.0, this);
    // The window follows the dragged corner but does not go below 900 by 600: a corner at (850,
    // 700) gives 900 by 700.
    connect(m_grip, &CustomSizeGrip::user_resized, this,
        [this](QPoint corner) { resize(std::max(900, corner.x()), std::max(600, corner.y())); });
}

void GalleryWindow::build_tool_buttons()
{
    m_tool_strip = new QWidget(this);
    m_tool_strip->setAutoFillBackground(true);
    QPalette strip_palette = m_tool_strip->palette();
    strip_palette.setColor(QPalette::Window, COLOR_WHITE);
    m_tool_strip->setPalette(strip_palette);
    struct Tool {
        const char* icon;
        const char* selected;
        const char* tip;
        qreal width;
        qreal aspect;
    };
    const Tool tools[] = {
        { "GTOTrainerTable/expand", "", "Focus Mode", 1, 1 },
        { "GTOTrainerTable/blocks", "", "Range / Strategy View", 1, 1 },
        { "GTOTrainerTable/replay", "", "Replay Hand", 1, 1 },
        { "GTOTrainerTable/forward-button", "", "Next Hand", 1, 1 },
        { "GTOTrainerTable/lightbulb", "GTOTrainerTable/lightbulb_selected", "Help", 1, 1 },
        { "GTOTrainerTable/poker-cards", "", "Hands Played", 1, 1 },
        { "GTOTrainerTable/fire", "", "Hot Streak: # of correct/best actions in a row", 1, 1 },
        { "GTOTrainerTable/random", "", "Randomizer", 30.0 / 21.0, 0.7 },
        { "GTOTrainerTable/next", "", "", 30.0 / 14.0, 0.7 },
    };
    // Buttons are created in table order, and lay_out() places them from left to right in that
    // same order. Widths are passed on as twelfths.
    for (const Tool& tool : tools) {
        auto* button = new CustomButtonWidget(tool.width / 12.0, tool.icon, m_tool_strip, tool.selected);
        button->set_aspect_ratio(tool.aspect);
        button->set_tooltip(tool.tip);
        m_tool_buttons << button;
    }
    // Index 4 is the light bulb, the one tool with a second icon for the selected state. Moving
    // rows in the table means changing this index too.
    m_tool_buttons[4]->set_selected(true);
}

// Asks the window for its state instead of keeping a flag, so a change made through the window
// system is taken into account.
void GalleryWindow::toggle_maximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

// Places everything from the window's current size and can be run any number of times. Both bars
// are redrawn before their sizes are read, because all that follows is measured from them. With a
// title bar 60 high and a side bar 50 wide in a window of 1500 by 950, the board gets 1450 by 890,
// the tool strip starts at (64, 745) and is 507 by 53, and the overlays start at y 802 and are 131
// high.
void GalleryWindow::lay_out()
{
    m_title_bar->move(0, 0);
    m_title_bar->redraw();
    const int top = m_title_bar->height();
    m_side_bar->move(0, top);
    m_side_bar->redraw();
    const int left = m_side_bar->width();
    const int w = width() - left;
    const int h = height() - top;
    m_board_view->setGeometry(left, top, w, h);

    // The left column below the fields holds the icon buttons, the card and the busy overlay.
    const int column_x = left + int(w * 0.01);
    // The column repeats the 0.01 offset and 0.35 width of the button and field panels, and the
    // strip at 0.77 starts just below the fields, which end at 0.76. A change to those panel
    // fractions has to be made here as well.
    const int column_w = int(w * 0.35);
    const int strip_y = top + int(h * 0.77);
    const int strip_h = int(h * 0.06);
    m_tool_strip->setGeometry(column_x, strip_y, column_w, strip_h);
    int x = 0;
    for (CustomButtonWidget* button : m_tool_buttons) {
        // The button must take its size first, since its height centres it in the strip and its
        // width decides where the next one starts.
        button->update_geometry();
        button->move(x, (strip_h - button->height()) / 2);
        x += button->width() + int(column_w * 0.012);
    }
    const int overlays_y = strip_y + strip_h + int(h * 0.005);
    const int overlays_h = top + h - overlays_y - int(h * 0.02);
    // The card and the busy overlay share the column, with 8 pixels between them. A column 507
    // wide gives each 249 pixels, and the second starts 257 in.
    m_card_view->setGeometry(column_x, overlays_y, column_w / 2 - 4, overlays_h);
    m_busy_view->setGeometry(column_x + column_w / 2 + 4, overlays_y, column_w / 2 - 4, overlays_h);

    m_grip->update_geometry();
    m_grip->move(width() - m_grip->width(), height() - m_grip->height());
    // The board view reaches into the same corner, so the grip is raised to stay visible and
    // within reach of the pointer.
    m_grip->raise();
    m_first_layout_done = true;
}

void GalleryWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    lay_out();
}

void GalleryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    lay_out();
    // The hover look of one item of each bar, as if the pointer rested on it.
    for (QWidget* item : m_hovered) {
        QEvent enter(QEvent::Enter);
        // The event is delivered before the call returns and is not taken over by the receiver, so
        // it can live on the stack.
        QCoreApplication::sendEvent(item, &enter);
    }
}

QList<QGraphicsView*> GalleryWindow::views() const
{
    return { m_board_view, m_card_view, m_busy_view };
}

// Searches all three scenes, nested items included, so captions inside panels and tiles are found
// as well. The items still belong to their scenes, and the pointers must not outlive the window.
QList<QGraphicsTextItem*> GalleryWindow::text_items() const
{
    QList<QGraphicsTextItem*> texts;
    for (QGraphicsView* view : views())
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
                texts << text;
    return texts;
}

// Holds the tiles in sorted order followed by the table picture, in the same relative form as
// all_gfx_icons(), so the two lists can be compared.
QStringList GalleryWindow::shown_icons() const
{
    return m_shown_icons;
}

int GalleryWindow::frames_shown() const
{
    return m_frames->shown();
}

int GalleryWindow::frames_missing() const
{
    return m_frames->missing();
}

} // namespace tv::gallery
