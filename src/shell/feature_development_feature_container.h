#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QRectF>
#include <QString>

class QGraphicsTextItem;
class QSvgRenderer;

namespace tv {

class CustomButton;

// The folder under ViewerGUI/GFX that holds the feature icons.
inline constexpr const char* FEATURE_ICON_FOLDER = "FeatureIcons";

// An icon name from the server is usable only as a plain file base name: letters, digits, "_" and "-".
bool is_valid_feature_icon_name(const QString& name);

// One proposed feature on the voting page: icon, name, description, vote count and the vote button.
// Sized from the scene rectangle; it grows with its description.
class DevelopmentFeatureContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    explicit DevelopmentFeatureContainer(
        qreal relative_height_factor = 0.01, QGraphicsItem* parent = nullptr);

    void set_name(const QString& text);
    QString name() const { return m_name; }
    void set_description(const QString& text);
    QString description() const { return m_description; }
    // A name that is not a plain file base name draws no icon.
    void set_icon(const QString& icon_name);
    QString icon() const { return m_icon_name; }
    void set_votes(const QString& text);
    QString votes() const { return m_votes; }
    void set_active(bool value);
    bool is_active() const { return m_active; }
    // The scene rectangle that sizes the box; lays it out again.
    void set_parent_rect(const QRectF& rect);
    QRectF parent_rect() const { return given_rect().value_or(QRectF()); }

    CustomButton* vote_button() const { return m_button; }
    // Where the icon is drawn, in box coordinates; empty when none is drawn.
    QRectF icon_rect() const;
    QGraphicsTextItem* name_label() const { return m_name_label; }
    QGraphicsTextItem* description_label() const { return m_description_label; }
    QGraphicsTextItem* votes_label() const { return m_votes_label; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void vote_clicked_signal(QString feature_name);
    void unvote_clicked_signal(QString text);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override;

private:
    void layout_elements();
    void style_button();
    void on_button_clicked();
    bool has_drawable_icon() const;

    QString m_name;
    QString m_description;
    QString m_icon_name;
    QString m_votes;
    bool m_active = false;
    QRectF m_icon_rect;
    // The size the shadow was made for.
    QSizeF m_shadow_size;
    // Inside the second pass that the description's new height asks for.
    bool m_settling = false;

    QSvgRenderer* m_icon = nullptr;
    QGraphicsTextItem* m_name_label;
    QGraphicsTextItem* m_description_label;
    QGraphicsTextItem* m_votes_label;
    CustomButton* m_button;
};

} // namespace tv
