/*
 * Builds the click pulse, move and fade animations and the easing curves for them. The factories
 * set target, duration and key values, and hand the animation back without starting it.
 */
#include "widgets/animation_constants.h"

#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsTextItem>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace tv {

namespace {

// The curve runs from (0, 0), which Qt implies, to (1, 1), where an easing curve has to end; the
// arguments are the control points between.
QEasingCurve bezier(QPointF first, QPointF second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1, 1));
    return curve;
}

} // namespace

QEasingCurve ease_in_out_curve()
{
    return bezier(QPointF(0.42, 0), QPointF(0.58, 1));
}

QEasingCurve ease_out_curve()
{
    return bezier(QPointF(0, 0), QPointF(0.58, 1));
}

QParallelAnimationGroup* button_click_animation(QCustomGraphicsWidget* button, qreal s)
{
    auto* group = new QParallelAnimationGroup();
    // The rectangle is read once, so the pulse ends on the geometry the button had when this was
    // called.
    const QRectF rect = button->geometry();
    const qreal w = rect.width();
    const qreal h = rect.height();

    auto* grow = new QPropertyAnimation(button, "geometry", group);
    grow->setDuration(CLICK_PULSE_DURATION);
    grow->setKeyValueAt(0.0, rect);
    // Growth is split evenly around the centre: a button of 100 by 40 with s = 0.08 peaks at 108
    // by 43.2, moved 4 left and 1.6 up.
    grow->setKeyValueAt(0.5, QRectF(rect.x() - w * s / 2, rect.y() - h * s / 2, w * (1 + s), h * (1 + s)));
    grow->setKeyValueAt(1.0, rect);

    // The label moves against the growth, so the text keeps its place on screen.
    if (QGraphicsTextItem* label = button->text_label()) {
        const QPointF at = label->pos();
        auto* keep = new QPropertyAnimation(label, "pos", group);
        keep->setDuration(CLICK_PULSE_DURATION);
        keep->setKeyValueAt(0.0, at);
        keep->setKeyValueAt(0.5, QPointF(at.x() + w * s / 2, at.y() + h * s / 2));
        keep->setKeyValueAt(1.0, at);
    }
    return group;
}

QPropertyAnimation* betting_button_move_animation(
    QGraphicsObject* button, const QPointF& start_point, const QPointF& end_point)
{
    auto* move = new QPropertyAnimation(button, "pos");
    move->setDuration(MOVE_DURATION);
    move->setStartValue(start_point);
    move->setEndValue(end_point);
    move->setEasingCurve(ease_out_curve());
    return move;
}

// The property has to be one that can take values from 0.0 to 1.0, such as opacity.
QPropertyAnimation* fade_in_animation(QObject* widget, const QByteArray& property)
{
    auto* fade = new QPropertyAnimation(widget, property);
    fade->setDuration(FADE_IN_DURATION);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(ease_in_out_curve());
    return fade;
}

QPropertyAnimation* fade_out_animation(QObject* widget, const QByteArray& property)
{
    auto* fade = new QPropertyAnimation(widget, property);
    fade->setDuration(FADE_OUT_DURATION);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // No easing curve is set, so this fade runs linearly, Qt's default.
    return fade;
}

} // namespace tv
