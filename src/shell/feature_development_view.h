#pragma once

#include "foundation/json.h"

#include <QGraphicsView>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QGraphicsScene;
class QGraphicsTextItem;

namespace tv {

class DevelopmentFeatureContainer;
class MyAppController;
class MyAppModel;
class SolverWorker;

// One feature of a reply's feature list, as the page shows it.
struct FeatureEntry {
    QString name;
    QString description;
    QString icon;
    QString votes;
    bool active = false;
};

// The feature-voting scene: headline, subtitle and one box per feature. The list is fetched once;
// every vote or withdrawal is a job on the application-wide queue, and its reply refreshes the boxes.
class DevelopmentView : public QGraphicsView {
    Q_OBJECT
public:
    DevelopmentView(MyAppController* controller, MyAppModel* model, QWidget* parent = nullptr);

    // Shows headline and subtitle, then fetches the feature list and waits for it.
    void populate_scene();

    const std::vector<DevelopmentFeatureContainer*>& feature_boxes() const { return m_boxes; }
    QGraphicsTextItem* headline() const { return m_headline; }
    QGraphicsTextItem* subtitle() const { return m_subtitle; }

public Q_SLOTS:
    void vote_for_feature(const QString& feature_name);
    void unvote_for_feature(const QString& text);
    void on_response_for_fetch_features(const QString& reply_json);
    void on_error_for_fetch_features(const QString& reply_json);
    void on_response_for_vote(const QString& reply_json);
    void on_error_for_vote(const QString& reply_json);

Q_SIGNALS:
    // Job callbacks: emitted on the job thread, received here on the interface thread.
    void response_for_fetch_features(QString reply_json);
    void error_for_fetch_features(QString reply_json);
    void response_for_vote(QString reply_json);
    void error_for_vote(QString reply_json);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The reply's features in reply order, after the user-name and reply checks and their log lines;
    // false when nothing may be built or changed.
    bool feature_entries(const nlohmann::ordered_json& reply, std::vector<FeatureEntry>& entries) const;
    void build_boxes(const nlohmann::ordered_json& reply);
    void refresh_boxes(const nlohmann::ordered_json& reply);
    void queue_vote(const std::string& feature_name);
    void cast_vote(const std::string& feature_name);
    void set_votes_enabled(bool enabled);
    // Runs one server call on the job queue and waits; the reply goes out by `answered` or `failed`.
    void run_call(std::function<std::optional<nlohmann::ordered_json>()> call, const char* description,
        const char* no_queue_note, void (DevelopmentView::*answered)(QString),
        void (DevelopmentView::*failed)(QString));
    void show_reply_error(const nlohmann::ordered_json& reply);
    void layout_titles();
    void layout_boxes();

    MyAppController* m_controller;
    MyAppModel* m_model;
    SolverWorker* m_worker;
    QGraphicsScene* m_scene;
    QGraphicsTextItem* m_headline;
    QGraphicsTextItem* m_subtitle;
    std::vector<DevelopmentFeatureContainer*> m_boxes;
    bool m_vote_running = false;
};

} // namespace tv
