#pragma once

#include "shell/login_view.h"

#include <QRectF>

#include <optional>

namespace tv {

class CustomButton;

// Shown when the account server cannot be reached: a message, a signature and Reconnect.
class ServerMaintenanceScreen : public AccountScreen {
    Q_OBJECT
public:
    ServerMaintenanceScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        QGraphicsItem* parent = nullptr);
    CustomButton* reconnect_button() const { return m_reconnect; }
    QGraphicsTextItem* subtext_item() const { return m_subtext; }
    QGraphicsTextItem* signature_item() const { return m_signature; }

Q_SIGNALS:
    void reconnect_signal();
    void close_application_signal();

protected:
    void place_children() override;

private:
    QGraphicsTextItem* m_subtext;
    QGraphicsTextItem* m_signature;
    CustomButton* m_reconnect;
};

// The download of a program update: message, percentage, a drawn bar and Restart.
class UpdaterScreen : public AccountScreen {
    Q_OBJECT
public:
    UpdaterScreen(qreal relative_height_factor, qreal aspect_ratio, MyAppController* controller,
        QGraphicsItem* parent = nullptr);

    struct BarGeometry {
        int border = 0;
        QRectF frame;
        QRectF fill;
        qreal radius = 0.0;
    };
    // The bar of a screen of width w and height h at the percentage.
    static BarGeometry bar_geometry(qreal w, qreal h, double percentage);

    CustomButton* restart_button() const { return m_restart; }
    QGraphicsTextItem* message_item() const { return m_message; }
    QGraphicsTextItem* percentage_item() const { return m_percentage; }
    QString message() const { return m_message_text; }
    QString percentage_text() const;
    double progress_value() const { return m_progress.value_or(0.0); }

    void message_changed(const QString& text);
    void set_progress_value(double value);
    void set_restart_button_active(bool flag);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void restart_signal();

protected:
    void place_children() override;

private:
    void place_texts();

    QGraphicsTextItem* m_message;
    QGraphicsTextItem* m_percentage;
    CustomButton* m_restart;
    QString m_message_text;
    // Nothing until the first report: the text then reads the whole number 0.
    std::optional<double> m_progress;
};

} // namespace tv
