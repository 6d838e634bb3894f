#pragma once

#include "trainer/model/trainer_records.h"
#include "trainer/view/history/history_helpers.h"

#include <QWidget>

#include <memory>

namespace tv {

class GTOTrainerHistoryView;
class GTOTrainerSettingsView;
class PostflopPokerTableController;
class PostflopPokerTableModel;

// The main window's trainer page: the trainer settings face and the history face, one at a time. The
// faces are made on the page's first show or first use, so a start that shows another page makes none.
class GtoTrainerTab : public QWidget {
    Q_OBJECT
public:
    explicit GtoTrainerTab(QWidget* parent = nullptr);
    ~GtoTrainerTab() override;

    GTOTrainerSettingsView* settings_view();
    GTOTrainerHistoryView* history_view();
    bool faces_made() const { return m_settings_view != nullptr; }

public Q_SLOTS:
    void show_history_view();
    void show_trainer_view();
    void on_gto_trainer_history_clicked() { show_history_view(); }
    void on_gto_trainer_settings_clicked() { show_trainer_view(); }

Q_SIGNALS:
    void open_gto_trainer_signal(const tv::TrainerSettings& settings);
    void open_session_signal(const tv::SessionReviewInfo& info);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void make_faces();

    // The filter frame's table model and controller; the history filter keeps them but walks no tree.
    std::unique_ptr<PostflopPokerTableModel> m_table_model;
    GTOTrainerSettingsView* m_settings_view = nullptr;
    GTOTrainerHistoryView* m_history_view = nullptr;
};

} // namespace tv
