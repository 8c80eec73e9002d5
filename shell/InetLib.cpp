/*
 * Posts one file over HTTP and waits for the answer on the calling thread. The request goes out
 * through one network manager, a local event loop runs until the reply finishes or the timer
 * aborts it, and the text of the answer is returned. The proxy is set on that manager, in the
 * constructor from the stored options if there are any, and holds for the posts that follow until
 * it is set again.
 */
#include "shell/InetLib.h"

#include "foundation/PreferencesManager.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

TCVHTTPManager::TCVHTTPManager() : m_Manager(std::make_unique<QNetworkAccessManager>())
{
    ApplyProxySettings();
}

TCVHTTPManager::~TCVHTTPManager() = default;

void TCVHTTPManager::ApplyProxySettings()
{
    if (PreferencesManager != nullptr)
        ApplyProxySettings(*PreferencesManager->GetPreferences());
}

void TCVHTTPManager::ApplyProxySettings(const TCVPreferences& options)
{
    if (!options.UseProxy) {
        m_Manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, options.ProxyServer, options.ProxyPort);
    if (!options.ProxyUser.isEmpty()) {
        proxy.setUser(options.ProxyUser);
        proxy.setPassword(options.ProxyPassword);
    }
    m_Manager->setProxy(proxy);
}

QNetworkProxy TCVHTTPManager::Proxy() const
{
    return m_Manager->proxy();
}

QString TCVHTTPManager::PostFile(const QString& fileName, const QString& fieldName, const QString& url,
                                 const QString& contentType)
{
    // Nothing owns the file until it gets the body as parent, so a failed open deletes it by hand.
    // Afterwards the reply owns the body and the body owns the file, and deleting the reply frees
    // all three.
    auto* file = new QFile(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return QString();
    }
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    file->setParent(body);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Field and file name go into a quoted header value: keep them plain.
    QString shownName = QFileInfo(fileName).fileName();
    shownName.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(fieldName, shownName));
    part.setBodyDevice(file);
    body->append(part);

    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, HTTPUserAgent);
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_Manager->post(request, body);
    body->setParent(reply);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting makes the reply finish with an error, so a time-out leaves the loop the same way as
    // an answer and the response stays empty.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_TimeoutMs);
    // A reply that has already finished emits no second signal, so entering the loop then would
    // wait for nothing.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QString response;
    if (reply->error() == QNetworkReply::NoError)
        response = QString::fromUtf8(reply->readAll().left(4096));
    reply->deleteLater();
    return response;
}
