/*
 * Turns QtKeychain's asynchronous jobs into blocking calls that read, write and delete secrets.
 * Each operation first checks m_Unreachable, then creates a job on the heap and lets RunJob wait
 * for it in a local event loop. Afterwards it deletes the job or, if the wait timed out, leaves
 * the job to delete itself. A failure other than a missing entry sets m_Unreachable, and nothing
 * here resets it, so later calls on that object return at once.
 */
#include "foundation/CVSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// Runs a keychain job to its end (or the timeout) and returns its error.
QKeychain::Error RunJob(QKeychain::Job& job, int timeoutMs, bool& timedOut)
{
    timedOut = false;
    // Waiting needs an application object. Without one the job is not started, and the callers
    // treat this error like an unreachable store.
    if (!QCoreApplication::instance())
        return QKeychain::NoBackendAvailable;
    QEventLoop loop;
    bool finished = false;
    // With the loop as context object the connection ends when RunJob returns, so a job finishing
    // late cannot touch the captured locals.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    // If the job finished inside start(), quit() came before exec() and had no effect; entering
    // the loop now would sit out the whole timeout.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        timedOut = true;
        return QKeychain::OtherError;
    }
    return job.error();
}

} // namespace

TCVKeychainSecretStore::TCVKeychainSecretStore(QString service, int timeoutMs)
    : m_Service(std::move(service)), m_TimeoutMs(timeoutMs)
{
}

std::optional<QString> TCVKeychainSecretStore::Read(const QString& key)
{
    if (m_Unreachable)
        return std::nullopt;
    // A job still running after the timeout is left to finish on its own.
    auto* job = new QKeychain::ReadPasswordJob(m_Service);
    job->setKey(key);
    job->setInsecureFallback(false);
    bool timedOut = false;
    const QKeychain::Error error = RunJob(*job, m_TimeoutMs, timedOut);
    std::optional<QString> result;
    if (error == QKeychain::NoError)
        result = job->textData();
    else if (error != QKeychain::EntryNotFound)
        m_Unreachable = true;
    if (timedOut)
        job->setAutoDelete(true);
    else
        delete job;
    return result;
}

bool TCVKeychainSecretStore::Write(const QString& key, const QString& secret)
{
    if (m_Unreachable)
        return false;
    auto* job = new QKeychain::WritePasswordJob(m_Service);
    job->setKey(key);
    job->setInsecureFallback(false);
    job->setTextData(secret);
    bool timedOut = false;
    const QKeychain::Error error = RunJob(*job, m_TimeoutMs, timedOut);
    if (error != QKeychain::NoError)
        m_Unreachable = true;
    if (timedOut)
        job->setAutoDelete(true);
    else
        delete job;
    return error == QKeychain::NoError;
}

bool TCVKeychainSecretStore::Remove(const QString& key)
{
    if (m_Unreachable)
        return false;
    auto* job = new QKeychain::DeletePasswordJob(m_Service);
    job->setKey(key);
    job->setInsecureFallback(false);
    bool timedOut = false;
    const QKeychain::Error error = RunJob(*job, m_TimeoutMs, timedOut);
    // A missing entry is an answer from a working store, and for a removal it already is the
    // wanted state.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        m_Unreachable = true;
    if (timedOut)
        job->setAutoDelete(true);
    else
        delete job;
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
