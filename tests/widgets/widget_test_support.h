#pragma once

// Shared set-up of the widget tests: the laid-out program folder as data folder and its fonts.
#include "foundation/constants.h"

#include <QGraphicsScene>
#include <QGraphicsView>

#include "widgets/q_custom_graphics_widget.h"

namespace tv::test {

inline void use_program_folder()
{
    init_folders_at(TARNVALE_PROGRAM_DIR, TARNVALE_PROGRAM_DIR, FolderLayout::DEVELOPMENT_RUN);
    load_fonts();
}

// A plain parent of a fixed size that announces its geometry like any laid-out element.
class SizedRoot : public QCustomGraphicsWidget {
public:
    explicit SizedRoot(QSizeF size = {}) { resize_to(size); }
    void resize_to(QSizeF size)
    {
        setGeometry(QRectF(pos(), size));
        update_geometry();
    }
    void update_geometry() override { Q_EMIT geometry_changed_signal(); }
};

} // namespace tv::test
