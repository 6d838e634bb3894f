#include "shell/updater_client.h"

#include "foundation/json.h"
#include "server/tls_authorities.h"

#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/regular_file.h"
#include "foundation/settings.h"
#include "server/server_settings.h"
#include "shell/update_signing_key.h"

#include <QByteArray>

#include <archive.h>
#include <archive_entry.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {

namespace fs = std::filesystem;

namespace {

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

std::optional<QByteArray> strict_base64(const std::string& text)
{
    const auto result = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(trimmed(text)), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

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

bool is_sha256_hex(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string read_text_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    if (file)
        bytes << file.rdbuf();
    return bytes.str();
}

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
    return static_cast<Transfer*>(user)->client->is_cancelled() ? 1 : 0;
}

// A GET handle over verified HTTPS only, writing into the transfer; `authorities` are extra PEM ones.
CURL* make_handle(const std::string& url, Transfer& transfer, const std::string& authorities)
{
    init_curl_once();
    CURL* h = curl_easy_init();
    if (!h)
        return nullptr;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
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

// The entry's path inside the target, or empty when it would leave it or is not a plain file or
// folder (links, devices and the like could reach outside as well).
std::string safe_entry_path(archive_entry* entry, std::string& reason)
{
    const char* raw = archive_entry_pathname(entry);
    const std::string path = raw ? raw : "";
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR) {
        reason = "entry is not a plain file or folder: " + path;
        return {};
    }
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) {
        reason = "entry is a link: " + path;
        return {};
    }
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) {
        reason = "entry path leaves the target: " + path;
        return {};
    }
    std::string clean;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            reason = "entry path leaves the target: " + path;
            return {};
        }
        if (!part.empty() && part != ".")
            clean += (clean.empty() ? "" : "/") + part;
        start = end + 1;
    }
    if (clean.empty() && type != AE_IFDIR) {
        reason = "entry has no name";
        return {};
    }
    return clean.empty() ? std::string(".") : clean;
}

bool is_user_data(const std::string& clean_path)
{
    return clean_path == "Resources" || clean_path.rfind("Resources/", 0) == 0;
}

bool is_backup_path(const std::string& clean_path)
{
    const std::string folder = UPDATE_BACKUP_FOLDER;
    return clean_path == folder || clean_path.rfind(folder + "/", 0) == 0;
}

// A relative path of plain parts that an install may touch: inside the install folder, away from the
// user's data and the backup itself. The install record is checked with it before anything moves back.
bool is_install_path(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return !is_user_data(path) && !is_backup_path(path);
}

bool plain_rename(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        error = ec.message();
    return !ec;
}

// What an install changes, written into the backup folder before the first move: the folders it
// makes (parents first), the files it sets aside under files/, and the files that are new.
struct InstallRecord {
    std::vector<std::string> folders;
    std::vector<std::string> replaced;
    std::vector<std::string> added;
};

constexpr const char* RECORD_NAME = "record";
constexpr const char* RECORD_HEADER = "install record 1";
constexpr const char* KEPT_FOLDER = "files";
// Far above any record: one line per file of a package of at most 512 MiB.
constexpr std::size_t RECORD_LIMIT = 256 * 1024 * 1024;

std::string encoded_path(const std::string& path)
{
    return QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
}

// Written under another name, flushed to the disk and renamed: the record is there whole or not at all.
bool write_record(const fs::path& backup, const InstallRecord& record, std::string& error)
{
    std::string text = std::string(RECORD_HEADER) + "\n";
    for (const std::string& folder : record.folders)
        text += "D " + encoded_path(folder) + "\n";
    for (const std::string& file : record.replaced)
        text += "R " + encoded_path(file) + "\n";
    for (const std::string& file : record.added)
        text += "N " + encoded_path(file) + "\n";
    const fs::path part = backup / (std::string(RECORD_NAME) + ".part");
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced)
        error = std::strerror(errno);
    if (::close(fd) != 0 || !synced) {
        if (error.empty())
            error = std::strerror(errno);
        return false;
    }
    std::error_code ec;
    fs::rename(part, backup / RECORD_NAME, ec);
    if (ec)
        error = ec.message();
    return !ec;
}

bool read_record(const fs::path& path, InstallRecord& record, std::string& error)
{
    const FileContent content = read_regular_file(path.string(), RECORD_LIMIT);
    if (!content.ok()) {
        error = std::string("its record is ") + file_read_error_text(content.error);
        return false;
    }
    const std::string& text = *content.bytes;
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            error = "its record is cut short";
            return false;
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (header) {
            if (line != RECORD_HEADER) {
                error = "its record is of an unknown kind";
                return false;
            }
            header = false;
            continue;
        }
        const std::string path_text = line.size() > 2 && line[1] == ' '
            ? QByteArray::fromPercentEncoding(QByteArray::fromStdString(line.substr(2))).toStdString()
            : std::string();
        if (!is_install_path(path_text)) {
            error = "its record names a path outside the program's files";
            return false;
        }
        if (line[0] == 'D')
            record.folders.push_back(path_text);
        else if (line[0] == 'R')
            record.replaced.push_back(path_text);
        else if (line[0] == 'N')
            record.added.push_back(path_text);
        else {
            error = "its record holds an unknown line";
            return false;
        }
    }
    if (header) {
        error = "its record is empty";
        return false;
    }
    return true;
}

struct UndoCount {
    int put_back = 0;
    int removed = 0;
    bool had_record = false;
};

// Undoes what the record in the backup folder names: new files go, the files set aside go back,
// the folders made go when empty; then the backup goes. Each step may run again after a crash. False,
// with the backup kept, when the record cannot be read or a file cannot be put back.
bool undo_backup(const fs::path& install, UndoCount& count, std::string& error)
{
    const fs::path backup = install / UPDATE_BACKUP_FOLDER;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(backup, ec)))
        return true;
    const fs::path record_path = backup / RECORD_NAME;
    if (fs::exists(fs::symlink_status(record_path, ec))) {
        count.had_record = true;
        InstallRecord record;
        if (!read_record(record_path, record, error))
            return false;
        std::vector<std::string> stuck;
        for (const std::string& file : record.added) {
            if (fs::remove(install / file, ec))
                ++count.removed;
            else if (ec)
                stuck.push_back(file);
        }
        for (const std::string& file : record.replaced) {
            const fs::path kept = backup / KEPT_FOLDER / file;
            if (!fs::exists(fs::symlink_status(kept, ec)))
                continue; // never set aside: it is still in place
            fs::rename(kept, install / file, ec);
            if (ec)
                stuck.push_back(file);
            else
                ++count.put_back;
        }
        for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it)
            if (fs::is_directory(fs::symlink_status(install / *it, ec)))
                fs::remove(install / *it, ec); // a folder that is not empty holds something else
        if (!stuck.empty()) {
            error = std::to_string(stuck.size()) + " file(s) could not be put back, first " + stuck.front();
            return false;
        }
        fs::remove(record_path, ec);
        if (ec) {
            error = "its record could not be removed: " + ec.message();
            return false;
        }
    }
    fs::remove_all(backup, ec);
    if (ec) {
        error = "it could not be removed: " + ec.message();
        return false;
    }
    return true;
}

// One line on the console and in log.txt once that is open, and one in updater_log.txt.
void updater_log_line(const std::string& line)
{
    oprint(line);
    if (root_dir().empty())
        return;
    std::ofstream file(LOGGER_UPDATER_PATH(), std::ios::app | std::ios::binary);
    if (file)
        file << log_timestamp() << ' ' << line << '\n';
}

struct ArchiveReader {
    archive* a = archive_read_new();
    ~ArchiveReader() { archive_read_free(a); }
    bool open(const std::string& path)
    {
        archive_read_support_filter_all(a);
        archive_read_support_format_all(a);
        return archive_read_open_filename(a, path.c_str(), 64 * 1024) == ARCHIVE_OK;
    }
    std::string error() const
    {
        const char* text = archive_error_string(a);
        return text ? text : "unreadable archive";
    }
};

} // namespace

std::string update_backup_folder(const std::string& install_folder)
{
    return (fs::path(install_folder) / UPDATE_BACKUP_FOLDER).string();
}

std::string undo_interrupted_install(const std::string& install_folder)
{
    if (install_folder.empty())
        return {};
    const fs::path install(install_folder);
    const fs::path backup = install / UPDATE_BACKUP_FOLDER;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(backup, ec)))
        return {};
    UndoCount count;
    std::string error;
    std::string line;
    if (!undo_backup(install, count, error))
        line = "[UPDATER] An interrupted install could not be undone: " + error + "; its backup stays in "
            + backup.string() + " for the next start";
    else if (count.had_record)
        line = "[UPDATER] An interrupted install was undone: " + std::to_string(count.put_back)
            + " file(s) put back, " + std::to_string(count.removed) + " new file(s) removed";
    else
        line = "[UPDATER] An interrupted install had replaced no file; what it left was removed";
    updater_log_line(line);
    return line;
}

ClientConfig read_client_config()
{
    ClientConfig config;
    config.APP_NAME = APP_NAME;
    if (const auto url = read_config_value(CONFIG_KEY_UPDATE_STORE_URL); url && !trimmed(*url).empty())
        config.UPDATE_URLS.push_back(trimmed(*url));
    config.PUBLIC_KEY = built_in_update_public_key();
    // Whoever can edit the settings file must not be able to bring their own signer: the file may
    // name the built-in key again, or nothing; any other key turns updates off.
    if (const auto key = read_config_value(CONFIG_KEY_UPDATE_PUBLIC_KEY);
        key && !trimmed(*key).empty() && trimmed(*key) != config.PUBLIC_KEY) {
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

std::optional<std::vector<int>> parse_version(const std::string& text)
{
    std::vector<int> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string part = text.substr(start, end - start);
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

std::optional<UpdateManifest> verify_manifest(const std::string& manifest_bytes,
    const std::string& signature_text, const std::string& public_key_base64, std::string& error)
{
    const auto key = strict_base64(public_key_base64);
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
    if (json.is_object() && json.contains("size") && json["size"].is_number_integer())
        manifest.size = json["size"].get<std::int64_t>();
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
        if (file.gcount() > 0)
            EVP_DigestUpdate(ctx, buffer.data(), static_cast<size_t>(file.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = file.eof() && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok)
        return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xf];
    }
    return out;
}

std::string check_package_entries(const std::string& archive_path, std::int64_t declared_unpacked_size)
{
    ArchiveReader reader;
    if (!reader.open(archive_path))
        return "the package is no readable archive: " + reader.error();
    const std::int64_t limit = declared_unpacked_size > 0
        ? std::min(declared_unpacked_size, MAX_UNPACKED_SIZE)
        : MAX_UNPACKED_SIZE;
    std::int64_t unpacked = 0;
    archive_entry* entry = nullptr;
    int count = 0;
    while (true) {
        const int rc = archive_read_next_header(reader.a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK)
            return "the package is no readable archive: " + reader.error();
        std::string reason;
        const std::string clean = safe_entry_path(entry, reason);
        if (clean.empty())
            return "the package was refused: " + reason;
        if (archive_entry_mode(entry) & (S_ISUID | S_ISGID))
            return "the package was refused: entry has a set-id bit: " + clean;
        // The size a file takes once written, holes of a sparse file included.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
            unpacked += archive_entry_size(entry);
        if (unpacked > limit)
            return "the package was refused: it unpacks to more than "
                + std::string(limit == declared_unpacked_size ? "its manifest declares" : "512 MiB");
        if (archive_read_data_skip(reader.a) != ARCHIVE_OK)
            return "the package is no readable archive: " + reader.error();
        ++count;
    }
    return count > 0 ? std::string() : "the package is empty";
}

std::string install_package(const std::string& archive_path, const std::string& staging_folder,
    const std::string& install_folder, std::int64_t declared_unpacked_size, const RenameStep& rename)
{
    // Every entry is checked before anything is written, so a refused package leaves no trace.
    if (std::string problem = check_package_entries(archive_path, declared_unpacked_size); !problem.empty())
        return problem;
    const fs::path install(install_folder);
    const fs::path backup = install / UPDATE_BACKUP_FOLDER;
    // What an install cut short set aside goes back before this one looks at the folder.
    undo_interrupted_install(install_folder);
    if (std::error_code in_way; fs::exists(fs::symlink_status(backup, in_way)))
        return "an earlier install could not be undone: " + backup.string() + " is still there";
    const std::int64_t limit = declared_unpacked_size > 0
        ? std::min(declared_unpacked_size, MAX_UNPACKED_SIZE)
        : MAX_UNPACKED_SIZE;
    std::int64_t written = 0;

    std::error_code ec;
    fs::remove_all(staging_folder, ec);
    fs::create_directories(staging_folder, ec);
    if (ec)
        return "the staging folder cannot be made: " + ec.message();

    ArchiveReader reader;
    if (!reader.open(archive_path))
        return "the package is no readable archive: " + reader.error();
    archive* disk = archive_write_disk_new();
    // The paths written are the checked entry paths below the staging folder, hence absolute.
    archive_write_disk_set_options(disk,
        ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
            | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    std::vector<std::string> files;
    std::set<std::string> seen;
    std::string problem;
    archive_entry* entry = nullptr;
    while (problem.empty()) {
        const int rc = archive_read_next_header(reader.a, &entry);
        if (rc == ARCHIVE_EOF)
            break;
        if (rc != ARCHIVE_OK) {
            problem = "the package is no readable archive: " + reader.error();
            break;
        }
        std::string reason;
        const std::string clean = safe_entry_path(entry, reason);
        if (clean.empty()) {
            problem = "the package was refused: " + reason;
            break;
        }
        if (is_user_data(clean) || is_backup_path(clean) || clean == ".") {
            archive_read_data_skip(reader.a);
            continue;
        }
        archive_entry_set_pathname(entry, (staging_folder + "/" + clean).c_str());
        // Never writable by others, whatever the archive says.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(disk, entry) != ARCHIVE_OK) {
            problem = std::string("an entry could not be written: ") + archive_error_string(disk);
            break;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int data_rc = ARCHIVE_OK;
        while ((data_rc = archive_read_data_block(reader.a, &block, &size, &offset)) == ARCHIVE_OK) {
            // The headers were checked; the data must not hold more than they said.
            written += static_cast<std::int64_t>(size);
            if (written > limit || archive_write_data_block(disk, block, size, offset) != ARCHIVE_OK) {
                data_rc = ARCHIVE_FATAL;
                break;
            }
        }
        if (data_rc != ARCHIVE_EOF || archive_write_finish_entry(disk) != ARCHIVE_OK) {
            problem = "an entry could not be extracted: " + clean;
            break;
        }
        // An entry written twice is moved once, as its last copy.
        if (archive_entry_filetype(entry) == AE_IFREG && seen.insert(clean).second)
            files.push_back(clean);
    }
    archive_write_close(disk);
    archive_write_free(disk);
    // Nothing has moved yet: the staging folder (and a backup folder holding it) simply goes.
    const auto abandon = [&](const std::string& why) {
        fs::remove_all(staging_folder, ec);
        UndoCount none;
        std::string ignored;
        undo_backup(install, none, ignored);
        return why;
    };
    if (!problem.empty())
        return abandon(problem);

    InstallRecord record;
    std::set<std::string> folders;
    for (const std::string& file : files) {
        // Folders on the way that are not there yet are made here, and go again on an undo.
        for (std::size_t slash = file.find('/'); slash != std::string::npos;
             slash = file.find('/', slash + 1)) {
            const std::string folder = file.substr(0, slash);
            if (folders.count(folder))
                continue;
            const fs::file_status status = fs::status(install / folder, ec);
            if (status.type() == fs::file_type::not_found) {
                folders.insert(folder);
                record.folders.push_back(folder);
            } else if (!fs::is_directory(status)) {
                return abandon("the file could not be installed: " + file + ": " + folder + " is no folder");
            }
        }
        const fs::file_status status = fs::symlink_status(install / file, ec);
        if (status.type() == fs::file_type::not_found)
            record.added.push_back(file);
        else if (fs::is_directory(status) || status.type() == fs::file_type::none)
            return abandon(
                "the file could not be installed: " + file + ": a folder or unknown entry is in the way");
        else
            record.replaced.push_back(file);
    }
    const fs::path kept = backup / KEPT_FOLDER;
    fs::create_directories(kept, ec);
    for (const std::string& file : record.replaced)
        if (!ec)
            fs::create_directories((kept / file).parent_path(), ec);
    if (ec)
        return abandon("the backup folder cannot be made: " + ec.message());
    std::string error;
    if (!write_record(backup, record, error))
        return abandon("the install record cannot be written: " + error);

    // From here on every move is recorded: a failure now, or the next start after a crash, undoes
    // them. Each move is one rename; a running executable keeps its old copy open.
    const RenameStep& step = rename ? rename : RenameStep(plain_rename);
    for (const std::string& file : record.replaced)
        if (problem.empty() && !step((install / file).string(), (kept / file).string(), error))
            problem = "the file could not be set aside: " + file + ": " + error;
    for (const std::string& folder : record.folders)
        if (problem.empty() && !fs::create_directory(install / folder, ec) && ec)
            problem = "the folder could not be made: " + folder + ": " + ec.message();
    for (const std::string& file : files)
        if (problem.empty()
            && !step((fs::path(staging_folder) / file).string(), (install / file).string(), error))
            problem = "the file could not be installed: " + file + ": " + error;
    // Once the record is gone the install counts as complete, whatever becomes of the rest.
    if (problem.empty()) {
        fs::remove(backup / RECORD_NAME, ec);
        if (ec)
            problem = "the install record could not be removed: " + ec.message();
    }
    fs::remove_all(staging_folder, ec);
    if (problem.empty()) {
        fs::remove_all(backup, ec);
        return {};
    }
    UndoCount count;
    if (undo_backup(install, count, error))
        return problem + "; every file was put back";
    return problem + "; " + error + ", the rest goes back at the next start";
}

ProgramUpdate::ProgramUpdate(UpdateClient& client, UpdateManifest manifest, std::string package_url)
    : m_client(client)
    , m_manifest(std::move(manifest))
    , m_url(std::move(package_url))
{
}

ProgramUpdate::~ProgramUpdate()
{
    if (m_thread.joinable())
        m_thread.join();
}

std::string ProgramUpdate::failure() const
{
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
    m_state = State::FAILED;
}

void ProgramUpdate::run_download()
{
    const std::string final_path = package_path();
    const std::string part_path = final_path + ".part";
    std::error_code ec;
    fs::create_directories(m_client.config().download_folder, ec);
    std::string error;
    const int tries = std::max(1, m_client.config().MAX_DOWNLOAD_RETRIES);
    for (int attempt = 1; attempt <= tries && !m_client.is_cancelled(); ++attempt) {
        m_client.log("downloading " + m_url + " (attempt " + std::to_string(attempt) + ")");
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
    m_state = State::COMPLETE;
}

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
    // Staged inside the backup folder: on the install folder's file system, and gone with it.
    const std::string install_folder = m_client.config().install_folder;
    const std::string problem = install_package(path, update_backup_folder(install_folder) + "/staging",
        install_folder, m_manifest.unpacked_size, m_client.m_rename_step);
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
    std::ofstream file(m_config.log_path, std::ios::app);
    if (file)
        file << "[" << m_config.COMPANY_NAME << " update client] " << line << "\n";
}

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
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(m_config.HTTP_TIMEOUT));
    const CURLcode code = curl_easy_perform(h);
    curl_easy_cleanup(h);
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
    transfer.limit = static_cast<std::size_t>(expected_size);
    const auto start = std::chrono::steady_clock::now();
    transfer.on_bytes = [this, expected_size, start](std::int64_t received) {
        DownloadProgress progress;
        progress.total = expected_size;
        progress.downloaded = received;
        progress.status = "downloading";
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
    result.update = std::make_shared<ProgramUpdate>(*this, *manifest, folder + manifest->package);
    return result;
}

} // namespace tv
