#pragma once

// Secrets (the proxy password) are kept in the desktop's secret store, never
// in a settings file. Where no secret store runs, a secret lives only as long
// as the program.

#include <QString>

#include <optional>

class TCVSecretStore
{
public:
    virtual ~TCVSecretStore() = default;
    // The secret stored under the key; nothing when there is none or the
    // store cannot be reached.
    virtual std::optional<QString> Read(const QString& key) = 0;
    // Whether the secret was stored.
    virtual bool Write(const QString& key, const QString& secret) = 0;
    virtual bool Remove(const QString& key) = 0;
};

// Keeps nothing: secrets last for the running program only.
class TCVNoSecretStore final : public TCVSecretStore
{
public:
    std::optional<QString> Read(const QString&) override { return std::nullopt; }
    bool Write(const QString&, const QString&) override { return false; }
    bool Remove(const QString&) override { return false; }
};

// The desktop secret store (Secret Service or KWallet) through QtKeychain.
// Each call waits for its answer, at most TimeoutMs; once the store has
// proved unreachable it is not asked again.
class TCVKeychainSecretStore final : public TCVSecretStore
{
public:
    explicit TCVKeychainSecretStore(QString service, int timeoutMs = 5000);

    std::optional<QString> Read(const QString& key) override;
    bool Write(const QString& key, const QString& secret) override;
    bool Remove(const QString& key) override;

private:
    QString m_Service;
    int m_TimeoutMs;
    bool m_Unreachable = false;
};
