/*
 * Builds a strip of detail cells bound to a matrix and reads the board from the table model for
 * its cells; the strip comes back outside any scene, so the caller must add and position it.
 */
#include "viewer/view/matrix/matrix_detail_strip.h"

#include "viewer/model/postflop_poker_table_model.h"
#include "viewer/view/matrix/matrix_container.h"
#include "viewer/view/matrix/matrix_detail_cell_container.h"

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
    // A null or preflop model fails this cast and gives the empty list.
    if (auto* model = qobject_cast<PostflopPokerTableModel*>(table_model))
        return to_string_list(model->snapshot().state.board());
    return {};
}

} // namespace tv
