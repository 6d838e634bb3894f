/*
 * Shows the list of proposed features and sends the user's votes to the server. Fetching and
 * voting both go through run_call(), which queues a job, waits for it and turns the reply into a
 * signal carrying JSON text; queued slots then parse that text and build or refresh the boxes.
 * populate_scene() must come first, since it attaches the scene and starts the fetch that fills
 * m_boxes. The boxes send their clicks back here, and m_vote_running lets one vote through at a
 * time.
 */
#include "shell/feature_development_view.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "foundation/redaction.h"
#include "server/server_protocol.h"
#include "shell/feature_development_feature_container.h"
#include "shell/job_wait.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "sources/error_handler.h"
#include "sources/solver_worker.h"
#include "widgets/custom_button.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPointer>
#include <QResizeEvent>

namespace tv {

namespace {

// Withdraws the user's vote, whichever feature holds it.
constexpr const char* WITHDRAW_VOTE = "-1";

// Numbers become their JSON text, so 42 gives "42". A missing key, a null, a boolean or a nested
// value gives an empty string.
QString json_text(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number())
        return QString::fromStdString(it->dump());
    return {};
}

QString reply_text(const nlohmann::ordered_json& reply)
{
    // Invalid UTF-8 is replaced, because dump() would otherwise throw on it.
    return QString::fromStdString(
        reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

nlohmann::ordered_json parse_reply(const QString& reply_json)
{
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    return nlohmann::ordered_json::parse(reply_json.toStdString(), nullptr, false);
}

} // namespace

// The model must not be null: its worker is read here, once, and kept for the life of the view.
DevelopmentView::DevelopmentView(MyAppController* controller, MyAppModel* model, QWidget* parent)
    : QGraphicsView(parent)
    , m_controller(controller)
    , m_model(model)
    , m_worker(model->worker())
    , m_scene(new QGraphicsScene(this))
    , m_headline(new QGraphicsTextItem)
    , m_subtitle(new QGraphicsTextItem)
{
    setObjectName(QStringLiteral("DevelopmentView"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    setBackgroundBrush(Qt::transparent);
    m_scene->setSceneRect(0, 0, width(), height());
    for (QGraphicsTextItem* item : { m_headline, m_subtitle }) {
        // The titles stay hidden until populate_scene() shows them.
        item->hide();
        m_scene->addItem(item);
    }

    // Queued, so the handlers run from the view's own event loop and not inside the job's
    // callbacks. QString can travel in a queued call without being registered as a type.
    connect(this, &DevelopmentView::response_for_fetch_features, this,
        &DevelopmentView::on_response_for_fetch_features, Qt::QueuedConnection);
    connect(this, &DevelopmentView::error_for_fetch_features, this,
        &DevelopmentView::on_error_for_fetch_features, Qt::QueuedConnection);
    connect(this, &DevelopmentView::response_for_vote, this, &DevelopmentView::on_response_for_vote,
        Qt::QueuedConnection);
    connect(this, &DevelopmentView::error_for_vote, this, &DevelopmentView::on_error_for_vote,
        Qt::QueuedConnection);
}

void DevelopmentView::populate_scene()
{
    setScene(m_scene);
    m_scene->setSceneRect(0, 0, width(), height());
    setSceneRect(m_scene->sceneRect());
    m_headline->show();
    m_subtitle->show();
    layout_titles();
    MyAppController* controller = m_controller;
    // Copied before the job is queued, so the job itself reads neither the view nor the model.
    const std::string username = m_model->username();
    run_call([controller, username]() -> JobReply { return controller->fetch_feature_models(username); },
        "fetch_feature_models", "to fetch the feature models on",
        &DevelopmentView::response_for_fetch_features, &DevelopmentView::error_for_fetch_features);
}

void DevelopmentView::vote_for_feature(const QString& feature_name)
{
    queue_vote(feature_name.toStdString());
}

void DevelopmentView::unvote_for_feature(const QString& text)
{
    // The text goes to the console only; the request names no feature.
    cprint("Unvote from feature:", text.toStdString());
    queue_vote(WITHDRAW_VOTE);
}

void DevelopmentView::set_votes_enabled(bool enabled)
{
    for (DevelopmentFeatureContainer* box : m_boxes)
        box->vote_button()->set_disabled(!enabled);
}

void DevelopmentView::queue_vote(const std::string& feature_name)
{
    // One vote at a time: a second click while the first waits would nest another wait.
    if (m_vote_running)
        return;
    m_vote_running = true;
    set_votes_enabled(false);
    // The view may be gone when cast_vote() returns, so the members below are touched only if this
    // pointer is still set.
    QPointer<DevelopmentView> self(this);
    cast_vote(feature_name);
    if (!self)
        return;
    m_vote_running = false;
    set_votes_enabled(true);
}

void DevelopmentView::cast_vote(const std::string& feature_name)
{
    MyAppController* controller = m_controller;
    const std::string username = m_model->username();
    run_call([controller, username,
                 feature_name]() -> JobReply { return controller->vote_for_feature(username, feature_name); },
        "vote_for_feature", "to vote on", &DevelopmentView::response_for_vote,
        &DevelopmentView::error_for_vote);
}

void DevelopmentView::run_call(std::function<JobReply()> call, const char* description,
    const char* no_queue_note, void (DevelopmentView::*answered)(QString),
    void (DevelopmentView::*failed)(QString))
{
    // Without a queue neither signal is sent, so no handler runs and the caller goes on at once.
    if (!m_worker) {
        oprint(std::string("[DevelopmentView] No job queue ") + no_queue_note);
        return;
    }
    m_worker->start_worker();
    // Local to this call, so it must outlast the job: wait() at the end holds the function until
    // then. The two member pointers choose which signals carry the result, which lets fetching and
    // voting share this code.
    JobWait wait;
    m_worker->add_work(
        std::move(call), description, wait.done_callback(),
        [this, answered](const nlohmann::ordered_json& reply) { Q_EMIT(this->*answered)(reply_text(reply)); },
        [this, failed](const nlohmann::ordered_json& reply) { Q_EMIT(this->*failed)(reply_text(reply)); });
    wait.wait();
}

void DevelopmentView::on_response_for_fetch_features(const QString& reply_json)
{
    const auto reply = parse_reply(reply_json);
    if (reply_has_success(reply)) {
        // Boxes are built once. A later fetch leaves existing ones alone; their values change
        // through vote replies.
        if (m_boxes.empty())
            build_boxes(reply);
        return;
    }
    // An answer without success is only logged, while a failed job goes to show_reply_error() and
    // a message box.
    oprint("[DevelopmentView] Fetching feature models failed with error:",
        redact_secrets(reply_error_text(reply)));
}

void DevelopmentView::on_error_for_fetch_features(const QString& reply_json)
{
    show_reply_error(parse_reply(reply_json));
}

void DevelopmentView::on_response_for_vote(const QString& reply_json)
{
    const auto reply = parse_reply(reply_json);
    if (reply_has_success(reply)) {
        refresh_boxes(reply);
        return;
    }
    const std::string error = reply_error_text(reply);
    if (!error.empty())
        oprint("[DevelopmentView] Vote for feature failed:", redact_secrets(error));
}

void DevelopmentView::on_error_for_vote(const QString& reply_json)
{
    show_reply_error(parse_reply(reply_json));
}

void DevelopmentView::show_reply_error(const nlohmann::ordered_json& reply)
{
    if (!reply_has_error(reply))
        return;
    show_error_message("Error", reply_error_text(reply), ActionDict::button("Ok"));
}

bool DevelopmentView::feature_entries(
    const nlohmann::ordered_json& reply, std::vector<FeatureEntry>& entries) const
{
    const std::string username = m_model->username();
    // False means the reply is unusable and the boxes stay as they are. An empty feature list
    // still gives true.
    if (username.empty() || !reply_has_success(reply))
        return false;
    if (!reply.contains("feature_models")) {
        oprint("[DevelopmentView] Unable to retrieved feature models for user: ", username);
        return false;
    }
    oprint("[DevelopmentView] Successfully retrieved feature models for user: ", username);
    const auto& models = reply["feature_models"];
    if (!models.is_object() || !models.contains("feature-models") || !models["feature-models"].is_object()) {
        oprint("[DevelopmentView] The feature list has no \"feature-models\" object");
        return false;
    }
    // ordered_json keeps the order of the reply, so the boxes appear in the order the server lists
    // the features.
    for (const auto& item : models["feature-models"].items()) {
        const auto& feature = item.value();
        if (!feature.is_object())
            continue;
        FeatureEntry entry;
        entry.name = json_text(feature, "name");
        entry.description = json_text(feature, "description");
        entry.icon = json_text(feature, "icon");
        entry.votes = json_text(feature, "votes-required");
        // Only the exact text "Yes" counts; a missing key or "yes" leaves the feature inactive.
        entry.active = json_text(feature, "active") == QLatin1String("Yes");
        entries.push_back(entry);
    }
    return true;
}

void DevelopmentView::build_boxes(const nlohmann::ordered_json& reply)
{
    std::vector<FeatureEntry> entries;
    if (!feature_entries(reply, entries))
        return;
    for (const FeatureEntry& entry : entries) {
        auto* box = new DevelopmentFeatureContainer(0.01);
        box->set_name(entry.name);
        box->set_icon(entry.icon);
        box->set_description(entry.description);
        box->set_votes(entry.votes);
        box->set_active(entry.active);
        connect(
            box, &DevelopmentFeatureContainer::vote_clicked_signal, this, &DevelopmentView::vote_for_feature);
        connect(box, &DevelopmentFeatureContainer::unvote_clicked_signal, this,
            &DevelopmentView::unvote_for_feature);
        // The scene takes ownership of the box.
        m_scene->addItem(box);
        // Until this call the box has no rectangle and so no size; layout_boxes() needs the
        // heights that result from it.
        box->set_parent_rect(m_scene->sceneRect());
        m_boxes.push_back(box);
    }
    layout_boxes();
}

void DevelopmentView::refresh_boxes(const nlohmann::ordered_json& reply)
{
    std::vector<FeatureEntry> entries;
    if (!feature_entries(reply, entries))
        return;
    for (const FeatureEntry& entry : entries) {
        for (DevelopmentFeatureContainer* box : m_boxes) {
            // The name is the key. A feature without a box is ignored, and a box the reply does
            // not list keeps its old values.
            if (box->name() != entry.name)
                continue;
            box->set_name(entry.name);
            box->set_icon(entry.icon);
            box->set_description(entry.description);
            box->set_votes(entry.votes);
            box->set_active(entry.active);
        }
    }
    // A new description can change a box's height, which moves the boxes under it.
    layout_boxes();
}

void DevelopmentView::layout_titles()
{
    const qreal w = width();
    const qreal h = height();
    m_headline->setPlainText(Localizable::text("developmentViewTitle"));
    apply_font(m_headline, h / 20.0, QFont::Bold, {}, COLOR_UI_BLUE_3);
    const QRectF headline = m_headline->boundingRect();
    const qreal headline_top = 0.7 * headline.height();
    m_headline->setPos((w - headline.width()) / 2.0, headline_top);

    m_subtitle->setPlainText(Localizable::text("developmentViewSubtitle"));
    m_subtitle->setTextWidth(0.65 * w);
    apply_font(m_subtitle, h / 60.0, QFont::Bold, Qt::AlignJustify, COLOR_UI_GRAY_2);
    // The 1.6 counts from the headline's top, so the gap below it is 0.6 of its height: a headline
    // 60 high at 42 ends at 102 and the subtitle starts at 138.
    m_subtitle->setPos(
        (w - m_subtitle->boundingRect().width()) / 2.0, headline_top + 1.6 * headline.height());
}

void DevelopmentView::layout_boxes()
{
    if (m_boxes.empty())
        return;
    const qreal headline_h = m_headline->boundingRect().height();
    // The first box's width serves for the whole column, since each box takes the same share of
    // the scene width.
    const qreal x = (width() - m_boxes.front()->width()) / 2.0;
    qreal y = m_subtitle->pos().y() + m_subtitle->boundingRect().height() + headline_h;
    for (DevelopmentFeatureContainer* box : m_boxes) {
        box->setPos(x, y);
        // The gap is half a headline height. With a headline 60 high, a box at 260 that is 120
        // high puts the next one at 410.
        y += box->height() + headline_h / 2.0;
    }
}

void DevelopmentView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The boxes follow the scene rectangle on their own.
    m_scene->setSceneRect(0, 0, width(), height());
    // Once a view has a scene rectangle of its own it no longer follows the scene's, so it is set
    // again on each resize.
    setSceneRect(m_scene->sceneRect());
    // The titles go first, because layout_boxes() starts from the subtitle's position and height.
    layout_titles();
    layout_boxes();
}

} // namespace tv
