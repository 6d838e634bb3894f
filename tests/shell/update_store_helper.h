#pragma once

// An update store made at test time: signed with the tests' built-in Ed25519 key, packages written
// with libarchive, and signed manifests, all in a folder that the stand-in serves under /updates/.
#include "support/test_update_key.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

namespace tv::test {

struct PackageEntry {
    enum Kind { FILE, DIRECTORY, SYMLINK, HARDLINK, DEVICE };
    QString path;
    QByteArray content; // file content, or the link target
    Kind kind = FILE;
    unsigned extra_mode = 0; // bits added to the file's permissions (set-id bits, say)
    qint64 sparse_size = 0; // above 0: a sparse file of this size holding the content at its end
};

// Writes a gzip-compressed tar archive; entries are written as given, also names a safe writer
// would never produce.
inline bool write_package(const QString& path, const std::vector<PackageEntry>& entries)
{
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    bool ok = true;
    for (const PackageEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.toUtf8().constData());
        switch (e.kind) {
        case PackageEntry::FILE:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644 | e.extra_mode);
            if (e.sparse_size > 0) {
                archive_entry_set_size(entry, e.sparse_size);
                archive_entry_sparse_add_entry(entry, e.sparse_size - e.content.size(), e.content.size());
            } else {
                archive_entry_set_size(entry, e.content.size());
            }
            break;
        case PackageEntry::DEVICE:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_perm(entry, 0666);
            archive_entry_set_rdev(entry, 0x0103);
            break;
        case PackageEntry::DIRECTORY:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case PackageEntry::SYMLINK:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, e.content.constData());
            break;
        case PackageEntry::HARDLINK:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_hardlink(entry, e.content.constData());
            break;
        }
        ok = ok && archive_write_header(a, entry) == ARCHIVE_OK;
        if (ok && e.kind == PackageEntry::FILE && !e.content.isEmpty())
            ok = archive_write_data(a, e.content.constData(), static_cast<size_t>(e.content.size()))
                == e.content.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// Bytes that do not compress, so a package is large enough for several progress reports.
inline QByteArray noise(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::global()->generate() & 0xff);
    return bytes;
}

class SigningKey {
public:
    // A fresh key, which the program does not know.
    SigningKey() { m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"); }
    // A key held elsewhere as well, such as the one the tests are built with.
    explicit SigningKey(EVP_PKEY* shared)
        : m_key(shared)
    {
        if (m_key != nullptr)
            EVP_PKEY_up_ref(m_key);
    }
    ~SigningKey() { EVP_PKEY_free(m_key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    bool ok() const { return m_key != nullptr; }

    // 43 characters of unpadded Base64.
    QByteArray public_key() const
    {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(m_key, raw, &length);
        return QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(length))
            .toBase64(QByteArray::OmitTrailingEquals);
    }
    QByteArray sign(const QByteArray& message) const
    {
        unsigned char signature[64];
        size_t length = sizeof signature;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.constData()),
            static_cast<size_t>(message.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<const char*>(signature), static_cast<int>(length)).toBase64();
    }

private:
    EVP_PKEY* m_key = nullptr;
};

inline bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The store folder: <root>/<app>/manifest.json, manifest.json.sig and the package beside them.
class UpdateStoreFolder {
public:
    QString root() const { return m_dir.path(); }
    const SigningKey& key() const { return m_key; }

    struct Offer {
        QString version;
        std::vector<PackageEntry> entries;
        bool publish_package = true; // false: the manifest names a package the store lacks
        bool wrong_hash = false;
        const SigningKey* signer = nullptr; // none: the store's own key
    };

    // Replaces whatever the store offered before.
    bool publish(const QString& app, const Offer& offer)
    {
        QDir folder(m_dir.filePath(app));
        folder.removeRecursively();
        if (!QDir().mkpath(folder.path()))
            return false;
        const QString package_name = app + QLatin1Char('-') + offer.version + QStringLiteral(".tar.gz");
        const QString staged = m_dir.filePath(QStringLiteral("staged.tar.gz"));
        QFile::remove(staged);
        if (!write_package(staged, offer.entries))
            return false;
        QFile file(staged);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray package = file.readAll();
        QByteArray hash = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
        if (offer.wrong_hash)
            hash = QCryptographicHash::hash(package + "x", QCryptographicHash::Sha256).toHex();
        const QByteArray manifest = QByteArray("{\"name\": \"") + app.toUtf8() + "\", \"version\": \""
            + offer.version.toUtf8() + "\", \"package\": \"" + package_name.toUtf8()
            + "\", \"size\": " + QByteArray::number(package.size()) + ", \"sha256\": \"" + hash + "\"}\n";
        const SigningKey& signer = offer.signer ? *offer.signer : m_key;
        return write_bytes(folder.filePath(QStringLiteral("manifest.json")), manifest)
            && write_bytes(folder.filePath(QStringLiteral("manifest.json.sig")), signer.sign(manifest))
            && (!offer.publish_package || write_bytes(folder.filePath(package_name), package));
    }

private:
    QTemporaryDir m_dir;
    // Signed with the key built into the tests, so the program believes the store.
    SigningKey m_key { test_update_signing_key() };
};

} // namespace tv::test
