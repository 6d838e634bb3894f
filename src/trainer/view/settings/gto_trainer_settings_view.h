#pragma once

#include "trainer/model/trainer_records.h"

#include <QGraphicsView>

namespace tv {

class GTOTrainerSettingsContainer;

// The first face of the trainer page: the settings panel centred in a transparent view.
class GTOTrainerSettingsView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GTOTrainerSettingsView(QWidget* parent);

    void populate_scene();
    void update_scene();
    GTOTrainerSettingsContainer* container() const { return m_container; }

Q_SIGNALS:
    void open_gto_trainer_signal(const tv::TrainerSettings& settings);
    void gto_trainer_history_signal();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    GTOTrainerSettingsContainer* m_container = nullptr;
};

} // namespace tv
