#pragma once

#include "viewer/view/pages/preflop_tab.h"

#include <QString>
#include <QWidget>

namespace tv {

class MatrixDetailView;
class PostflopPokerTableController;
class PostflopPokerTableModel;
class SolverController;
class TableNavigationView;

// The postflop page: table panel on the left, matrix panel with mode bar and strip on the right; its
// table walks trees through the main window's solver controller.
class PostflopTab : public QWidget {
    Q_OBJECT
public:
    // The page's own size comes from the page stack.
    PostflopTab(int left, int top, int width, int height, SolverController* solver_controller,
        QWidget* parent = nullptr);
    ~PostflopTab() override;

    PostflopPokerTableModel* model() const { return m_model; }
    PostflopPokerTableController* controller() const { return m_controller; }
    TableNavigationView* table_view() const { return m_table_view; }
    MatrixDetailView* matrix_view() const { return m_matrix_view; }
    QSplitter* splitter() const { return m_layout.splitter(); }

    void update_content_margins();
    // A preflop line that reached a flop: the chooser preselects it and opens the flop selector.
    void initialize_postflop_switch(const QString& situation, const QString& stack, const QString& action);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PostflopPokerTableModel* m_model;
    PostflopPokerTableController* m_controller;
    ViewerPageLayout m_layout;
    MatrixDetailView* m_matrix_view = nullptr;
    TableNavigationView* m_table_view = nullptr;
};

} // namespace tv
