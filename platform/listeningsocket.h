// A local stream socket that listens at a path, and stays there: running out
// of descriptors sheds the caller waiting, never the socket, and a socket
// file removed or replaced under it is put back. No Qt.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

class ListeningSocket {
public:
    ListeningSocket() = default;
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // Listens at path, replacing whatever is there (only the holder of the
    // single-instance lock may call it). The socket file is bound in a
    // private folder beside path and renamed into place, so that it is
    // never reachable with a wider mode than 0600.
    bool Listen(const std::string& path);
    // Closes, and removes the socket file if it is still this one's.
    void Close();
    int Descriptor() const { return m_fd; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetErrorText() const { return m_error; }

    enum class Accepted {
        Client,  // client holds a non-blocking descriptor of the caller's
        None,    // nobody is waiting
        Shed,    // out of descriptors: one caller waiting was closed at once
        Stalled, // out of descriptors, and none spare to shed a caller with
    };
    Accepted Accept(int& client);

    enum class Place { Kept, Renewed, Failed };
    // Whether the socket file at the path is still this one; when it is gone
    // or another file stands there, listens anew (the descriptor changes).
    Place KeepInPlace();

private:
    bool Bind(const std::string& path, int& fd, dev_t& device, ino_t& inode);
    void ReserveSpare();

    int m_fd = -1;
    int m_spare = -1; // given up to accept one more caller and close it
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::string m_path;
    std::string m_error;
};

} // namespace platform
