#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

class QGraphicsTextItem;
class QGraphicsView;

namespace tv {
class CustomSizeGrip;
class HTabBarWidget;
class VTabBarWidget;
class CustomButtonWidget;
} // namespace tv

namespace tv::gallery {

class FrameStrip;

// Every SVG file under the program data folder's GFX folder, relative to it, sorted.
QStringList all_gfx_icons();

// One window with every widget of the toolkit in each of its states: the title bar, the side tab
// bar, buttons, input fields, icon buttons, every icon, the table, the busy animation's frames, the
// message card, the busy overlay and the resize grip.
class GalleryWindow : public QWidget {
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    QList<QGraphicsView*> views() const;
    // Every text item of every scene of the window.
    QList<QGraphicsTextItem*> text_items() const;
    // The GFX-relative paths of the SVG files the icon panel shows.
    QStringList shown_icons() const;
    int frames_shown() const;
    int frames_missing() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build_chrome();
    void build_tool_buttons();
    void lay_out();
    void toggle_maximized();

    HTabBarWidget* m_title_bar = nullptr;
    VTabBarWidget* m_side_bar = nullptr;
    QGraphicsView* m_board_view = nullptr;
    QGraphicsView* m_card_view = nullptr;
    QGraphicsView* m_busy_view = nullptr;
    QWidget* m_tool_strip = nullptr;
    QList<CustomButtonWidget*> m_tool_buttons;
    CustomSizeGrip* m_grip = nullptr;
    QList<QWidget*> m_hovered;
    QStringList m_shown_icons;
    FrameStrip* m_frames = nullptr;
    bool m_first_layout_done = false;
};

} // namespace tv::gallery
