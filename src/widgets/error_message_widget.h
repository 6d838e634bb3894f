/*
 * Declares a message card whose two button slots can be filled, replaced and emptied
 * independently. Each slot pairs a button with its action, and the two are set and cleared
 * together.
 */
#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <functional>

namespace tv {

class AppController;
class CustomButton;

// The modal message card: a white rounded card with a title, a wrapped message and up to two
// buttons. A root item: it takes its size from its scene's rectangle.
class ErrorMessageWidget : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    // The aspect ratio is height over width. The controller may be null; then a click just runs
    // its action.
    ErrorMessageWidget(qreal relative_height_factor, qreal aspect_ratio, AppController* controller,
        QGraphicsItem* parent = nullptr);

    void set_title(const QString& text);
    void set_error_message(const QString& text);
    // Calling this again replaces the button and its action; an empty action is allowed.
    void add_first_action(const QString& title, Action action);
    void add_second_action(const QString& title, Action action);
    void remove_first_action();
    void remove_second_action();
    void remove_all_actions();

    QGraphicsTextItem* title_item() const { return m_title; }
    QGraphicsTextItem* message_item() const { return m_message; }
    // Null while the slot is empty; the pointer becomes stale once the action is removed or
    // replaced.
    CustomButton* first_button() const { return m_first_button; }
    CustomButton* second_button() const { return m_second_button; }

    void adjust_rect(const QRectF& rect);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    std::optional<QSizeF> size_from_parent() const override;
    // Computes the size from the height of rect alone; its width plays no part.
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override;

private:
    CustomButton* make_button(const QString& title, bool first);
    // Both parameters are references to the members of one slot, which are reset here.
    void detach(CustomButton*& button, Action& action);
    void on_button_clicked(bool first);
    void style_title();
    void style_message();

    AppController* m_controller;
    // Share of the scene's width, applied twice in adjust_rect().
    qreal m_scene_margin_factor = 0.0;
    QGraphicsTextItem* m_title = nullptr;
    QGraphicsTextItem* m_message = nullptr;
    CustomButton* m_first_button = nullptr;
    CustomButton* m_second_button = nullptr;
    Action m_first_action;
    Action m_second_action;
};

} // namespace tv
