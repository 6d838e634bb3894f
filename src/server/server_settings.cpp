/*
 * Reads the server host, port and CA file from a key=value text file and holds one shared copy of
 * the settings. read_server_settings only returns what it parsed; a caller has to pass it to
 * set_server_settings before server_settings() gives it out. The shared copy is guarded by
 * settings_mutex and handed out by value, so callers never hold a reference into it.
 */
#include "server/server_settings.h"

#include "foundation/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace tv {

namespace {

std::mutex settings_mutex;
ServerSettings current_settings;

std::string trimmed(const QByteArray& text)
{
    return text.trimmed().toStdString();
}

} // namespace

ServerSettings read_server_settings(const std::string& client_config_path)
{
    ServerSettings settings;
    settings.port = DEFAULT_SERVER_PORT;
    QFile file(QString::fromStdString(client_config_path));
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    const QDir folder = QFileInfo(file).absoluteDir();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // Splits at the first '=', so a value may itself contain one. Of repeated keys the last
        // one wins.
        const int equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const std::string key = trimmed(line.left(equals));
        const std::string value = trimmed(line.mid(equals + 1));
        if (key == "server_host") {
            settings.host = value;
        } else if (key == "server_port") {
            bool ok = false;
            const int port = QString::fromStdString(value).toInt(&ok);
            // A missing line keeps the default port, but a bad one clears it: 70000 or "80x" gives
            // no port.
            settings.port = ok && port > 0 && port < 65536 ? std::optional<int>(port) : std::nullopt;
            // Without a usable port the client never connects, so the start shows the maintenance screen.
            if (!settings.port)
                log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::CRITICAL,
                    "[BASECLIENT] server_port in client_config.txt is no port number: " + value);
        } else if (key == "server_ca_file") {
            // A relative path counts from the config file's folder, not from the working
            // directory.
            settings.ca_file = value.empty()
                ? std::string()
                : QDir::cleanPath(folder.absoluteFilePath(QString::fromStdString(value))).toStdString();
        }
    }
    return settings;
}

void set_server_settings(const ServerSettings& settings)
{
    std::lock_guard<std::mutex> lock(settings_mutex);
    current_settings = settings;
}

ServerSettings server_settings()
{
    std::lock_guard<std::mutex> lock(settings_mutex);
    return current_settings;
}

} // namespace tv
