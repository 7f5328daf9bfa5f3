// A second start asks the running viewer to come to the front, over a local
// socket beside the single-instance lock, in the folder only the user can
// write, so that nobody else can listen in its place or send it requests.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <string>

// The socket of the viewer that holds the lock at lockPath.
QString ActivationSocketPath(const std::string& lockPath);

class ActivationServer : public QObject {
    Q_OBJECT
public:
    explicit ActivationServer(QObject* parent = nullptr);

    // Listens at socketPath. Only the holder of the lock may call it: a
    // socket file found there was left by a viewer that has died.
    bool Listen(const QString& socketPath);
    QString GetErrorText() const { return m_server.errorString(); }
    QString GetPath() const { return m_server.fullServerName(); }

signals:
    // A second start asked for the window; the reply follows the handlers.
    void Requested();

private:
    void OnNewConnection();

    QLocalServer m_server;
};

// Asks the viewer at socketPath to come to the front and waits up to
// timeoutMs for each step. True once it has answered; error says why not.
bool RequestActivation(const QString& socketPath, QString& error, int timeoutMs = 2000);
