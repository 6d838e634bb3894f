#pragma once

#include <QStringList>
#include <QtGlobal>

class QObject;

namespace tv {

class MatrixContainer;
class MatrixDetailCellContainer;

// The strip of detail cells under a matrix; clicking one of its cells opens the matrix's detail view.
MatrixDetailCellContainer* make_detail_strip(MatrixContainer* matrix, qreal scene_margin_factor);

// The board the strip's cells are drawn with: empty unless the table is a postflop one.
QStringList strip_board_cards(QObject* table_model);

} // namespace tv
