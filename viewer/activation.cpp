/*
 * Runs both ends of a one-line exchange over a local socket: the server side, and
 * RequestActivation as the blocking caller. A QSocketNotifier on the listening descriptor leads to
 * OnReadable, which accepts callers and hands their descriptors to Serve; from there a client's
 * data, its disconnect or a timeout ends in Drop. m_clients lists the connections being served. Of
 * the two timers, m_check lets CheckPlace make a new notifier for a renewed socket, and m_resume
 * takes up accepting again after a stall.
 */
#include "viewer/activation.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <unistd.h>

namespace {

constexpr char REQUEST[] = "activate\n";
constexpr char REPLY[] = "ok\n";
// A request is one short line; anything longer is not ours.
constexpr qint64 LONGEST_LINE = 64;
// Out of descriptors with none to spare: a pause before accepting again,
// so that a caller left queued does not keep the viewer spinning.
constexpr int STALL_PAUSE_MS = 200;
// Between tries of a second start.
constexpr int RETRY_PAUSE_MS = 100;

} // namespace

QString ActivationSocketPath(const std::string& lockPath)
{
    return QString::fromStdString(lockPath) + QStringLiteral(".socket");
}

ActivationServer::ActivationServer(QObject* parent) : QObject(parent)
{
    m_check.setInterval(CHECK_INTERVAL_MS);
    connect(&m_check, &QTimer::timeout, this, &ActivationServer::CheckPlace);
    m_resume.setSingleShot(true);
    m_resume.setInterval(STALL_PAUSE_MS);
    connect(&m_resume, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
        // Accepts at once without waiting for the notifier; if descriptors are still short, the
        // pause starts again.
        OnReadable();
    });
}

ActivationServer::~ActivationServer()
{
    // Their signals must not reach a server being destroyed.
    std::vector<QLocalSocket*> clients;
    clients.swap(m_clients);
    for (QLocalSocket* client : clients) {
        client->disconnect(this);
        delete client;
    }
    // The notifier goes before the descriptor it watches is closed.
    m_notifier.reset();
    m_socket.Close();
}

bool ActivationServer::Listen(const QString& socketPath)
{
    m_notifier.reset();
    if (!m_socket.Listen(socketPath.toStdString()))
        return false;
    Watch();
    m_check.start();
    return true;
}

void ActivationServer::Watch()
{
    m_notifier = std::make_unique<QSocketNotifier>(m_socket.Descriptor(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ActivationServer::OnReadable);
}

void ActivationServer::OnReadable()
{
    for (;;) {
        int fd = -1;
        switch (m_socket.Accept(fd)) {
        case platform::ListeningSocket::Accepted::Client:
            Serve(fd);
            continue;
        case platform::ListeningSocket::Accepted::Shed:
            continue;
        case platform::ListeningSocket::Accepted::Stalled:
            if (m_notifier)
                m_notifier->setEnabled(false);
            m_resume.start();
            return;
        case platform::ListeningSocket::Accepted::None:
            return;
        }
    }
}

// Owns fd from here on: it is closed on either refusal, and otherwise the QLocalSocket closes it.
void ActivationServer::Serve(int fd)
{
    if (ClientCount() >= MAX_CLIENTS) {
        ::close(fd);
        return;
    }
    auto* client = new QLocalSocket(this);
    if (!client->setSocketDescriptor(fd)) {
        ::close(fd);
        delete client;
        return;
    }
    m_clients.push_back(client);
    connect(client, &QLocalSocket::readyRead, this, [this, client] { OnClientData(client); });
    connect(client, &QLocalSocket::disconnected, this, [this, client] { Drop(client); });
    // Idle or slow: its place is for the next caller.
    QTimer::singleShot(REQUEST_WAIT_MS, client, [this, client] { Drop(client); });
    // Data that came in before readyRead was connected may bring no further signal.
    if (client->bytesAvailable() > 0)
        OnClientData(client);
}

void ActivationServer::OnClientData(QLocalSocket* client)
{
    if (!client->canReadLine()) {
        if (client->bytesAvailable() > LONGEST_LINE)
            Drop(client);
        return;
    }
    const QByteArray line = client->readLine(LONGEST_LINE + 1);
    if (line == REQUEST) {
        emit Requested();
        client->write(REPLY);
        client->flush();
    }
    Drop(client);
}

// Reached from new data, the caller's disconnect and the timeout, perhaps more than once for one
// client; membership in m_clients lets the first call through and turns later ones away.
void ActivationServer::Drop(QLocalSocket* client)
{
    const auto at = std::find(m_clients.begin(), m_clients.end(), client);
    if (at == m_clients.end())
        return; // dropped already
    m_clients.erase(at);
    client->disconnect(this);
    // What was written goes out before the close; a caller that reads
    // nothing more sees the end.
    client->disconnectFromServer();
    if (client->state() != QLocalSocket::UnconnectedState && client->bytesToWrite() == 0)
        client->abort();
    // Deleted later because this may run inside one of the client's own signals.
    client->deleteLater();
}

void ActivationServer::CheckPlace()
{
    // The notifier is tied to the descriptor it was made with, so a renewed socket needs a new
    // one.
    if (m_socket.KeepInPlace() == platform::ListeningSocket::Place::Renewed)
        Watch();
}

bool RequestActivation(const QString& socketPath, QString& error, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        bool answered = false;
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.write(REQUEST);
            if (socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
                while (!socket.canReadLine() && socket.bytesAvailable() <= LONGEST_LINE &&
                       socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
                }
                if (socket.canReadLine() || socket.bytesAvailable() > LONGEST_LINE) {
                    // A wrong answer ends the whole request, while silence or a closed connection
                    // is tried again.
                    if (socket.readLine(LONGEST_LINE + 1) != REPLY) {
                        error = QStringLiteral("an answer that is not the viewer's");
                        return false;
                    }
                    answered = true;
                }
            }
        }
        if (answered)
            return true;
        // Holds the latest failed try's reason and is not cleared when a later try succeeds, so it
        // has a meaning only when false is returned.
        error = socket.errorString();
        // No try starts that the pause would leave without time: with 60 ms left of 4000 it gives
        // up.
        if (deadline.hasExpired() || deadline.remainingTime() < RETRY_PAUSE_MS)
            return false;
        QThread::msleep(RETRY_PAUSE_MS);
    }
}
