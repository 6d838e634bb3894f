#pragma once

#include "solver/matrix_table.h"
#include "sources/preflop_files.h"

#include <QString>
#include <QWidget>

#include <optional>

class QFrame;
class QHBoxLayout;
class QSplitter;
class QVBoxLayout;

namespace tv {

class MatrixDetailView;
class PreflopPokerTableController;
class PreflopPokerTableModel;
class TableNavigationView;

// The frames both viewer pages share: a splitter with the table frame on the left and the matrix
// frame on the right.
class ViewerPageLayout {
public:
    // width: the width the splitter starts with.
    ViewerPageLayout(QWidget* page, int width);

    // Margins follow the page's size.
    void update_content_margins(int width, int height);

    QSplitter* splitter() const { return m_splitter; }
    QFrame* table_frame() const { return m_table_frame; }
    QFrame* matrix_frame() const { return m_matrix_frame; }
    QVBoxLayout* table_layout() const { return m_table_layout; }
    QVBoxLayout* matrix_layout() const { return m_matrix_layout; }

private:
    QHBoxLayout* m_box;
    QSplitter* m_splitter;
    QFrame* m_table_frame;
    QFrame* m_matrix_frame;
    QVBoxLayout* m_table_layout;
    QVBoxLayout* m_matrix_layout;
};
// A run file's frequency texts as numbers, as the matrix takes them; a text that is no number counts 0.
CombinationActions to_matrix_hand_dict(const PreflopHandTable& table);

// The preflop page: table panel on the left, matrix panel on the right. Reads the run file of every
// step the controller names, keeps the acting seat's ranges and hands a line that reaches a flop on.
class PreflopTab : public QWidget {
    Q_OBJECT
public:
    // The page's own size comes from the page stack.
    PreflopTab(int left, int top, int width, int height, QWidget* parent = nullptr);
    ~PreflopTab() override;

    PreflopPokerTableModel* model() const { return m_model; }
    PreflopPokerTableController* controller() const { return m_controller; }
    TableNavigationView* table_view() const { return m_table_view; }
    MatrixDetailView* matrix_view() const { return m_matrix_view; }
    QSplitter* splitter() const { return m_layout.splitter(); }
    QFrame* table_frame() const { return m_layout.table_frame(); }
    QFrame* matrix_frame() const { return m_layout.matrix_frame(); }

    void update_content_margins();

public Q_SLOTS:
    void open_preflop_file_slot(const QString& path, bool recorded_step);
    void on_postflop_switch_signal(const QString& situation, const QString& stack, const QString& action);
    void reactivate_currently_active_game_state();

Q_SIGNALS:
    void preflop_file_opened_signal(const std::optional<tv::HandDict>& hand_dict,
        const std::optional<tv::HandTypeDict>& hand_type_dict,
        const std::optional<tv::CombinationValues>& weights, const QString& error_text);
    void postflop_switch_signal(QString situation, QString stack, QString action);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PreflopPokerTableModel* m_model;
    PreflopPokerTableController* m_controller;
    ViewerPageLayout m_layout;
    MatrixDetailView* m_matrix_view = nullptr;
    TableNavigationView* m_table_view = nullptr;
};

} // namespace tv
