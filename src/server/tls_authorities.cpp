#include "server/tls_authorities.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace tv {

namespace {

// One store as the SSL context hook hands it over; `store` is null when it cannot be used.
struct TrustedStore {
    X509_STORE* store = nullptr;
    CURLcode problem = CURLE_OK;
};

// The certificates of the system's CA file.
struct SystemAuthorities {
    STACK_OF(X509) * certificates = nullptr;
    bool file_read = true;
};

// `ca_file` empty: curl's built-in one.
SystemAuthorities read_system_authorities(std::string ca_file)
{
    SystemAuthorities out;
    CURL* probe = ca_file.empty() ? curl_easy_init() : nullptr;
    if (probe != nullptr) {
        char* text = nullptr;
        if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &text) == CURLE_OK && text != nullptr)
            ca_file = text;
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

// A store of the extra authorities; the system's come in from their own reader the first time a
// chain has an issuer the store does not hold yet, so a server signed by an extra authority never
// waits for the system's file. The verdict is the same as with every authority loaded at once.
TrustedStore make_store(
    X509_LOOKUP_METHOD* system_lookup, const std::string& ca_path, const std::string& extra_pem)
{
    TrustedStore out;
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr || system_lookup == nullptr
        || X509_STORE_add_lookup(store, system_lookup) == nullptr) {
        X509_STORE_free(store);
        out.problem = CURLE_OUT_OF_MEMORY;
        return out;
    }
    if (!ca_path.empty())
        X509_STORE_load_path(store, ca_path.c_str());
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

int system_by_subject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret);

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

    void set_system_file(std::string path)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started)
            m_system_file = std::move(path);
    }

    void preload()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        start_locked();
    }

    const TrustedStore* store_for(const std::string& extra_pem)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& entry = m_stores[extra_pem];
        if (!entry) {
            if (m_lookup == nullptr)
                m_lookup = make_lookup();
            entry = std::make_unique<TrustedStore>(make_store(m_lookup, system_ca_path(), extra_pem));
        }
        return entry.get();
    }

    // Puts the system's authorities into `store` once, waiting for their reader; false when the
    // system's file could not be read, which leaves only the store's own authorities.
    bool add_system_to(X509_STORE* store)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        start_locked();
        m_read.wait(lock, [this] { return m_system_read; });
        if (m_filled.insert(store).second)
            for (int i = 0; m_system.certificates != nullptr && i < sk_X509_num(m_system.certificates); ++i)
                X509_STORE_add_cert(store, sk_X509_value(m_system.certificates, i));
        return m_system.file_read;
    }

private:
    Authorities() = default;

    static X509_LOOKUP_METHOD* make_lookup()
    {
        X509_LOOKUP_METHOD* method = X509_LOOKUP_meth_new("system authorities on demand");
        if (method != nullptr)
            X509_LOOKUP_meth_set_get_by_subject(method, system_by_subject);
        return method;
    }

    // curl's folder of authorities is looked up file by file when a chain needs one: nothing to wait for.
    static std::string system_ca_path()
    {
        std::string ca_path;
        if (CURL* probe = curl_easy_init()) {
            char* text = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &text) == CURLE_OK && text != nullptr)
                ca_path = text;
            curl_easy_cleanup(probe);
        }
        return ca_path;
    }

    void start_locked()
    {
        if (m_started)
            return;
        m_started = true;
        init_curl_once();
        m_reader = std::thread([this, ca_file = m_system_file] {
            SystemAuthorities system = read_system_authorities(ca_file);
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
    std::string m_system_file; // empty: curl's built-in CA file
    SystemAuthorities m_system;
    std::thread m_reader;
    X509_LOOKUP_METHOD* m_lookup = nullptr;
    std::set<X509_STORE*> m_filled;
    std::map<std::string, std::unique_ptr<TrustedStore>> m_stores;
};

// Asked by the verification for an issuer the store does not hold: the system's authorities join the
// store, and the answer is one of them, as the store now holds it (no reference of its own).
int system_by_subject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret)
{
    X509_STORE* store = X509_LOOKUP_get_store(lookup);
    if (type != X509_LU_X509 || store == nullptr || name == nullptr || ret == nullptr)
        return 0;
    if (!Authorities::instance().add_system_to(store))
        return 0;
    if (!X509_STORE_lock(store))
        return 0;
    X509* found = nullptr;
    if (X509_OBJECT* object = X509_OBJECT_retrieve_by_subject(
            X509_STORE_get0_objects(store), X509_LU_X509, const_cast<X509_NAME*>(name)))
        found = X509_OBJECT_get0_X509(object);
    const bool set = found != nullptr && X509_OBJECT_set1_X509(ret, found) == 1;
    X509_STORE_unlock(store);
    if (!set)
        return 0;
    // The caller takes its own reference; the store keeps the certificate to the end of the process.
    X509_free(found);
    return 1;
}

CURLcode use_store(CURL*, void* ssl_ctx, void* user)
{
    const auto* entry = static_cast<const TrustedStore*>(user);
    if (entry->store == nullptr)
        return entry->problem;
    // The context takes its own reference; the store is shared, and only ever gains the system's
    // authorities (once, under the store's own lock).
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), entry->store);
    return CURLE_OK;
}

} // namespace

void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void set_system_authorities_file(std::string path)
{
    Authorities::instance().set_system_file(std::move(path));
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
