#pragma once

#include "shell/program_install.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tv {

// Settings of the self-update client.
struct ClientConfig {
    std::string APP_NAME = "Tarnvale";
    std::string COMPANY_NAME = "Tarnvale";
    int HTTP_TIMEOUT = 30; // seconds
    int MAX_DOWNLOAD_RETRIES = 3;
    // One update-store location (an https URL); empty: no store, every check finds nothing.
    std::vector<std::string> UPDATE_URLS;
    // Ed25519 public key of the package signer: 32 bytes as 43 characters of unpadded Base64.
    std::string PUBLIC_KEY;
    // Extra trusted authorities (PEM) for the store's certificate; empty: the system's only.
    std::string ca_file;
    // Downloads and the staging folder of an install live here.
    std::string download_folder;
    // The folder a package installs into.
    std::string install_folder;
    // The client's own log.
    std::string log_path;
};

// Settings keys of the installation that name the update store and, optionally, the signing key.
inline constexpr const char* CONFIG_KEY_UPDATE_STORE_URL = "update_store_url";
inline constexpr const char* CONFIG_KEY_UPDATE_PUBLIC_KEY = "update_public_key";

// The client settings of this installation: the store from the settings file, the built-in signing
// key (which the settings file may name again but never replace), the extra authorities of the
// server settings, the folders and log path of the run.
ClientConfig read_client_config();

// What the store says about the newest package of a program; only signed manifests are believed.
struct UpdateManifest {
    std::string name;
    std::string version;
    std::string package; // file name next to the manifest
    std::int64_t size = 0;
    std::string sha256; // lower-case hex
    // Bytes of all files once unpacked, when the manifest declares it (0: not declared).
    std::int64_t unpacked_size = 0;
};

// Dotted whole numbers ("1.6.5"); nothing for any other text.
std::optional<std::vector<int>> parse_version(const std::string& text);
// Negative, zero or positive as a is older than, equal to or newer than b (missing parts count 0).
int compare_versions(const std::vector<int>& a, const std::vector<int>& b);

// Checks the Ed25519 signature (Base64 text) of the manifest bytes and reads the manifest. Empty
// `error` on success; otherwise the manifest is not to be used.
std::optional<UpdateManifest> verify_manifest(const std::string& manifest_bytes,
    const std::string& signature_text, const std::string& public_key_base64, std::string& error);

// Lower-case hex SHA-256 of a file; empty when it cannot be read.
std::string sha256_of_file(const std::string& path);

// The progress report of a download.
struct DownloadProgress {
    std::int64_t total = 0;
    std::int64_t downloaded = 0;
    std::string status;
    double percent_complete = 0.0;
    double time = 0.0; // estimated seconds left
};
using ProgressCallback = std::function<void(const DownloadProgress&)>;

class UpdateClient;

// One update found by a check: its download, completion and install.
class ProgramUpdate {
public:
    enum class State { IDLE, DOWNLOADING, COMPLETE, FAILED };

    ProgramUpdate(UpdateClient& client, UpdateManifest manifest, std::string package_url);
    ~ProgramUpdate();
    ProgramUpdate(const ProgramUpdate&) = delete;
    ProgramUpdate& operator=(const ProgramUpdate&) = delete;

    const UpdateManifest& manifest() const { return m_manifest; }
    // Starts the download on a thread of its own; the package is checked (size, SHA-256, entries)
    // before it counts as complete.
    void download();
    bool is_downloaded() const { return m_state == State::COMPLETE; }
    bool has_failed() const { return m_state == State::FAILED; }
    State state() const { return m_state; }
    std::string failure() const;
    // Checks the package again and installs it. Empty on success, else why nothing was installed.
    std::string install();
    // install, then the client's restart; no restart when nothing was installed.
    std::string extract_restart();
    std::string package_path() const;

private:
    void run_download();
    void fail(const std::string& reason);

    UpdateClient& m_client;
    UpdateManifest m_manifest;
    std::string m_url;
    std::atomic<State> m_state { State::IDLE };
    mutable std::mutex m_mutex;
    std::string m_failure;
    std::thread m_thread;
};

// The self-update client: asks the store for a newer package, downloads, installs and restarts.
class UpdateClient {
public:
    // `restart` replaces the running program by the installed one.
    UpdateClient(ClientConfig config, std::function<void()> restart);
    ~UpdateClient();

    const ClientConfig& config() const { return m_config; }
    void set_restart(std::function<void()> restart) { m_restart = std::move(restart); }
    // The test seam of each install (see InstallProbe); set before the install starts.
    void set_install_probe(InstallProbe probe) { m_install_probe = std::move(probe); }
    void add_progress_hook(ProgressCallback callback);

    struct CheckResult {
        std::shared_ptr<ProgramUpdate> update; // none: no newer, valid package
        std::string refusal; // why a package the store offered was not taken; empty otherwise
    };
    // Blocking: fetches and verifies the store's manifest for `name` and offers it only when it is
    // newer than `current_version`.
    CheckResult update_check(const std::string& name, const std::string& current_version);

    // Ends running transfers soon (used at shutdown).
    void cancel() { m_cancelled = true; }
    bool is_cancelled() const { return m_cancelled; }

    // A line of the client's own log.
    void log(const std::string& line);
    // Replaces the running program by the installed one.
    void restart() const;

    // GET of a URL into memory (limit bytes at most); the body, or empty with `error` set.
    std::string fetch(const std::string& url, std::size_t limit, std::string& error);
    // GET into a file, reporting progress; empty error on success.
    void fetch_to_file(
        const std::string& url, const std::string& path, std::int64_t expected_size, std::string& error);

private:
    friend class ProgramUpdate;
    void report(const DownloadProgress& progress);

    ClientConfig m_config;
    std::function<void()> m_restart;
    InstallProbe m_install_probe;
    std::vector<ProgressCallback> m_hooks;
    std::mutex m_hooks_mutex;
    std::mutex m_log_mutex;
    std::atomic<bool> m_cancelled { false };
};

} // namespace tv
