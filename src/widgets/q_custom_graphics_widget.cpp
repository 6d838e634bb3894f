#include "widgets/q_custom_graphics_widget.h"

#include "foundation/logger.h"
#include "foundation/palette.h"
#include "widgets/kept_drop_shadow_effect.h"

#include <QFontMetricsF>
#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsTextItem>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace tv {

namespace {

QString hex_name(const QColor& color)
{
    return color.name(QColor::HexRgb);
}

// Escapes every character that rich text would read as markup, both quote marks included.
QString escape_for_rich_text(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        case '\'': escaped += QLatin1String("&#39;"); break;
        default: escaped += ch;
        }
    }
    return escaped;
}

// A document's blocks throw their shaped glyphs away after each layout and each paint, so every repaint
// of an unchanged label would run the shaper again. Kept, they go with the block: a new text makes new
// blocks, and a new font or width lays them out again from scratch.
void keep_shaped_glyphs(QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (QTextLayout* layout = block.layout(); layout && !layout->cacheEnabled())
            layout->setCacheEnabled(true);
}

// What a label's document was last styled with. Any later change of the document's text makes it
// stale, so styling a label again with the same inputs (every geometry pass does) costs no new
// rich-text parse and layout.
class StyleMemo : public QObject {
public:
    static constexpr const char* NAME = "tv-label-style";

    int pixel_size = 0;
    int font_weight = 0;
    Qt::Alignment alignment;
    QString color_text;
    std::optional<qreal> letter_spacing;
    bool underline = false;
    QString html_plain;
    bool current = false;

    explicit StyleMemo(QTextDocument* document)
        : QObject(document)
    {
        setObjectName(QLatin1String(NAME));
        // Announced before the new blocks are laid out: flagged now, they keep the glyphs of that layout.
        connect(document, &QTextDocument::contentsChange, this, [this, document] {
            current = false;
            keep_shaped_glyphs(document);
        });
    }

    static StyleMemo* of(QTextDocument* document)
    {
        // Only this file makes children of that name.
        return static_cast<StyleMemo*>(
            document->findChild<QObject*>(QLatin1String(NAME), Qt::FindDirectChildrenOnly));
    }

    bool holds(int size, int weight, Qt::Alignment align, const QString& color, std::optional<qreal> spacing,
        bool under, const QString& html) const
    {
        return current && pixel_size == size && font_weight == weight && alignment == align
            && letter_spacing == spacing && underline == under && color_text == color && html_plain == html;
    }
};

// A label nobody edits has no cursor to place and nothing to scroll to: its document takes the markup
// directly, without the text control's cursor bookkeeping around it. Editable items keep that road.
void set_label_html(QGraphicsTextItem* label, const QString& html)
{
    if (label->textInteractionFlags() == Qt::NoTextInteraction)
        label->document()->setHtml(html);
    else
        label->setHtml(html);
}

// Whether the text is one line of characters that its markup gives back as they are, so that the
// document holds one block of one fragment.
bool is_single_run(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code < 0x20 || code == 0x7f || code == QChar::LineSeparator || code == QChar::ParagraphSeparator
            || code == QChar::ObjectReplacementCharacter || code == 0xfdd0 || code == 0xfdd1)
            return false;
    }
    return true;
}

// The one run of text of a label nobody edits whose document holds text as one block of one fragment,
// with the undo history off for in-place edits; nullopt for any other label.
std::optional<QTextFragment> single_run_of(QGraphicsTextItem* label, const QString& text)
{
    QTextDocument* document = label->document();
    if (label->textInteractionFlags() != Qt::NoTextInteraction || !is_single_run(text)
        || document->blockCount() != 1)
        return std::nullopt;
    const QTextBlock block = document->firstBlock();
    if (block.length() != text.size() + 1 || block.begin() == block.end() || !(++block.begin()).atEnd())
        return std::nullopt;
    if (document->isUndoRedoEnabled())
        document->setUndoRedoEnabled(false);
    return block.begin().fragment();
}

// A styled label's text put in place of the old one in the format the old one had: the document a new
// markup in that style would build, without clearing the document and parsing markup.
bool replace_styled_text(QGraphicsTextItem* label, const QString& old_text, const QString& text)
{
    const std::optional<QTextFragment> run
        = is_single_run(text) ? single_run_of(label, old_text) : std::nullopt;
    if (!run)
        return false;
    QTextCursor cursor(label->document());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(text, run->charFormat());
    return true;
}

// A styled label's one run of text in another colour, in place.
bool recolor_styled_text(QGraphicsTextItem* label, const QString& color_text)
{
    const QColor color(color_text);
    const std::optional<QTextFragment> run
        = color.isValid() ? single_run_of(label, label->toPlainText()) : std::nullopt;
    if (!run)
        return false;
    QTextCharFormat format = run->charFormat();
    format.setForeground(color);
    QTextCursor cursor(label->document());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
    return true;
}

// A plain text in one colour as the markup a label is styled with.
QString plain_markup(const QString& color_text, const QString& text)
{
    // pre-wrap: runs of blanks and line breaks are shown as they are, not collapsed as markup.
    return QStringLiteral("<font color='") + color_text
        + QStringLiteral("'><span style='white-space:pre-wrap'>") + escape_for_rich_text(text)
        + QStringLiteral("</span></font>");
}

void style_label(QGraphicsTextItem* label, int pixel_size, int font_weight, Qt::Alignment alignment,
    const QString& color_text, std::optional<qreal> letter_spacing, bool underline, const QString& html_plain)
{
    if (!label)
        return;
    QFont font(QStringLiteral("Montserrat"));
    // Before the first layout sizes are zero; Qt refuses pixel sizes below one.
    font.setPixelSize(std::max(1, pixel_size));
    font.setWeight(font_weight);
    font.setUnderline(underline);
    font.setStyleStrategy(QFont::PreferAntialias);
    if (letter_spacing && *letter_spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *letter_spacing);

    QTextDocument* document = label->document();
    StyleMemo* memo = StyleMemo::of(document);
    const bool laid_out_alike = label->font() == font && document->documentMargin() == 0
        && (alignment == Qt::Alignment() || document->defaultTextOption().alignment() == alignment);
    if (memo && laid_out_alike
        && memo->holds(pixel_size, font_weight, alignment, color_text, letter_spacing, underline, html_plain))
        return;
    // Only the colour differs: the text takes it in place, as a new markup in that colour would give it.
    if (memo && laid_out_alike && html_plain.isEmpty()
        && memo->holds(
            pixel_size, font_weight, alignment, memo->color_text, letter_spacing, underline, html_plain)
        && recolor_styled_text(label, color_text)) {
        memo->color_text = color_text;
        memo->current = true;
        return;
    }

    // Each of these lays the document out again, even when nothing changes: only what differs is set.
    document->setDocumentMargin(0);
    if (alignment != Qt::Alignment() && document->defaultTextOption().alignment() != alignment) {
        QTextOption option = document->defaultTextOption();
        option.setAlignment(alignment);
        document->setDefaultTextOption(option);
    }
    if (!html_plain.isEmpty())
        set_label_html(label, html_plain);
    else
        set_label_html(label, plain_markup(color_text, label->toPlainText()));
    if (label->font() != font)
        label->setFont(font);
    keep_shaped_glyphs(document);
    if (!memo)
        memo = new StyleMemo(document);
    memo->pixel_size = pixel_size;
    memo->font_weight = font_weight;
    memo->alignment = alignment;
    memo->color_text = color_text;
    memo->letter_spacing = letter_spacing;
    memo->underline = underline;
    memo->html_plain = html_plain;
    memo->current = true;
}

} // namespace

int round_half_up(qreal value)
{
    return int(std::floor(value + 0.5));
}

QString TextColor::resolve(const QColor& fallback) const
{
    if (const auto* name = std::get_if<QString>(&m_value))
        return *name;
    if (const auto* color = std::get_if<QColor>(&m_value))
        return hex_name(*color);
    return hex_name(fallback);
}

void apply_font(QGraphicsTextItem* label, qreal font_size, int font_weight, Qt::Alignment alignment,
    const TextColor& color, std::optional<qreal> letter_spacing, bool underline, const QString& html_plain)
{
    style_label(label, int(font_size), font_weight, alignment, color.resolve(COLOR_BLACK), letter_spacing,
        underline, html_plain);
}

void set_label_text(QGraphicsTextItem* label, const QString& text)
{
    if (!label)
        return;
    const QString old_text = label->toPlainText();
    if (old_text == text)
        return;
    // A label still as it was styled takes the new text in that style at once: one rich-text layout
    // instead of a plain one that the next styling throws away.
    StyleMemo* memo = StyleMemo::of(label->document());
    if (memo && memo->current && memo->html_plain.isEmpty()) {
        if (!replace_styled_text(label, old_text, text))
            set_label_html(label, plain_markup(memo->color_text, text));
        memo->current = true;
        return;
    }
    label->setPlainText(text);
}

void fit_font_to_width(
    QFont& font, const QString& text, qreal width, int least_pixel_size, int narrowest, qreal closest)
{
    if (width <= 0 || text.isEmpty())
        return;
    const qreal room = width - 0.5;
    const qreal wide = QFontMetricsF(font).horizontalAdvance(text);
    if (wide <= room)
        return;
    const qreal tightest = -font.pixelSize() * closest;
    font.setLetterSpacing(QFont::AbsoluteSpacing, std::max(tightest, (room - wide) / text.size()));
    for (const int stretch : { 90, 80 }) {
        if (stretch < narrowest || QFontMetricsF(font).horizontalAdvance(text) <= room)
            break;
        font.setStretch(stretch);
    }
    for (int size = font.pixelSize() - 1; size >= least_pixel_size; --size) {
        if (QFontMetricsF(font).horizontalAdvance(text) <= room)
            return;
        font.setPixelSize(size);
    }
}

void fit_label_to_width(QGraphicsTextItem* label, qreal width)
{
    if (!label)
        return;
    QFont font = label->font();
    fit_font_to_width(font, label->toPlainText(), width, int(MIN_TEXT_PIXEL_SIZE));
    if (font != label->font())
        label->setFont(font);
}

bool paints_whole_pixels(QPainter* painter)
{
    return painter && painter->deviceTransform().type() <= QTransform::TxTranslate && painter->paintEngine()
        && painter->paintEngine()->type() == QPaintEngine::Raster && painter->device()
        && painter->device()->devicePixelRatioF() == 1.0;
}

QPointF pixel_fraction(const QPointF& device_point)
{
    return { device_point.x() - std::floor(device_point.x()),
        device_point.y() - std::floor(device_point.y()) };
}

bool follow_geometry_of(QObject* sender, QObject* receiver)
{
    if (!sender || !receiver)
        return false;
    if (sender->metaObject()->indexOfSignal("geometry_changed_signal()") < 0)
        return false;
    return QObject::connect(
        sender, SIGNAL(geometry_changed_signal()), receiver, SLOT(update_geometry()), Qt::DirectConnection);
}

QCustomGraphicsWidget::QCustomGraphicsWidget(qreal relative_height_factor, QGraphicsItem* parent)
    : QGraphicsWidget(parent)
    , m_parent(parent)
    , m_relative_height_factor(relative_height_factor)
    , m_fill_color(COLOR_UI_TRANSPARENT)
    , m_border_color(COLOR_UI_TRANSPARENT)
    , m_text_color(COLOR_WHITE)
{
    if (parent)
        follow_geometry_of(parent->toGraphicsObject(), this);
}

void QCustomGraphicsWidget::blur(bool value)
{
    if (value) {
        m_blur_effect = new QGraphicsBlurEffect();
        m_blur_effect->setBlurRadius(60);
        setGraphicsEffect(m_blur_effect);
        m_drop_shadow_effect = nullptr;
        setEnabled(false);
        m_blurred = true;
    } else {
        // The effect stays installed; only input comes back.
        setEnabled(true);
        m_blurred = false;
    }
}

bool QCustomGraphicsWidget::is_blurred() const
{
    return m_blurred;
}

void QCustomGraphicsWidget::drop_shadow(bool value)
{
    if (!value)
        return;
    m_drop_shadow_effect = new KeptDropShadowEffect();
    m_drop_shadow_effect->setColor(COLOR_UI_DROP_SHADOW);
    m_drop_shadow_effect->setOffset(0, height() / 60.0);
    m_drop_shadow_effect->setBlurRadius(height() / 12.0);
    setGraphicsEffect(m_drop_shadow_effect);
    m_blur_effect = nullptr;
}

qreal QCustomGraphicsWidget::width() const
{
    return geometry().width();
}

qreal QCustomGraphicsWidget::height() const
{
    return geometry().height();
}

QGraphicsItem* QCustomGraphicsWidget::parent() const
{
    return m_parent;
}

bool QCustomGraphicsWidget::is_geometry_update_needed(
    qreal new_width, qreal new_height, std::optional<qreal> new_pos_x, std::optional<qreal> new_pos_y) const
{
    if (new_width != width() || new_height != height())
        return true;
    if (!new_pos_x)
        return false;
    if (*new_pos_x != pos().x())
        return true;
    if (new_pos_y)
        return *new_pos_y != pos().y();
    return false;
}

void QCustomGraphicsWidget::set_relative_height_factor(qreal value)
{
    m_relative_height_factor = value;
}

qreal QCustomGraphicsWidget::relative_height_factor() const
{
    return m_relative_height_factor;
}

void QCustomGraphicsWidget::set_fill_color(const QColor& color)
{
    m_fill_color = color;
    Q_EMIT color_changed_signal();
}

QColor QCustomGraphicsWidget::fill_color() const
{
    return m_fill_color;
}

void QCustomGraphicsWidget::set_border_color(const QColor& color)
{
    m_border_color = color;
    Q_EMIT color_changed_signal();
}

QColor QCustomGraphicsWidget::border_color() const
{
    return m_border_color;
}

void QCustomGraphicsWidget::set_text_color(const QColor& color)
{
    m_text_color = color;
    Q_EMIT color_changed_signal();
}

QColor QCustomGraphicsWidget::text_color() const
{
    return m_text_color;
}

void QCustomGraphicsWidget::set_aspect_ration(qreal value)
{
    m_aspect_ration = value;
}

qreal QCustomGraphicsWidget::aspect_ration() const
{
    return m_aspect_ration;
}

void QCustomGraphicsWidget::set_text_label(QGraphicsTextItem* item)
{
    m_text_label = item;
}

QGraphicsTextItem* QCustomGraphicsWidget::text_label() const
{
    return m_text_label;
}

void QCustomGraphicsWidget::apply_font(QGraphicsTextItem* label, qreal font_size, int font_weight,
    Qt::Alignment alignment, const TextColor& color, std::optional<qreal> letter_spacing, bool underline,
    const QString& html_plain)
{
    style_label(label, round_half_up(font_size), font_weight, alignment, color.resolve(m_text_color),
        letter_spacing, underline, html_plain);
}

QFont QCustomGraphicsWidget::font() const
{
    return QFont(QStringLiteral("Montserrat"));
}

void QCustomGraphicsWidget::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) { }

void QCustomGraphicsWidget::update_geometry()
{
    take_size(size_from_parent());
}

void QCustomGraphicsWidget::update_geometry(const QRectF& rect)
{
    m_given_rect = rect;
    take_size(size_in(rect));
}

std::optional<QSizeF> QCustomGraphicsWidget::size_from_parent() const
{
    eprint("You need to define a update_geometry method");
    return std::nullopt;
}

std::optional<QSizeF> QCustomGraphicsWidget::size_in(const QRectF&) const
{
    eprint("You need to define a update_geometry method");
    return std::nullopt;
}

std::optional<QPointF> QCustomGraphicsWidget::pos_from_parent() const
{
    return std::nullopt;
}

void QCustomGraphicsWidget::place_children() { }

void QCustomGraphicsWidget::take_size(const std::optional<QSizeF>& size)
{
    if (!size)
        return;
    const std::optional<QPointF> place = pos_from_parent();
    const bool changed = place
        ? is_geometry_update_needed(size->width(), size->height(), place->x(), place->y())
        : is_geometry_update_needed(size->width(), size->height());
    if (changed)
        setGeometry(QRectF(place.value_or(pos()), *size));
    else if (m_when_unchanged == WhenUnchanged::STOP)
        return;
    if (changed || m_when_unchanged == WhenUnchanged::ANNOUNCE)
        Q_EMIT geometry_changed_signal();
    place_children();
}

QSizeF QCustomGraphicsWidget::parent_size() const
{
    if (!m_parent)
        return {};
    if (m_parent->isWidget())
        return static_cast<const QGraphicsWidget*>(m_parent)->size();
    return m_parent->boundingRect().size();
}

} // namespace tv
