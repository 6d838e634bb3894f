#include "support/devserver_fixture.h"
#include "support/file_contents.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <sqlite3.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace tv::test {

namespace {

constexpr long kDay = 24 * 3600;

QString tools_program()
{
    return QStringLiteral(TARNVALE_TOOLS_DIR "/tarnvale-devserver");
}

std::string base64url(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

bool write_text(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

bool write_key(const QString& path, EVP_PKEY* key, bool private_part)
{
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    const int ok = private_part ? PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr)
                                : PEM_write_PUBKEY(f, key);
    std::fclose(f);
    return ok == 1;
}

bool write_cert(const QString& path, X509* cert)
{
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    const int ok = PEM_write_X509(f, cert);
    std::fclose(f);
    return ok == 1;
}

bool add_extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for `key`; self-signed when no issuer is given.
X509* make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, bool authority,
    const char* alt_names, long not_before, long not_after)
{
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert), not_before);
    X509_gmtime_adj(X509_getm_notAfter(cert), not_after);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    bool ok = add_extension(cert, signer, NID_subject_key_identifier, "hash");
    if (authority) {
        ok = ok && add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE")
            && add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && add_extension(cert, signer, NID_basic_constraints, "CA:FALSE")
            && add_extension(cert, signer, NID_key_usage, "critical,digitalSignature")
            && add_extension(cert, signer, NID_ext_key_usage, "serverAuth")
            && add_extension(cert, signer, NID_subject_alt_name, alt_names)
            && add_extension(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    if (!ok || X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) == 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

// Keys and certificates, made once per test process: key generation is the slow part.
struct Material {
    QTemporaryDir dir;
    bool ok = false;
    QString error;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

const Material& material()
{
    static Material m;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!m.dir.isValid()) {
            m.error = QStringLiteral("cannot make a temporary folder for keys");
            return;
        }
        EVP_PKEY* ca_key = EVP_EC_gen("P-256");
        EVP_PKEY* rogue_key = EVP_EC_gen("P-256");
        EVP_PKEY* server_key = EVP_EC_gen("P-256");
        EVP_PKEY* token_key = EVP_RSA_gen(2048);
        EVP_PKEY* foreign_key = EVP_RSA_gen(2048);
        X509 *ca = nullptr, *rogue = nullptr, *trusted = nullptr, *untrusted = nullptr, *other = nullptr,
             *expired = nullptr;
        if (ca_key && rogue_key && server_key && token_key && foreign_key) {
            ca = make_cert(
                ca_key, "Tarnvale test authority", nullptr, nullptr, true, nullptr, -60 * kDay, 30 * kDay);
            rogue = make_cert(rogue_key, "Untrusted test authority", nullptr, nullptr, true, nullptr,
                -60 * kDay, 30 * kDay);
        }
        if (ca && rogue) {
            const char* local = "DNS:localhost,IP:127.0.0.1";
            trusted = make_cert(server_key, "localhost", ca, ca_key, false, local, -kDay, 30 * kDay);
            untrusted = make_cert(server_key, "localhost", rogue, rogue_key, false, local, -kDay, 30 * kDay);
            other = make_cert(
                server_key, "other.invalid", ca, ca_key, false, "DNS:other.invalid", -kDay, 30 * kDay);
            expired = make_cert(server_key, "localhost", ca, ca_key, false, local, -30 * kDay, -kDay);
        }
        m.ok = trusted && untrusted && other && expired && write_cert(m.path("ca.pem"), ca)
            && write_cert(m.path("rogue-ca.pem"), rogue) && write_key(m.path("server.key"), server_key, true)
            && write_cert(m.path("cert-trusted.pem"), trusted)
            && write_cert(m.path("cert-untrusted.pem"), untrusted)
            && write_cert(m.path("cert-otherhost.pem"), other)
            && write_cert(m.path("cert-expired.pem"), expired)
            && write_key(m.path("token.key"), token_key, true)
            && write_key(m.path("token.pub"), token_key, false)
            && write_key(m.path("foreign.key"), foreign_key, true)
            && write_key(m.path("foreign.pub"), foreign_key, false);
        if (!m.ok)
            m.error = QStringLiteral("cannot make the test keys and certificates");
        for (X509* c : { ca, rogue, trusted, untrusted, other, expired })
            X509_free(c);
        for (EVP_PKEY* k : { ca_key, rogue_key, server_key, token_key, foreign_key })
            EVP_PKEY_free(k);
    });
    return m;
}

// The server ends with the process that started it, even one that aborts. The signal comes when the
// starting thread ends: fixtures are started and stopped on one thread.
class ServerProcess : public QProcess {
public:
    ServerProcess()
        : m_parent(::getpid())
    {
    }

protected:
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the line above.
        if (::getppid() != m_parent)
            ::_exit(1);
    }

private:
    pid_t m_parent;
};

const char* certificate_name(ServerCertificate which)
{
    switch (which) {
    case ServerCertificate::Trusted: return "cert-trusted.pem";
    case ServerCertificate::UntrustedAuthority: return "cert-untrusted.pem";
    case ServerCertificate::OtherHost: return "cert-otherhost.pem";
    case ServerCertificate::Expired: return "cert-expired.pem";
    }
    return "cert-trusted.pem";
}

std::string rsa_sign(const QString& key_path, const std::string& input)
{
    FILE* f = std::fopen(key_path.toLocal8Bit().constData(), "rb");
    if (!f)
        return {};
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    std::string signature;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t length = 0;
    if (key && ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestSign(
               ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()), input.size())
            == 1) {
        signature.resize(length);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
            reinterpret_cast<const unsigned char*>(input.data()), input.size());
        signature.resize(length);
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return signature;
}

// The account id the server gave `user`, read from its database; empty when there is none.
std::string account_id_in(const QString& database, const std::string& user)
{
    sqlite3* db = nullptr;
    std::string id;
    if (sqlite3_open_v2(database.toLocal8Bit().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT account_id FROM users WHERE username = ?", -1, &stmt, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(stmt, 1, user.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            id = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return id;
}

std::string hmac_sha256(const QByteArray& key, const std::string& input)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), key.size(), reinterpret_cast<const unsigned char*>(input.data()),
        input.size(), out, &length);
    return std::string(reinterpret_cast<char*>(out), length);
}

} // namespace

DevServerFixture::DevServerFixture(DevServerOptions options)
    : m_options(std::move(options))
{
}

DevServerFixture::~DevServerFixture()
{
    stop();
}

QString DevServerFixture::base_url() const
{
    return QStringLiteral("https://localhost:%1").arg(m_port);
}

QString DevServerFixture::ca_file() const
{
    return material().path("ca.pem");
}

QString DevServerFixture::certificate_file(ServerCertificate which)
{
    return material().path(certificate_name(which));
}

QString DevServerFixture::server_key_file()
{
    return material().path("server.key");
}

QString DevServerFixture::public_key_file() const
{
    return material().path("token.pub");
}

QString DevServerFixture::foreign_public_key_file() const
{
    return material().path("foreign.pub");
}

QString DevServerFixture::client_config_text() const
{
    return QStringLiteral("server_host=%1\nserver_port=%2\nserver_ca_file=%3\n")
        .arg(host())
        .arg(m_port)
        .arg(ca_file());
}

bool DevServerFixture::write_client_config(const QString& path) const
{
    return write_text(path, client_config_text().toUtf8());
}

QString DevServerFixture::database_file() const
{
    return m_dir.filePath(QStringLiteral("accounts.sqlite"));
}

QString DevServerFixture::outbox_dir() const
{
    return m_dir.filePath(QStringLiteral("outbox"));
}

QString DevServerFixture::request_log_file() const
{
    return m_dir.filePath(QStringLiteral("requests.log"));
}

QByteArray DevServerFixture::server_output() const
{
    return read_file(m_dir.filePath(QStringLiteral("output.txt")));
}

bool DevServerFixture::start()
{
    if (is_running())
        return true;
    return launch(0);
}

bool DevServerFixture::restart()
{
    const quint16 port = m_port;
    stop();
    return launch(port);
}

bool DevServerFixture::is_running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool DevServerFixture::stop()
{
    if (!m_process)
        return true;
    bool clean = true;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(15000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
            clean = false;
        }
    }
    clean = clean && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    m_process.reset();
    return clean;
}

bool DevServerFixture::launch(quint16 port)
{
    const Material& keys = material();
    if (!keys.ok) {
        m_error = keys.error;
        return false;
    }
    if (!m_dir.isValid() || !QDir().mkpath(outbox_dir())) {
        m_error = QStringLiteral("cannot make the server's temporary folder");
        return false;
    }
    const QString faults = m_dir.filePath(QStringLiteral("faults.json"));
    if (!QFile::exists(faults) && !write_text(faults, m_options.faults)) {
        m_error = QStringLiteral("cannot write the fault scenario");
        return false;
    }
    const QString output = m_dir.filePath(QStringLiteral("output.txt"));
    QFile::remove(output);

    QStringList args = {
        QStringLiteral("--host"),
        address(),
        QStringLiteral("--port"),
        QString::number(port),
        QStringLiteral("--cert"),
        keys.path(certificate_name(m_options.certificate)),
        QStringLiteral("--key"),
        keys.path("server.key"),
        QStringLiteral("--token-key"),
        keys.path("token.key"),
        QStringLiteral("--db"),
        database_file(),
        QStringLiteral("--outbox"),
        outbox_dir(),
        QStringLiteral("--faults"),
        faults,
        QStringLiteral("--log"),
        request_log_file(),
        QStringLiteral("--access-lifetime"),
        QString::number(m_options.access_lifetime),
        QStringLiteral("--refresh-lifetime"),
        QString::number(m_options.refresh_lifetime),
    };
    if (!m_options.software_version.isEmpty())
        args << QStringLiteral("--software-version") << m_options.software_version;
    if (m_options.idle_timeout > 0)
        args << QStringLiteral("--idle-timeout") << QString::number(m_options.idle_timeout);
    if (m_options.threads > 0)
        args << QStringLiteral("--threads") << QString::number(m_options.threads);
    if (m_options.login_wait > 0)
        args << QStringLiteral("--login-wait") << QString::number(m_options.login_wait);
    if (!m_options.update_store.isEmpty())
        args << QStringLiteral("--update-store") << m_options.update_store;
    if (m_options.seed_demo)
        args << QStringLiteral("--seed-demo")
             << demo_user() + QLatin1Char(':') + demo_password() + QLatin1Char(':') + demo_email();

    m_process = std::make_unique<ServerProcess>();
    // Files, not pipes: a test that never runs an event loop must not stall the server's output.
    m_process->setStandardOutputFile(output);
    m_process->setStandardErrorFile(output, QIODevice::Append);
    m_process->start(tools_program(), args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1").arg(tools_program());
        m_process.reset();
        return false;
    }

    static const QRegularExpression ready(QStringLiteral("listening on https://[^\\s]+:(\\d+)"));
    QElapsedTimer waited;
    waited.start();
    while (true) {
        const auto match = ready.match(QString::fromUtf8(server_output()));
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            break;
        }
        if (m_process->state() == QProcess::NotRunning || waited.elapsed() > 20000) {
            m_error = QStringLiteral("server did not come up: %1").arg(QString::fromUtf8(server_output()));
            stop();
            return false;
        }
        m_process->waitForFinished(20);
    }
    if (!probe()) {
        stop();
        return false;
    }
    m_log_mark = QString::fromUtf8(read_file(request_log_file()))
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                     .size();
    return true;
}

// GET / over TLS, verified against what the chosen certificate is meant to pass.
bool DevServerFixture::probe()
{
    const Material& keys = material();
    QString ca = keys.path("ca.pem");
    std::string expected_host = "localhost";
    time_t verify_time = 0;
    switch (m_options.certificate) {
    case ServerCertificate::Trusted: break;
    case ServerCertificate::UntrustedAuthority: ca = keys.path("rogue-ca.pem"); break;
    case ServerCertificate::OtherHost: expected_host = "other.invalid"; break;
    case ServerCertificate::Expired: verify_time = std::time(nullptr) - 10 * kDay; break;
    }

    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_load_verify_locations(ctx, ca.toLocal8Bit().constData(), nullptr);
    if (verify_time)
        X509_VERIFY_PARAM_set_time(SSL_CTX_get0_param(ctx), verify_time);
    const std::string target = address().toStdString() + ":" + std::to_string(m_port);
    BIO* bio = BIO_new_ssl_connect(ctx);
    SSL* ssl = nullptr;
    BIO_get_ssl(bio, &ssl);
    SSL_set_tlsext_host_name(ssl, expected_host.c_str());
    SSL_set1_host(ssl, expected_host.c_str());
    BIO_set_conn_hostname(bio, target.c_str());
    std::string answer;
    if (BIO_do_connect(bio) == 1 && BIO_do_handshake(bio) == 1) {
        const std::string request = "GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        BIO_write(bio, request.data(), static_cast<int>(request.size()));
        char buffer[512];
        int n = 0;
        while ((n = BIO_read(bio, buffer, sizeof buffer)) > 0)
            answer.append(buffer, static_cast<std::size_t>(n));
    } else {
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        answer = text;
    }
    BIO_free_all(bio);
    SSL_CTX_free(ctx);
    ERR_clear_error();
    // A fault scenario may change the liveness answer; any HTTP answer means the server is up.
    if (answer.rfind("HTTP/1.1 ", 0) == 0)
        return true;
    m_error = QStringLiteral("liveness probe failed: %1").arg(QString::fromStdString(answer));
    return false;
}

QStringList DevServerFixture::mails() const
{
    QDir dir(outbox_dir());
    QStringList out;
    for (const QString& name : dir.entryList({ QStringLiteral("*.eml") }, QDir::Files, QDir::Name))
        out << QString::fromUtf8(read_file(dir.filePath(name)));
    return out;
}

QString DevServerFixture::latest_mail_to(const QString& email) const
{
    const QStringList all = mails();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (it->startsWith(QStringLiteral("To: ") + email + QStringLiteral("\r\n"), Qt::CaseInsensitive))
            return *it;
    return {};
}

QString DevServerFixture::activation_code_in(const QString& mail)
{
    static const QRegularExpression code(QStringLiteral("activation code is: ([A-Z0-9]{6})"));
    return code.match(mail).captured(1);
}

QString DevServerFixture::new_password_in(const QString& mail)
{
    static const QRegularExpression password(QStringLiteral("new password is: (\\S+)"));
    return password.match(mail).captured(1);
}

QStringList DevServerFixture::request_log() const
{
    const QStringList lines
        = QString::fromUtf8(read_file(request_log_file())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(m_log_mark);
}

int DevServerFixture::request_count(const QString& request_type) const
{
    const QString needle = QStringLiteral(" type=") + request_type + QLatin1Char(' ');
    int count = 0;
    for (const QString& line : request_log())
        count += line.contains(needle) ? 1 : 0;
    return count;
}

int DevServerFixture::open_connections() const
{
    // Lines of /proc/net/tcp: "sl local_address rem_address st ...", addresses as hex "IP:PORT"; state 01
    // is an established connection.
    const QString port = QStringLiteral(":%1").arg(m_port, 4, 16, QLatin1Char('0')).toUpper();
    int count = 0;
    const QStringList lines = QString::fromLatin1(read_file(QStringLiteral("/proc/net/tcp"))).split('\n');
    for (const QString& line : lines) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() > 3 && fields[1].endsWith(port) && fields[3] == QLatin1String("01"))
            ++count;
    }
    return count;
}

bool DevServerFixture::set_faults(const QByteArray& json)
{
    // Written whole and renamed, so the server never reads half a scenario.
    const QString path = m_dir.filePath(QStringLiteral("faults.json"));
    const QString temp = path + QStringLiteral(".new");
    return write_text(temp, json) && (!QFile::exists(path) || QFile::remove(path))
        && QFile::rename(temp, path);
}

bool DevServerFixture::clear_faults()
{
    return set_faults(QByteArray());
}

std::string DevServerFixture::mint_token(
    const nlohmann::json& claims, const std::string& alg, TokenKey key) const
{
    const nlohmann::ordered_json header = { { "alg", alg }, { "typ", "JWT" } };
    const std::string input = base64url(header.dump()) + "." + base64url(claims.dump());
    const Material& keys = material();
    std::string signature;
    if (alg == "RS256")
        signature = rsa_sign(keys.path(key == TokenKey::Server ? "token.key" : "foreign.key"), input);
    else if (alg == "HS256")
        signature
            = hmac_sha256(read_file(keys.path(key == TokenKey::Server ? "token.pub" : "foreign.pub")), input);
    return input + "." + base64url(signature);
}

std::string DevServerFixture::token_for(
    const std::string& user, qint64 expires_in, const std::string& type, TokenKey key) const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    nlohmann::ordered_json claims;
    claims["sub"] = user;
    claims["type"] = type;
    claims["iat"] = now;
    claims["exp"] = now + expires_in;
    // The server ties tokens to the account's id, fixed when the account was made.
    const std::string account_id = account_id_in(database_file(), user);
    if (!account_id.empty())
        claims["aid"] = account_id;
    return mint_token(claims, "RS256", key);
}

} // namespace tv::test
