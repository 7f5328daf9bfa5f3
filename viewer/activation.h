// A second start asks the running viewer to come to the front, over a local
// socket beside the single-instance lock, in the folder only the user can
// write, so that nobody else can listen in its place or send it requests.
// A few callers are served at once, each for a second at most, so that idle
// connections cannot use up the viewer's descriptors; and the socket stays:
// out of descriptors it sheds callers, and a socket file that is removed is
// made again.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "platform/listeningsocket.h"

class QLocalSocket;
class QSocketNotifier;

// The socket of the viewer that holds the lock at lockPath.
QString ActivationSocketPath(const std::string& lockPath);

class ActivationServer : public QObject {
    Q_OBJECT
public:
    // Callers served at once; more are closed as they come.
    static constexpr int MAX_CLIENTS = 4;
    // How long a caller has to send its request.
    static constexpr int REQUEST_WAIT_MS = 1000;
    // How often the socket file is looked for, to put it back when gone.
    static constexpr int CHECK_INTERVAL_MS = 1000;

    explicit ActivationServer(QObject* parent = nullptr);
    ~ActivationServer() override;

    // Listens at socketPath. Only the holder of the lock may call it: a
    // socket file found there was left by a viewer that has died.
    bool Listen(const QString& socketPath);
    QString GetErrorText() const { return QString::fromStdString(m_socket.GetErrorText()); }
    QString GetPath() const { return QString::fromStdString(m_socket.GetPath()); }
    int ClientCount() const { return static_cast<int>(m_clients.size()); }

signals:
    // A second start asked for the window; the reply follows the handlers.
    void Requested();

private:
    void Watch();
    void OnReadable();
    void Serve(int fd);
    void OnClientData(QLocalSocket* client);
    void Drop(QLocalSocket* client);
    void CheckPlace();

    platform::ListeningSocket m_socket;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::vector<QLocalSocket*> m_clients;
    QTimer m_check;  // the socket file still there
    QTimer m_resume; // listening again after descriptors ran out
};

// Asks the viewer at socketPath to come to the front, within timeoutMs in
// all: a connection refused, closed or unanswered is tried again until
// then, as the viewer may be busy with other callers or putting its socket
// back. True once it has answered; error says why not.
bool RequestActivation(const QString& socketPath, QString& error, int timeoutMs = 4000);
