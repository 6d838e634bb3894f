#pragma once

#include <QByteArray>
#include <QEasingCurve>
#include <QPointF>

class QAbstractAnimation;
class QGraphicsObject;
class QParallelAnimationGroup;
class QPropertyAnimation;
class QObject;

namespace tv {

class QCustomGraphicsWidget;

inline constexpr int FRAMES_PER_SECOND = 60;

// Presets are based on a 16-frames-per-second timing, scaled to the real frame rate.
constexpr int animation_duration(int base_ms)
{
    return int(16.0 / FRAMES_PER_SECOND * base_ms);
}

inline constexpr int CLICK_PULSE_DURATION = animation_duration(500);
inline constexpr int MOVE_DURATION = animation_duration(1000);
inline constexpr int FADE_IN_DURATION = animation_duration(1100);
inline constexpr int FADE_OUT_DURATION = animation_duration(1000);

// Every preset returns a new animation without a parent; the caller owns and starts it.
QParallelAnimationGroup* button_click_animation(QCustomGraphicsWidget* button, qreal scale_factor = 0.08);
QPropertyAnimation* betting_button_move_animation(
    QGraphicsObject* button, const QPointF& start_point, const QPointF& end_point);
QPropertyAnimation* fade_in_animation(QObject* widget, const QByteArray& property);
QPropertyAnimation* fade_out_animation(QObject* widget, const QByteArray& property);
QEasingCurve ease_out_curve();
QEasingCurve ease_in_out_curve();

} // namespace tv
