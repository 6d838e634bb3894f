/*
 * Plays a looping picture sequence over a colour fill the size of the scene. A QTimeLine turns
 * elapsed time into frame numbers, and each new number reaches on_frame_changed, which uses it as
 * an index into the folder listing read once in the constructor and swaps the picture item in the
 * scene. The picture is scaled and placed only during that swap, so after a resize it keeps its
 * old size and place until the next frame change.
 */
#include "widgets/loading_indicator.h"

#include "foundation/palette.h"
#include "widgets/animation_constants.h"
#include "widgets/svg_icons.h"

#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPixmap>
#include <QTimeLine>

namespace tv {

LoadingIndicator::LoadingIndicator(qreal relative_height_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_background_color(COLOR_UI_SEMI_TRANSPARENT_WHITE)
    , m_frame_folder(gfx_path(QStringLiteral("LI_image_seq/")))
{
    // The veil has no children to place; only a new size is announced.
    set_when_unchanged(WhenUnchanged::STOP);
    setObjectName(QStringLiteral("LoadingIndicator"));
    // The position in this list is the frame number, so the sort decides the playing order. Names
    // compare as text, not as numbers: "10" would come before "9".
    m_frame_list = QDir(m_frame_folder)
                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDir::Name | QDir::IgnoreCase);

    m_timeline = new QTimeLine(LOOP_DURATION_MS, this);
    m_timeline->setFrameRange(0, FRAME_COUNT - 1);
    m_timeline->setLoopCount(0);
    m_timeline->setEasingCurve(ease_in_out_curve());
    // A tick every 40 ms gives about 75 ticks in a 3000 ms loop, fewer than the 86 frames, so some
    // frames are skipped.
    m_timeline->setUpdateInterval(40);
    connect(m_timeline, &QTimeLine::frameChanged, this, &LoadingIndicator::on_frame_changed);
}

QColor LoadingIndicator::background_color() const
{
    return m_background_color;
}

void LoadingIndicator::set_background_color(const QColor& color)
{
    m_background_color = color;
    update();
}

void LoadingIndicator::start()
{
    if (m_timeline->state() == QTimeLine::Running)
        return;
    m_timeline->start();
}

void LoadingIndicator::stop()
{
    m_timeline->stop();
}

bool LoadingIndicator::is_running() const
{
    return m_timeline->state() == QTimeLine::Running;
}

QVariant LoadingIndicator::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged) {
        // The value is null when the item leaves a scene. UniqueConnection keeps a return to the
        // same scene from connecting twice.
        if (auto* new_scene = value.value<QGraphicsScene*>())
            connect(new_scene, &QGraphicsScene::sceneRectChanged, this,
                qOverload<const QRectF&>(&QCustomGraphicsWidget::update_geometry), Qt::UniqueConnection);
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

std::optional<QSizeF> LoadingIndicator::size_from_parent() const
{
    if (!scene())
        return std::nullopt;
    return scene()->sceneRect().size();
}

std::optional<QSizeF> LoadingIndicator::size_in(const QRectF& rect) const
{
    return rect.size();
}

void LoadingIndicator::on_frame_changed(int frame)
{
    if (frame < 0 || frame >= m_frame_list.size())
        return;
    if (m_current_frame) {
        if (m_current_frame->scene())
            m_current_frame->scene()->removeItem(m_current_frame);
        delete m_current_frame;
        m_current_frame = nullptr;
    }
    // A fifth of the height: in a 1920 by 1080 scene the side is 216, placed 852 from the left and
    // 432 from the top.
    const int side = int(height() / 5);
    QPixmap picture(m_frame_folder + m_frame_list.at(frame));
    if (!picture.isNull() && side > 0)
        picture = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_current_frame_name = m_frame_list.at(frame);
    // The picture is an item of the scene, not a child; without a scene there is nowhere to show it.
    if (!scene())
        return;
    m_current_frame = new QGraphicsPixmapItem(picture);
    m_current_frame->setPos(
        pos().x() + (width() - picture.width()) / 2, pos().y() + (height() - picture.height()) / 2);
    scene()->addItem(m_current_frame);
}

void LoadingIndicator::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(QRectF(0, 0, width(), height()), m_background_color);
}

} // namespace tv
