#pragma once

// A program folder for client tests: the stand-in's public key installed, a settings file with
// keep_me_logged_in, log files, and the message overlay routed to a recording controller.

#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/settings.h"
#include "renewing_controller.h"
#include "sources/error_handler.h"
#include "support/file_contents.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tv::test {

class ClientTestEnv {
public:
    // The public key file verifies the tokens the clients accept.
    bool set_up(const QString& public_key_file)
    {
        if (!m_dir.isValid())
            return false;
        const QString root = m_dir.path();
        QDir(root).mkpath("UserLoginSystem/Keys");
        QDir(root).mkpath("Resources/Logs");
        QFile::remove(root + "/UserLoginSystem/Keys/jwtRS256.key.pub");
        if (!QFile::copy(public_key_file, root + "/UserLoginSystem/Keys/jwtRS256.key.pub"))
            return false;
        init_folders_at(root.toStdString(), root.toStdString(), FolderLayout::DEVELOPMENT_RUN);
        if (!load_public_token_key())
            return false;
        set_config_file_path(settings_file_path());
        reset_settings();
        init_path(log_file().toStdString());
        init_error_path(error_file().toStdString());
        init_error_handler(&controller);
        return true;
    }

    void reset_settings()
    {
        QFile file(QString::fromStdString(settings_file_path()));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("language=en\nkeep_me_logged_in=True\n");
    }

    QString log_file() const { return m_dir.filePath("Resources/Logs/log.txt"); }
    QString error_file() const { return m_dir.filePath("Resources/Logs/errors.txt"); }
    QByteArray settings_text() const { return read_file(QString::fromStdString(settings_file_path())); }

    RenewingController controller;

private:
    QTemporaryDir m_dir;
};

// Grows with the file: what was appended since the mark.
class FileMark {
public:
    explicit FileMark(QString path)
        : m_path(std::move(path))
        , m_size(read_file(m_path).size())
    {
    }
    QByteArray added() const { return read_file(m_path).mid(m_size); }

private:
    QString m_path;
    int m_size;
};

// A fault scenario of one rule for requests of `type` ("*": every operation, "liveness": GET /).
inline QByteArray fault_rule(const std::string& type, nlohmann::json fields)
{
    fields["request_type"] = type;
    return QByteArray::fromStdString(
        nlohmann::json { { "faults", nlohmann::json::array({ fields }) } }.dump());
}

inline QByteArray answer_with(const std::string& type, int status, const std::string& body)
{
    return fault_rule(type, { { "status", status }, { "body", body } });
}

// A loopback port on which nothing listens.
inline int closed_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace tv::test
