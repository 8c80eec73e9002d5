#pragma once

// The program's HTTP client: applies the proxy options and posts one file as
// a multipart form (the crash-report upload). Each post waits for its answer,
// at most TimeoutMs.

#include <QString>

#include <memory>

class QNetworkAccessManager;
class QNetworkProxy;
struct TCVPreferences;

class TCVHTTPManager
{
public:
    TCVHTTPManager();
    ~TCVHTTPManager();
    TCVHTTPManager(const TCVHTTPManager&) = delete;
    TCVHTTPManager& operator=(const TCVHTTPManager&) = delete;

    // From the options: nothing unless UseProxy is on; authentication only
    // with a proxy user.
    void ApplyProxySettings();
    void ApplyProxySettings(const TCVPreferences& options);

    // Posts the file under the form field with its content type; the reply's
    // body (empty on any failure, time-out included).
    QString PostFile(const QString& fileName, const QString& fieldName, const QString& url,
                     const QString& contentType);

    int TimeoutMs() const { return m_TimeoutMs; }
    void SetTimeoutMs(int value) { m_TimeoutMs = value; }
    QNetworkProxy Proxy() const;

private:
    std::unique_ptr<QNetworkAccessManager> m_Manager;
    int m_TimeoutMs = 60000;
};

inline const QString HTTPUserAgent = QStringLiteral("Corvenna Studio/2.04");
