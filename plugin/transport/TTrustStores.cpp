#include "plugin/transport/TTrustStores.h"

#include <sys/stat.h>

#include <openssl/err.h>
#include <openssl/pem.h>

#include "platform/Files.h"

namespace quendel {

namespace {

/// Adds the certificates and revocation lists of PEM text to `store`; returns the certificates.
int AddPemCertificates(X509_STORE* store, const std::string& pem)
{
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    STACK_OF(X509_INFO)* infos =
        bio ? PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    int certificates = 0;
    for (int i = 0; infos != nullptr && i < sk_X509_INFO_num(infos); ++i) {
        const X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509 != nullptr && X509_STORE_add_cert(store, info->x509) == 1)
            ++certificates;
        if (info->crl != nullptr)
            X509_STORE_add_crl(store, info->crl);
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    return certificates;
}

/// The store of one CA file on top of the system's folder; null when the file gives nothing.
X509StorePtr BuildStore(const std::string& caFile, const std::string& systemFolder,
                        const X509_VERIFY_PARAM* param)
{
    X509StorePtr store(X509_STORE_new());
    if (!store)
        return nullptr;
    if (param != nullptr)
        X509_VERIFY_PARAM_set1(X509_STORE_get0_param(store.get()), param);
    // Read without blocking and within the limit, then parsed from memory.
    std::string pem;
    bool ok = ReadRegularFile(caFile, MAX_CA_FILE_BYTES, pem) == RegularFileState::Read &&
              AddPemCertificates(store.get(), pem) > 0;
    if (ok && systemFolder.empty()) {
        ok = X509_STORE_set_default_paths(store.get()) == 1;
    } else if (ok) {
        // The folder is read one certificate at a time, when a chain needs it.
        X509_LOOKUP* lookup = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
        ok = lookup != nullptr &&
             X509_LOOKUP_add_dir(lookup, systemFolder.c_str(), X509_FILETYPE_PEM) == 1;
    }
    ERR_clear_error();
    return ok ? std::move(store) : nullptr;
}

} // namespace

TTrustStores& TTrustStores::Process()
{
    static TTrustStores stores;
    return stores;
}

X509StorePtr TTrustStores::Get(const std::string& caFile, const std::string& systemFolder,
                               const X509_VERIFY_PARAM* param, std::string& error)
{
    error.clear();
    struct stat info
    {
    };
    if (::stat(caFile.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot be read";
        return nullptr;
    }
    TKey key;
    key.size = static_cast<long long>(info.st_size);
    key.mtimeNs = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    key.inode = static_cast<unsigned long long>(info.st_ino);
    key.device = static_cast<unsigned long long>(info.st_dev);
    key.systemFolder = systemFolder;

    // Built under the lock: a second connection wanting the same file waits for the first load
    // instead of parsing the file again.
    std::lock_guard lock(m_mutex);
    TEntry& entry = m_stores[caFile];
    if (!entry.store || !(entry.key == key)) {
        entry.store = BuildStore(caFile, systemFolder, param);
        entry.key = key;
        ++m_builds;
        if (!entry.store) {
            m_stores.erase(caFile);
            error = "holds no certificate that can be read";
            return nullptr;
        }
    }
    X509_STORE_up_ref(entry.store.get());
    return X509StorePtr(entry.store.get());
}

int TTrustStores::BuildCount() const
{
    std::lock_guard lock(m_mutex);
    return m_builds;
}

} // namespace quendel
