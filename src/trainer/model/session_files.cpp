#include "trainer/model/session_files.h"

#include "foundation/constants.h"
#include "foundation/logger.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>

namespace tv {

namespace {

constexpr std::array<const char*, 12> MONTHS { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
    "Oct", "Nov", "Dec" };
constexpr std::size_t MAX_JSON_DEPTH = 64;
constexpr const char* WRITER_TAG = "[GTOTrainer]";

std::mutex g_sessions_mutex;
SessionHistories g_sessions;

std::string two_digits(int value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

// Builds the document while refusing what the plain parser would let through.
class StrictDomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Json root;
    std::string failure;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t& text)
    {
        if (!std::isfinite(value))
            return refuse("number " + text + " is not finite");
        return add(Json(value));
    }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t&) { return refuse("binary values are not JSON text"); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(string_t& key)
    {
        Json& object = *m_stack.back();
        if (object.contains(key))
            return refuse("key \"" + key + "\" appears twice in one object");
        m_member = &object[key];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        // 406: the parser refuses a number beyond the double range.
        if (failure.empty())
            failure = error.id == 406 ? std::string("a number is not finite: ") + error.what() : error.what();
        return false;
    }

private:
    bool refuse(std::string reason)
    {
        failure = std::move(reason);
        return false;
    }
    Json* place(Json value)
    {
        if (m_stack.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& top = *m_stack.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        *m_member = std::move(value);
        return m_member;
    }
    bool add(Json value)
    {
        place(std::move(value));
        return true;
    }
    bool open(Json container)
    {
        if (m_stack.size() >= MAX_JSON_DEPTH)
            return refuse("nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
        m_stack.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    std::vector<Json*> m_stack;
    Json* m_member = nullptr;
};

bool all_numbers_finite(const Json& json)
{
    if (json.is_number_float())
        return std::isfinite(json.get<double>());
    if (json.is_structured()) {
        for (const auto& item : json)
            if (!all_numbers_finite(item))
                return false;
    }
    return true;
}

Error writer_error(ErrorCases error_case, const std::string& what)
{
    return log_error(ErrorDomain::INTERNAL, error_case, ErrorProperties::CRITICAL,
        std::string(WRITER_TAG) + " Session file not written: " + what);
}

void set_failure(std::string* failure, std::string text)
{
    if (failure)
        *failure = std::move(text);
}

bool is_control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// Names in one folder, files first, each group in name order; links and special files are left out.
void collect_session_files(const std::filesystem::path& folder,
    std::map<std::string, std::filesystem::path>& found, std::vector<std::string>& skipped)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return;
    for (const auto& entry : it) {
        const auto status = entry.symlink_status(ec);
        if (ec)
            continue;
        const auto name = entry.path().filename().string();
        if (std::filesystem::is_symlink(status)) {
            if (name.size() >= 4 && name.compare(name.size() - 4, 4, SESSION_FILE_SUFFIX) == 0)
                skipped.push_back(name + ": is a link, not read");
            continue;
        }
        if (std::filesystem::is_directory(status))
            folders.push_back(entry.path());
        else if (std::filesystem::is_regular_file(status))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const auto& file : files) {
        const auto name = file.filename().string();
        if (name.size() < 4 || name.compare(name.size() - 4, 4, SESSION_FILE_SUFFIX) != 0)
            continue;
        const auto size = std::filesystem::file_size(file, ec);
        if (ec || size > MAX_SESSION_FILE_SIZE) {
            skipped.push_back(
                name + ": larger than " + std::to_string(MAX_SESSION_FILE_SIZE) + " bytes, not read");
            continue;
        }
        found[name] = file;
    }
    for (const auto& sub : folders)
        collect_session_files(sub, found, skipped);
}

} // namespace

bool is_valid_session_name(std::string_view name)
{
    if (name.empty() || name.size() > MAX_SESSION_NAME_BYTES)
        return false;
    for (char c : name)
        if (is_control(static_cast<unsigned char>(c))
            || std::string_view("/\\,:.<>\"|?*").find(c) != std::string_view::npos)
            return false;
    // Valid UTF-8 only, so the file name is the text the user typed.
    const QByteArray bytes(name.data(), static_cast<int>(name.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

std::string format_session_begin(int year, int month, int day, int hour, int minute, int second)
{
    const char* month_name = month >= 1 && month <= 12 ? MONTHS[static_cast<std::size_t>(month - 1)] : "";
    return std::string(month_name) + "-" + two_digits(day) + "-" + std::to_string(year) + " "
        + two_digits(hour) + ":" + two_digits(minute) + ":" + two_digits(second);
}

std::string format_session_duration(long long seconds)
{
    if (seconds < 0)
        seconds = 0;
    return std::to_string(seconds / 3600) + ":" + two_digits(static_cast<int>(seconds / 60 % 60)) + ":"
        + two_digits(static_cast<int>(seconds % 60));
}

std::optional<std::string> session_file_name(
    std::string_view session_name, std::string_view session_begin, std::string* failure)
{
    if (!is_valid_session_name(session_name)) {
        set_failure(failure, "session name \"" + std::string(session_name) + "\" is not allowed");
        return std::nullopt;
    }
    static const std::regex form(R"(^([A-Z][a-z]{2})-(\d{1,2})-(\d{4}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(session_begin.begin(), session_begin.end(), match, form)) {
        set_failure(failure,
            "session begin \"" + std::string(session_begin) + "\" is not of the form Dec-14-2026 10:40:09");
        return std::nullopt;
    }
    const auto month
        = std::find_if(MONTHS.begin(), MONTHS.end(), [&](const char* m) { return match[1] == m; });
    const int day = std::stoi(match[2]);
    const int year = std::stoi(match[3]);
    const int hour = std::stoi(match[4]);
    const int minute = std::stoi(match[5]);
    const int second = std::stoi(match[6]);
    if (month == MONTHS.end() || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 61) {
        set_failure(failure, "session begin \"" + std::string(session_begin) + "\" is no date and time");
        return std::nullopt;
    }
    const int month_number = static_cast<int>(month - MONTHS.begin()) + 1;
    return std::string(session_name) + "_" + two_digits(month_number) + "_" + two_digits(day) + "_"
        + two_digits(year % 100) + "-" + two_digits(hour) + "_" + two_digits(minute) + "_"
        + two_digits(second) + SESSION_FILE_SUFFIX;
}

std::optional<Json> parse_json_strictly(std::string_view text, std::string* failure)
{
    StrictDomBuilder builder;
    bool ok = false;
    try {
        ok = Json::sax_parse(
            text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    } catch (const nlohmann::json::exception& error) {
        builder.failure = error.what();
    }
    if (!ok) {
        set_failure(failure, builder.failure.empty() ? "not a JSON document" : builder.failure);
        return std::nullopt;
    }
    return std::move(builder.root);
}

std::optional<Error> write_session_file(const SessionHistory& history, const std::string& session_name,
    const std::optional<std::string>& session_begin, const std::string& folder)
{
    std::string failure;
    const auto name = session_file_name(session_name, session_begin.value_or(""), &failure);
    if (!name)
        return writer_error(ErrorCases::INVALID_PARAM, failure);

    const QString base = QDir::cleanPath(QDir(QString::fromStdString(folder)).absolutePath());
    const QString target = QDir::cleanPath(base + "/" + QString::fromStdString(*name));
    if (!target.startsWith(base + "/") || QFileInfo(target).fileName() != QString::fromStdString(*name))
        return writer_error(
            ErrorCases::INVALID_PARAM, "path " + target.toStdString() + " leaves the session folder");
    if (!QDir().mkpath(base))
        return writer_error(ErrorCases::UNREACHABLE, "cannot create the folder " + base.toStdString());
    const QFileInfo existing(target);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        return writer_error(ErrorCases::INVALID_PARAM, target.toStdString() + " is not a plain file");

    const Json document = to_json(history);
    if (!all_numbers_finite(document))
        return writer_error(ErrorCases::INVALID_PARAM, "a number of the session is not finite");
    std::string text;
    try {
        text = document.dump(2);
    } catch (const nlohmann::json::exception& error) {
        return writer_error(ErrorCases::INVALID_PARAM, error.what());
    }
    text += "\n";

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return writer_error(ErrorCases::UNREACHABLE,
            "cannot open " + target.toStdString() + ": " + file.errorString().toStdString());
    const auto size = static_cast<qint64>(text.size());
    if (file.write(text.data(), size) != size || !file.commit())
        return writer_error(ErrorCases::UNREACHABLE,
            "cannot write " + target.toStdString() + ": " + file.errorString().toStdString());
    return std::nullopt;
}

std::optional<Error> write_session_file(const SessionHistory& history, const std::string& session_name,
    const std::optional<std::string>& session_begin)
{
    return write_session_file(history, session_name, session_begin, SESSION_HISTORIES_PATH());
}

std::optional<SessionHistory> read_session_file(const std::string& path, std::string* failure)
{
    const auto name = std::filesystem::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        set_failure(failure, name + ": cannot be opened");
        return std::nullopt;
    }
    std::string text;
    std::array<char, 65536> buffer;
    while (in) {
        in.read(buffer.data(), buffer.size());
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (text.size() > MAX_SESSION_FILE_SIZE) {
            set_failure(failure, name + ": larger than " + std::to_string(MAX_SESSION_FILE_SIZE) + " bytes");
            return std::nullopt;
        }
    }
    if (in.bad()) {
        set_failure(failure, name + ": cannot be read");
        return std::nullopt;
    }
    std::string reason;
    const auto document = parse_json_strictly(text, &reason);
    if (!document) {
        set_failure(failure, name + ": " + reason);
        return std::nullopt;
    }
    auto history = session_history_from_json(*document, &reason);
    if (!history) {
        set_failure(failure, name + ": " + reason);
        return std::nullopt;
    }
    for (const auto& [index, entry] : *history) {
        if (!is_valid_session_name(entry.session_settings.session_name)) {
            set_failure(failure,
                name + ": /" + std::to_string(index) + "/session_settings/session_name \""
                    + entry.session_settings.session_name + "\" is not allowed");
            return std::nullopt;
        }
    }
    return history;
}

SessionLoadResult load_sessions_from(const std::string& folder)
{
    SessionLoadResult result;
    std::map<std::string, std::filesystem::path> found;
    collect_session_files(std::filesystem::path(folder), found, result.failures);
    for (const auto& skipped : result.failures)
        cprint("Loading GTO Trainer sessions failed with:", skipped);
    for (const auto& [name, path] : found) {
        std::string failure;
        auto history = read_session_file(path.string(), &failure);
        if (!history) {
            cprint("Loading GTO Trainer sessions failed with:", failure);
            result.failures.push_back(failure);
            continue;
        }
        result.sessions.emplace(name, std::move(*history));
    }
    return result;
}

SessionHistories load_gto_trainer_sessions()
{
    auto result = load_sessions_from(SESSION_HISTORIES_PATH());
    std::lock_guard<std::mutex> lock(g_sessions_mutex);
    g_sessions = result.sessions;
    return std::move(result.sessions);
}

SessionHistories SESSION_HISTORIES()
{
    std::lock_guard<std::mutex> lock(g_sessions_mutex);
    return g_sessions;
}

} // namespace tv
