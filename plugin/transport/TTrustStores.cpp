#include "plugin/transport/TTrustStores.h"

#include <sys/stat.h>

#include <openssl/err.h>

namespace quendel {

namespace {

/// The store of one CA file on top of the system's folder; null when the file gives nothing.
X509StorePtr BuildStore(const std::string& caFile, const std::string& systemFolder,
                        const X509_VERIFY_PARAM* param)
{
    X509StorePtr store(X509_STORE_new());
    if (!store)
        return nullptr;
    if (param != nullptr)
        X509_VERIFY_PARAM_set1(X509_STORE_get0_param(store.get()), param);
    bool ok = X509_STORE_load_file(store.get(), caFile.c_str()) == 1;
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
