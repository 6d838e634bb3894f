#pragma once

#include <QSize>
#include <QWidget>

#include <optional>

namespace tv {

// The layout pass of the few plain widgets of the window chrome, in the order of the scene elements'
// pass: the size from the parent, set at the place the parent gave, then the content styled. A
// QWidget cannot take the scene base, so each keeps a one-line update_geometry slot that runs this.
class WidgetLayoutPass {
public:
    virtual ~WidgetLayoutPass() = default;

protected:
    // The size the widget takes from its parent now; nullopt leaves it as it is.
    virtual std::optional<QSize> size_from_parent() const = 0;
    // Styles the content once the widget has its new size.
    virtual void place_children() { }

    void take_size(QWidget* self)
    {
        const std::optional<QSize> size = size_from_parent();
        if (!size)
            return;
        self->setGeometry(self->x(), self->y(), size->width(), size->height());
        place_children();
    }
};

} // namespace tv
