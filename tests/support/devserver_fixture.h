#pragma once

#include "foundation/json.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace tv::test {

// Which certificate the server presents. Only Trusted passes a client that trusts ca_file()
// and connects to host(); each other one fails exactly one check.
enum class ServerCertificate {
    Trusted, // localhost and 127.0.0.1, signed by the test authority
    UntrustedAuthority, // localhost, signed by an authority that nobody trusts
    OtherHost, // signed by the test authority, issued for another host name
    Expired, // localhost, signed by the test authority, validity ended yesterday
};

// The key a minted token is signed with.
enum class TokenKey { Server, Foreign };

struct DevServerOptions {
    ServerCertificate certificate = ServerCertificate::Trusted;
    qint64 access_lifetime = 900;
    qint64 refresh_lifetime = 86400;
    QString software_version; // empty: the server's default, the project version
    QByteArray faults; // initial fault scenario (JSON); empty: none
    bool seed_demo = true;
    QString update_store; // folder served under GET /updates/; empty: no update store
    int idle_timeout = 0; // seconds an idle connection stays open; 0: the server's default
    int threads = 0; // connections served at once; 0: the server's default
    int login_wait = 0; // seconds a login waits for its account's running checks; 0: the server's default
};

// Runs the stand-in server on 127.0.0.1 for one test: fresh database, outbox and fault file in a
// temporary folder, TLS and token keys generated at test time (once per process), and the request
// log at hand. The destructor stops the server.
class DevServerFixture {
public:
    explicit DevServerFixture(DevServerOptions options = {});
    ~DevServerFixture();
    DevServerFixture(const DevServerFixture&) = delete;
    DevServerFixture& operator=(const DevServerFixture&) = delete;

    // Starts the server and waits until GET / answers; false with error() on failure.
    bool start();
    // SIGTERM and wait; true when the server ended cleanly (exit code 0).
    bool stop();
    // Stops and starts again on the same port with the same database.
    bool restart();
    bool is_running() const;
    // The server's process id while it runs (for memory figures); 0 otherwise.
    qint64 process_id() const { return m_process ? m_process->processId() : 0; }
    QString error() const { return m_error; }
    // Everything the server printed (ready line, request lines, errors).
    QByteArray server_output() const;

    QString host() const { return QStringLiteral("localhost"); }
    QString address() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString base_url() const;
    // The test authority that signs the Trusted, OtherHost and Expired certificates.
    QString ca_file() const;
    // PEM public key that verifies the server's tokens.
    QString public_key_file() const;
    QString foreign_public_key_file() const;
    // client_config.txt lines that point a client at this server.
    QString client_config_text() const;
    bool write_client_config(const QString& path) const;

    // The test material itself, for servers of the tests' own: the certificate clients trusting
    // ca_file() accept, and its private key.
    static QString certificate_file(ServerCertificate which);
    static QString server_key_file();

    static QString demo_user() { return QStringLiteral("demo"); }
    static QString demo_password() { return QStringLiteral("Tarnvale-demo-1"); }
    static QString demo_email() { return QStringLiteral("demo@example.com"); }

    QString database_file() const;
    QString outbox_dir() const;
    // Contents of the mails in the outbox, oldest first.
    QStringList mails() const;
    QString latest_mail_to(const QString& email) const;
    static QString activation_code_in(const QString& mail);
    static QString new_password_in(const QString& mail);

    // Request lines since the fixture's own liveness probe of the latest start.
    QStringList request_log() const;
    // How many of those lines carry "type=<request_type>" ("liveness" for GET /).
    int request_count(const QString& request_type) const;
    QString request_log_file() const;

    // Connections to the server that it still holds open (its own ends, as the system lists them): once
    // it has closed an idle connection, that one is gone from the count whatever the client does.
    int open_connections() const;

    // Replaces the fault scenario; the server reads it again at every request.
    bool set_faults(const QByteArray& json);
    bool clear_faults();

    // Tokens shaped as the caller wants them: any claims, any "alg" text. "RS256" signs with the
    // chosen key, "HS256" is keyed with the bytes of the public key file, any other alg gets an
    // empty signature.
    std::string mint_token(const nlohmann::json& claims, const std::string& alg = "RS256",
        TokenKey key = TokenKey::Server) const;
    // A token like the server's own: sub, type, iat, exp = now + expires_in.
    std::string token_for(const std::string& user, qint64 expires_in, const std::string& type = "access",
        TokenKey key = TokenKey::Server) const;

private:
    bool launch(quint16 port);
    bool probe();

    DevServerOptions m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    int m_log_mark = 0;
    QString m_error;
};

} // namespace tv::test
