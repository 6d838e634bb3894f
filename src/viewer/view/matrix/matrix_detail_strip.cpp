#include "viewer/view/matrix/matrix_detail_strip.h"

#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_cell_container.h"

#include <mutex>

namespace tv {

MatrixDetailCellContainer* make_detail_strip(MatrixContainer* matrix, qreal scene_margin_factor)
{
    auto* strip = new MatrixDetailCellContainer(1.0, 5.0 / 18.0);
    QObject::connect(strip, &MatrixDetailCellContainer::show_details_signal, matrix,
        &MatrixContainer::show_detail_matrix_view_container);
    strip->set_scene_margin_factor(scene_margin_factor);
    return strip;
}

QStringList strip_board_cards(QObject* table_model)
{
    QStringList board;
    if (auto* model = qobject_cast<PostflopPokerTableModel*>(table_model)) {
        const std::lock_guard<std::recursive_mutex> lock(model->operation_lock());
        for (const auto& card : model->game_state().board())
            board << QString::fromStdString(card);
    }
    return board;
}

} // namespace tv
