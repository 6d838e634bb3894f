/*
 * Finds, downloads and installs a signed update package. read_client_config() gathers the
 * settings; update_check() fetches the manifest and its signature and returns a ProgramUpdate only
 * for a newer version. download() then stores the package as a .part file on a thread of its own,
 * checks it and renames it, and install() hashes it again first. The signature covers the manifest
 * and the manifest's SHA-256 covers the package, so both rest on the public key. ProgramUpdate
 * keeps a reference to its UpdateClient, which must outlive it.
 */
#include "shell/updater_client.h"

#include "foundation/json.h"
#include "server/tls_authorities.h"

#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/settings.h"
#include "server/server_settings.h"
#include "shell/update_signing_key.h"

#include <QByteArray>

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tv {

namespace fs = std::filesystem;

namespace {

// Both texts are collected in memory, so their size is capped before anything about them is
// verified. A 64-byte signature takes 88 Base64 characters, well under its cap.
constexpr std::size_t MANIFEST_LIMIT = 64 * 1024;
constexpr std::size_t SIGNATURE_LIMIT = 1024;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Blanks and line ends around the text are dropped, but a foreign character inside it fails the
// whole decoding instead of being skipped. Callers still check the decoded length.
std::optional<QByteArray> strict_base64(const std::string& text)
{
    const auto result = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(trimmed(text)), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// The name becomes part of a store URL and, for a package, of a path in the download folder.
// Slashes, backslashes, percent signs and the two dot names are refused so that it stays a single
// component of either.
bool is_plain_file_name(const std::string& name)
{
    if (name.empty() || name.size() > 128 || name == "." || name == "..")
        return false;
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '.' || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// Lower case only: sha256_of_file() writes lower-case digits and the two are compared as plain
// strings.
bool is_sha256_hex(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_text_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    if (file)
        bytes << file.rdbuf();
    return bytes.str();
}

// The state curl hands back to the callbacks during one request. Either memory or file is set as
// the destination; write_body() falls back to file when memory is null, so one of them must be
// there.
struct Transfer {
    UpdateClient* client = nullptr;
    std::string* memory = nullptr;
    std::FILE* file = nullptr;
    std::size_t limit = 0;
    std::int64_t received = 0;
    bool too_large = false;
    std::function<void(std::int64_t)> on_bytes;
};

size_t write_body(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Checked before anything is stored: with a limit of 1024 and 1000 bytes received, a block of
    // 30 would make 1030, so the whole block is dropped. Returning a count other than the block's
    // size makes curl end the transfer with a write error; too_large lets the caller name the real
    // cause.
    if (t->received + static_cast<std::int64_t>(bytes) > static_cast<std::int64_t>(t->limit)) {
        t->too_large = true;
        return 0;
    }
    if (t->memory)
        t->memory->append(data, bytes);
    else if (std::fwrite(data, 1, bytes, t->file) != bytes)
        return 0;
    t->received += static_cast<std::int64_t>(bytes);
    if (t->on_bytes)
        t->on_bytes(t->received);
    return bytes;
}

int transfer_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero result makes curl abort. Curl calls this also while no data arrives, so a cancel
    // reaches a stalled transfer too.
    return static_cast<Transfer*>(user)->client->is_cancelled() ? 1 : 0;
}

// A GET handle over verified HTTPS only, writing into the transfer; `authorities` are extra PEM ones.
CURL* make_handle(const std::string& url, Transfer& transfer, const std::string& authorities)
{
    // The handle keeps the address of the transfer, which therefore has to live until the caller
    // has cleaned the handle up.
    init_curl_once();
    CURL* h = curl_easy_init();
    if (!h)
        return nullptr;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // Requests run on worker threads, where curl's signal-based time-outs must not be used.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // A redirect is not followed, so the request stays with the address it was given. FAILONERROR
    // turns a status of 400 or above into an error code, so an error page is not taken for the
    // file.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, transfer_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    use_trusted_authorities(h, authorities);
    return h;
}

} // namespace

ClientConfig read_client_config()
{
    ClientConfig config;
    config.APP_NAME = APP_NAME;
    // A missing or blank setting adds no address.
    if (const auto url = read_config_value(CONFIG_KEY_UPDATE_STORE_URL); url && !trimmed(*url).empty())
        config.UPDATE_URLS.push_back(trimmed(*url));
    config.PUBLIC_KEY = built_in_update_public_key();
    // Whoever can edit the settings file must not be able to bring their own signer: the file may
    // name the built-in key again, or nothing; any other key turns updates off.
    if (const auto key = read_config_value(CONFIG_KEY_UPDATE_PUBLIC_KEY);
        key && !trimmed(*key).empty() && trimmed(*key) != config.PUBLIC_KEY) {
        // With an empty key update_check() returns before it sends any request.
        config.PUBLIC_KEY.clear();
        oprint(std::string("[UPDATER] The settings name an update key other than the program's own (")
            + CONFIG_KEY_UPDATE_PUBLIC_KEY + "): no update is taken");
    }
    config.ca_file = server_settings().ca_file;
    config.download_folder = basedir() + "/Build";
    config.install_folder = root_dir();
    config.log_path = UPDATER_PATH();
    return config;
}

// Splits at the dots: "1.12.3" gives {1, 12, 3}. Anything but digits between dots gives no
// version, as do empty parts, so "", "1." and "1..2" are refused.
std::optional<std::vector<int>> parse_version(const std::string& text)
{
    std::vector<int> parts;
    std::size_t start = 0;
    // The bound includes text.size() so that a trailing dot yields one more, empty part and is
    // refused. After a normal last part, start is size + 1 and the loop ends.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string part = text.substr(start, end - start);
        // Six digits at most keep the value at 999999 or below, which std::stoi can hold.
        if (part.empty() || part.size() > 6)
            return std::nullopt;
        for (char c : part)
            if (c < '0' || c > '9')
                return std::nullopt;
        parts.push_back(std::stoi(part));
        start = end + 1;
    }
    return parts;
}

// Parts compare as numbers from the left, so 1.10 is newer than 1.9. Missing parts count as 0,
// which makes 1.2 equal to 1.2.0.
int compare_versions(const std::vector<int>& a, const std::vector<int>& b)
{
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Checks the key, then the signature over the exact bytes received, and only then parses those
// bytes. Reformatting the JSON after signing, even by one space, breaks the match. Every refusal
// returns nothing with its reason in error; success clears error.
std::optional<UpdateManifest> verify_manifest(const std::string& manifest_bytes,
    const std::string& signature_text, const std::string& public_key_base64, std::string& error)
{
    const auto key = strict_base64(public_key_base64);
    // An unpadded key of 43 characters carries 258 bits: the 32 bytes and two spare bits.
    if (!key || key->size() != 32) {
        error = "the update public key is not a 32-byte Ed25519 key in Base64";
        return std::nullopt;
    }
    const auto signature = strict_base64(signature_text);
    if (!signature || signature->size() != 64) {
        error = "the manifest signature is not a 64-byte Ed25519 signature in Base64";
        return std::nullopt;
    }
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
        reinterpret_cast<const unsigned char*>(key->constData()), static_cast<size_t>(key->size()));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, hence the null digest argument, and verifies the message
    // in one call. Only a result of 1 is a match, since OpenSSL reports errors with other values.
    // The chain stops at a failed allocation, and both free calls accept null.
    const bool verified = pkey && ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1
        && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature->constData()),
               static_cast<size_t>(signature->size()),
               reinterpret_cast<const unsigned char*>(manifest_bytes.data()), manifest_bytes.size())
            == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    if (!verified) {
        error = "the manifest signature does not match the update public key";
        return std::nullopt;
    }

    // Parsing with exceptions off gives a discarded value for broken JSON. It is not an object, so
    // every field below stays unread and the final check refuses the manifest.
    const auto json = nlohmann::json::parse(manifest_bytes, nullptr, false);
    const auto text = [&json](const char* field) -> std::string {
        return json.is_object() && json.contains(field) && json[field].is_string()
            ? json[field].get<std::string>()
            : std::string();
    };
    UpdateManifest manifest;
    manifest.name = text("name");
    manifest.version = text("version");
    manifest.package = text("package");
    manifest.sha256 = text("sha256");
    // A number too large for a signed 64-bit value turns negative here and is caught by the size
    // check below.
    if (json.is_object() && json.contains("size") && json["size"].is_number_integer())
        manifest.size = json["size"].get<std::int64_t>();
    // This field may be absent, and the manifest then keeps its default. When present it must be a
    // whole number from 1 to MAX_UNPACKED_SIZE; a negative or fractional one is not an unsigned
    // number and is refused.
    if (json.is_object() && json.contains("unpacked_size")) {
        if (!json["unpacked_size"].is_number_unsigned() || json["unpacked_size"].get<std::uint64_t>() == 0
            || json["unpacked_size"].get<std::uint64_t>() > static_cast<std::uint64_t>(MAX_UNPACKED_SIZE)) {
            error = "the manifest declares an unpacked size out of range";
            return std::nullopt;
        }
        manifest.unpacked_size = json["unpacked_size"].get<std::int64_t>();
    }
    if (manifest.name.empty() || !parse_version(manifest.version) || !is_plain_file_name(manifest.package)
        || !is_sha256_hex(manifest.sha256) || manifest.size <= 0) {
        error = "the manifest lacks a name, version, package, size or sha256 of the expected form";
        return std::nullopt;
    }
    error.clear();
    return manifest;
}

// Returns 64 lower-case hex digits, or an empty string on failure. An empty result can never equal
// a manifest's hash, which verify_manifest() has held to 64 digits, so callers need no separate
// error check.
std::string sha256_of_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return {};
    }
    std::vector<char> buffer(64 * 1024);
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last, short read sets the stream's fail state but still delivers bytes, so they are
        // hashed before the loop condition is tested again.
        if (file.gcount() > 0)
            EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(file.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The loop also ends on a read error; only reaching the end of the file makes the digest
    // count.
    const bool ok = file.eof() && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0x3f becomes "3" and then "f".
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xf];
    }
    return out;
}

ProgramUpdate::ProgramUpdate(UpdateClient& client, UpdateManifest manifest, std::string package_url)
    : m_client(client)
    , m_manifest(std::move(manifest))
    , m_url(std::move(package_url))
{
}

ProgramUpdate::~ProgramUpdate()
{
    // Waits for the download to end. Cancelling the client beforehand keeps this wait short.
    if (m_thread.joinable())
        m_thread.join();
}

std::string ProgramUpdate::failure() const
{
    // The text is written on the download thread and read from others.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

std::string ProgramUpdate::package_path() const
{
    return m_client.config().download_folder + "/" + m_manifest.package;
}

void ProgramUpdate::download()
{
    State idle = State::IDLE;
    // Only the step from IDLE starts a thread, so a second call does nothing and a failed update
    // is not started again through this object.
    if (!m_state.compare_exchange_strong(idle, State::DOWNLOADING))
        return;
    m_thread = std::thread([this] { run_download(); });
}

void ProgramUpdate::fail(const std::string& reason)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failure = reason;
    }
    m_client.log("download failed: " + reason);
    DownloadProgress progress;
    progress.total = m_manifest.size;
    progress.status = "failed";
    m_client.report(progress);
    // Set last, so that whoever sees FAILED finds the reason already stored.
    m_state = State::FAILED;
}

void ProgramUpdate::run_download()
{
    const std::string final_path = package_path();
    const std::string part_path = final_path + ".part";
    std::error_code ec;
    fs::create_directories(m_client.config().download_folder, ec);
    std::string error;
    // A setting of zero or less still gives one attempt.
    const int tries = std::max(1, m_client.config().MAX_DOWNLOAD_RETRIES);
    for (int attempt = 1; attempt <= tries && !m_client.is_cancelled(); ++attempt) {
        m_client.log("downloading " + m_url + " (attempt " + std::to_string(attempt) + ")");
        // Each attempt rewrites the .part file from its first byte. The error text is cleared on
        // success, so after the loop it tells how the last attempt ended.
        m_client.fetch_to_file(m_url, part_path, m_manifest.size, error);
        if (error.empty())
            break;
        m_client.log("attempt " + std::to_string(attempt) + " failed: " + error);
    }
    if (!error.empty()) {
        fs::remove(part_path, ec);
        fail("the package could not be downloaded: " + error);
        return;
    }
    // The cheapest check comes first; the hash and the look at the entries each have to read the
    // package. A file that cannot be measured fails here as well.
    if (static_cast<std::int64_t>(fs::file_size(part_path, ec)) != m_manifest.size || ec) {
        fs::remove(part_path, ec);
        fail("the package does not have the size its manifest names");
        return;
    }
    if (sha256_of_file(part_path) != m_manifest.sha256) {
        fs::remove(part_path, ec);
        fail("the package does not match the SHA-256 of its manifest");
        return;
    }
    if (std::string problem = check_package_entries(part_path, m_manifest.unpacked_size); !problem.empty()) {
        fs::remove(part_path, ec);
        fail(problem);
        return;
    }
    // The package gets its final name only after all checks have passed, so an unfinished download
    // stays recognisable by its .part ending.
    fs::rename(part_path, final_path, ec);
    if (ec) {
        fail("the package could not be stored: " + ec.message());
        return;
    }
    m_client.log("download complete: " + m_manifest.package);
    DownloadProgress progress;
    progress.total = progress.downloaded = m_manifest.size;
    progress.status = "finished";
    progress.percent_complete = 100.0;
    m_client.report(progress);
    // Set after the rename, because the watcher announces the update as soon as it sees COMPLETE
    // and install() then looks for the final name.
    m_state = State::COMPLETE;
}

// Does both steps on the calling thread and restarts only if the install reported no problem. The
// text returned is empty on success.
std::string ProgramUpdate::extract_restart()
{
    std::string problem = install();
    if (problem.empty())
        m_client.restart();
    return problem;
}

std::string ProgramUpdate::install()
{
    if (!is_downloaded())
        return "the package is not downloaded";
    // The file could have changed on disk since the download was checked.
    const std::string path = package_path();
    if (sha256_of_file(path) != m_manifest.sha256) {
        m_client.log("install refused: the package no longer matches its SHA-256");
        return "the package does not match the SHA-256 of its manifest";
    }
    const std::string problem = install_package(
        path, m_client.config().install_folder, m_manifest.unpacked_size, m_client.m_install_probe);
    if (!problem.empty()) {
        m_client.log("install failed: " + problem);
        return problem;
    }
    m_client.log("installed version " + m_manifest.version);
    return {};
}

UpdateClient::UpdateClient(ClientConfig config, std::function<void()> restart)
    : m_config(std::move(config))
    , m_restart(std::move(restart))
{
}

UpdateClient::~UpdateClient() = default;

void UpdateClient::add_progress_hook(ProgressCallback callback)
{
    std::lock_guard<std::mutex> lock(m_hooks_mutex);
    m_hooks.push_back(std::move(callback));
}

void UpdateClient::report(const DownloadProgress& progress)
{
    std::vector<ProgressCallback> hooks;
    {
        std::lock_guard<std::mutex> lock(m_hooks_mutex);
        // The hooks run on a copy, outside the lock, so a hook may register another without a
        // deadlock. One added during a report is first called by the next. They run on the
        // reporting thread.
        hooks = m_hooks;
    }
    for (const auto& hook : hooks)
        hook(progress);
}

void UpdateClient::restart() const
{
    if (m_restart)
        m_restart();
}

void UpdateClient::log(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_log_mutex);
    if (m_config.log_path.empty())
        return;
    // The check, download and install threads all log here, so the mutex keeps lines whole. The
    // file is opened and closed for each line, which leaves the text on disk for a reader such as
    // copy_client_log().
    std::ofstream file(m_config.log_path, std::ios::app);
    if (file)
        file << "[" << m_config.COMPANY_NAME << " update client] " << line << "\n";
}

// Returns the whole body, or an empty string with error set. An empty body can also be a valid
// answer, so callers test error and not the result.
std::string UpdateClient::fetch(const std::string& url, std::size_t limit, std::string& error)
{
    std::string body;
    Transfer transfer;
    transfer.client = this;
    transfer.memory = &body;
    transfer.limit = limit;
    const std::string authorities
        = m_config.ca_file.empty() ? std::string() : read_text_file(m_config.ca_file);
    CURL* h = make_handle(url, transfer, authorities);
    if (!h) {
        error = "no transfer handle";
        return {};
    }
    // This limits the entire request, which suits the small texts fetched here; fetch_to_file()
    // limits only connecting and stalling.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(m_config.HTTP_TIMEOUT));
    const CURLcode code = curl_easy_perform(h);
    curl_easy_cleanup(h);
    // Tested first, because going over the limit also shows up as a write error from curl, whose
    // text would hide the cause.
    if (transfer.too_large)
        error = "the answer is larger than expected";
    else if (code != CURLE_OK)
        error = curl_easy_strerror(code);
    else
        error.clear();
    return error.empty() ? body : std::string();
}

void UpdateClient::fetch_to_file(
    const std::string& url, const std::string& path, std::int64_t expected_size, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "the download file cannot be written: " + path;
        return;
    }
    Transfer transfer;
    transfer.client = this;
    transfer.file = file;
    // The manifest's size is the cap: one byte more ends the transfer. A shorter answer can still
    // pass here and is caught by run_download().
    transfer.limit = static_cast<std::size_t>(expected_size);
    const auto start = std::chrono::steady_clock::now();
    transfer.on_bytes = [this, expected_size, start](std::int64_t received) {
        DownloadProgress progress;
        progress.total = expected_size;
        progress.downloaded = received;
        progress.status = "downloading";
        // The size is above zero, since verify_manifest() refuses others. With 50 of 200 MB
        // received after 10 seconds this gives 25 percent, and the time left is 10 * 150 / 50 = 30
        // seconds.
        progress.percent_complete
            = 100.0 * static_cast<double>(received) / static_cast<double>(expected_size);
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        progress.time
            = received > 0 ? seconds * static_cast<double>(expected_size - received) / received : 0.0;
        report(progress);
    };
    const std::string authorities
        = m_config.ca_file.empty() ? std::string() : read_text_file(m_config.ca_file);
    CURL* h = make_handle(url, transfer, authorities);
    if (!h) {
        std::fclose(file);
        error = "no transfer handle";
        return;
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_config.HTTP_TIMEOUT));
    // A stalled transfer ends after the time-out; a slow but moving one goes on.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_config.HTTP_TIMEOUT));
    const CURLcode code = curl_easy_perform(h);
    curl_easy_cleanup(h);
    // Buffered bytes may reach the disk only now, so a full disk can first show up as a failed
    // close.
    const bool closed = std::fclose(file) == 0;
    if (transfer.too_large)
        error = "the package is larger than its manifest names";
    else if (code != CURLE_OK)
        error = curl_easy_strerror(code);
    else if (!closed)
        error = "the download file could not be written";
    else
        error.clear();
}

// There are three outcomes: update is set for a newer version, refusal is set when something
// offered was turned down, and neither is set when there is nothing to take. Only the first
// configured address is asked.
UpdateClient::CheckResult UpdateClient::update_check(
    const std::string& name, const std::string& current_version)
{
    CheckResult result;
    if (m_config.UPDATE_URLS.empty() || m_config.UPDATE_URLS.front().empty()) {
        log("no update store is configured");
        return result;
    }
    if (m_config.PUBLIC_KEY.empty()) {
        log("no update signing key: no update is taken");
        return result;
    }
    std::string base = m_config.UPDATE_URLS.front();
    // Trailing slashes go, so "updates//" and "updates" lead to the same folder.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    if (!is_plain_file_name(name)) {
        result.refusal = "the application name cannot name a store folder";
        log(result.refusal);
        return result;
    }
    const std::string folder = base + "/" + name + "/";
    log("checking " + folder + " for a version newer than " + current_version);
    std::string error;
    const std::string manifest_bytes = fetch(folder + "manifest.json", MANIFEST_LIMIT, error);
    if (!error.empty()) {
        log("no manifest: " + error);
        return result;
    }
    // An absent manifest just means no update, but a manifest without a signature counts as a
    // refusal.
    const std::string signature = fetch(folder + "manifest.json.sig", SIGNATURE_LIMIT, error);
    if (!error.empty()) {
        result.refusal = "the manifest has no signature: " + error;
        log(result.refusal);
        return result;
    }
    const auto manifest = verify_manifest(manifest_bytes, signature, m_config.PUBLIC_KEY, error);
    if (!manifest) {
        result.refusal = error;
        log("manifest refused: " + error);
        return result;
    }
    // The signature proves who signed, not for which program; a key may sign manifests for
    // several.
    if (manifest->name != name) {
        result.refusal = "the manifest is for another program: " + manifest->name;
        log("manifest refused: " + result.refusal);
        return result;
    }
    const auto current = parse_version(current_version);
    const auto offered = parse_version(manifest->version);
    if (!current) {
        result.refusal = "the running version cannot be compared: " + current_version;
        log(result.refusal);
        return result;
    }
    // verify_manifest() accepted the offered version only if it parsed, so it holds a value. With
    // 1.4.0 running, 1.3.9 gives -1 and is refused, 1.4 gives 0 and is the same version, and
    // 1.10.0 gives 1 and goes on.
    const int order = compare_versions(*offered, *current);
    if (order < 0) {
        result.refusal = "version " + manifest->version + " is older than " + current_version;
        log("downgrade refused: " + result.refusal);
        return result;
    }
    if (order == 0) {
        log("version " + manifest->version + " is the running one");
        return result;
    }
    log("version " + manifest->version + " found: " + manifest->package);
    // Nothing is transferred yet; the caller starts that with download().
    result.update = std::make_shared<ProgramUpdate>(*this, *manifest, folder + manifest->package);
    return result;
}

} // namespace tv
