/*
 * Carries an activation request from one process to another over a local socket, one line each
 * way. The asking side connects, sends its line and blocks for the reply; the server emits
 * Requested for a matching line, answers and disconnects. The server works through signals, so it
 * needs a running event loop.
 */
#include "viewer/activation.h"

#include <QLocalSocket>

namespace {

constexpr char REQUEST[] = "activate\n";
constexpr char REPLY[] = "ok\n";
// A request is one short line; anything longer is not ours.
constexpr qint64 LONGEST_LINE = 64;

} // namespace

QString ActivationSocketPath(const std::string& lockPath)
{
    return QString::fromStdString(lockPath) + QStringLiteral(".socket");
}

ActivationServer::ActivationServer(QObject* parent) : QObject(parent)
{
    // Limits the socket to the same user; it has to be set before listen to take effect.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ActivationServer::OnNewConnection);
}

bool ActivationServer::Listen(const QString& socketPath)
{
    // A socket file left by a crashed process would make listen fail.
    QLocalServer::removeServer(socketPath);
    return m_server.listen(socketPath);
}

void ActivationServer::OnNewConnection()
{
    // Several clients may be waiting behind one signal.
    while (QLocalSocket* client = m_server.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            // A partial line waits for the next readyRead unless it already exceeds the limit.
            if (!client->canReadLine()) {
                if (client->bytesAvailable() > LONGEST_LINE)
                    client->abort();
                return;
            }
            const QByteArray line = client->readLine(LONGEST_LINE + 1);
            if (line == REQUEST) {
                emit Requested();
                client->write(REPLY);
                client->flush();
            }
            client->disconnectFromServer();
        });
    }
}

// The timeout applies to each wait, not to the whole exchange. The error is set only on failure.
bool RequestActivation(const QString& socketPath, QString& error, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        error = socket.errorString();
        return false;
    }
    socket.write(REQUEST);
    if (!socket.waitForBytesWritten(timeoutMs)) {
        error = socket.errorString();
        return false;
    }
    while (!socket.canReadLine() && socket.bytesAvailable() <= LONGEST_LINE) {
        if (!socket.waitForReadyRead(timeoutMs)) {
            error = socket.errorString();
            return false;
        }
    }
    if (socket.readLine(LONGEST_LINE + 1) != REPLY) {
        error = QStringLiteral("an answer that is not the viewer's");
        return false;
    }
    return true;
}
