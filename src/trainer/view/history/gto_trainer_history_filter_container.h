#pragma once

#include "trainer/view/settings/gto_trainer_settings_container.h"

namespace tv {

// The filter panel of the history page: the settings page's nine filter boxes, flop grid and filter
// pass without the session controls, and a Filter button that hands on the chosen spots and flops.
class GTOTrainerHistoryFilterContainer : public GTOTrainerSettingsContainer {
    Q_OBJECT
public:
    // The grid is a widget of parent_frame (the history page's filter frame).
    GTOTrainerHistoryFilterContainer(qreal relative_width_factor, QWidget* parent_frame);

    CustomButton* filter_button() const { return m_filter; }
    // The panel and its flop grid together.
    void set_visible(bool visible);

public Q_SLOTS:
    void on_filter_clicked();

Q_SIGNALS:
    void selection_confirmed_signal(const QStringList& situations, const QStringList& boards);

protected:
    void place_children() override;

private:
    CustomButton* m_filter;
};

} // namespace tv
