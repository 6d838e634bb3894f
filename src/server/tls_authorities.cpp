#include "server/tls_authorities.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace tv {

namespace {

// One store as the SSL context hook hands it over; `store` is null when it cannot be used.
struct TrustedStore {
    X509_STORE* store = nullptr;
    CURLcode problem = CURLE_OK;
};

// The certificates of curl's built-in CA file and the folder it names.
struct SystemAuthorities {
    STACK_OF(X509)* certificates = nullptr;
    std::string ca_path;
    bool file_read = true;
};

SystemAuthorities read_system_authorities()
{
    SystemAuthorities out;
    std::string ca_file;
    if (CURL* probe = curl_easy_init()) {
        char* text = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &text) == CURLE_OK && text != nullptr)
            ca_file = text;
        text = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &text) == CURLE_OK && text != nullptr)
            out.ca_path = text;
        curl_easy_cleanup(probe);
    }
    if (ca_file.empty())
        return out;
    X509_STORE* reader = X509_STORE_new();
    if (reader == nullptr || X509_STORE_load_file(reader, ca_file.c_str()) != 1)
        out.file_read = false;
    else
        out.certificates = X509_STORE_get1_all_certs(reader);
    X509_STORE_free(reader);
    return out;
}

// A store of the system's authorities and the extra ones, flagged as curl flags its own.
TrustedStore make_store(const SystemAuthorities& system, const std::string& extra_pem)
{
    TrustedStore out;
    if (!system.file_read) {
        out.problem = CURLE_SSL_CACERT_BADFILE;
        return out;
    }
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        out.problem = CURLE_OUT_OF_MEMORY;
        return out;
    }
    for (int i = 0; system.certificates != nullptr && i < sk_X509_num(system.certificates); ++i)
        X509_STORE_add_cert(store, sk_X509_value(system.certificates, i));
    if (!system.ca_path.empty())
        X509_STORE_load_path(store, system.ca_path.c_str());
    if (!extra_pem.empty()) {
        int added = 0;
        if (BIO* bio = BIO_new_mem_buf(extra_pem.data(), static_cast<int>(extra_pem.size()))) {
            while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
                if (X509_STORE_add_cert(store, cert) == 1)
                    ++added;
                X509_free(cert);
            }
            BIO_free(bio);
        }
        if (added == 0) {
            X509_STORE_free(store);
            out.problem = CURLE_SSL_CACERT_BADFILE;
            return out;
        }
    }
    // Issuers from the trusted store first; an intermediate in the store counts as an anchor.
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    out.store = store;
    return out;
}

// Process-wide: the system's authorities read once (on a thread of their own), and one store per
// extra text. Stores are never freed: every SSL context holds its own reference, and there are as
// many as distinct authority files, which is one or two.
class Authorities {
public:
    static Authorities& instance()
    {
        static Authorities authorities;
        return authorities;
    }

    ~Authorities()
    {
        if (m_reader.joinable())
            m_reader.join();
    }

    void preload()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        start_locked();
    }

    const TrustedStore* store_for(const std::string& extra_pem)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        start_locked();
        m_read.wait(lock, [this] { return m_system_read; });
        auto& entry = m_stores[extra_pem];
        if (!entry)
            entry = std::make_unique<TrustedStore>(make_store(m_system, extra_pem));
        return entry.get();
    }

private:
    Authorities() = default;

    void start_locked()
    {
        if (m_started)
            return;
        m_started = true;
        init_curl_once();
        m_reader = std::thread([this] {
            SystemAuthorities system = read_system_authorities();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_system = std::move(system);
            m_system_read = true;
            m_read.notify_all();
        });
    }

    std::mutex m_mutex;
    std::condition_variable m_read;
    bool m_started = false;
    bool m_system_read = false;
    SystemAuthorities m_system;
    std::thread m_reader;
    std::map<std::string, std::unique_ptr<TrustedStore>> m_stores;
};

CURLcode use_store(CURL*, void* ssl_ctx, void* user)
{
    const auto* entry = static_cast<const TrustedStore*>(user);
    if (entry->store == nullptr)
        return entry->problem;
    // The context takes its own reference; the store is shared, never changed after it was built.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), entry->store);
    return CURLE_OK;
}

} // namespace

void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void preload_trusted_authorities()
{
    Authorities::instance().preload();
}

void use_trusted_authorities(CURL* handle, const std::string& extra_pem)
{
    const TrustedStore* entry = Authorities::instance().store_for(extra_pem);
    // curl reads no CA file of its own; the hook puts the shared store in.
    curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, use_store);
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<TrustedStore*>(entry));
}

} // namespace tv
