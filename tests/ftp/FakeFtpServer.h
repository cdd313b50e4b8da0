/*
 * Runs a scripted FTP exchange with one client at a time on a background thread. The constructor
 * binds a loopback listener on a port the kernel picks, Start launches Run, and Run accepts
 * control connections and passes each to Serve until Stop. Serve reads CRLF-ended lines, records
 * each under the mutex and dispatches on the upper-cased verb. PASV and EPSV prepare a data
 * listener and PORT stores an address, and OpenData uses these for the next LIST, NLST, RETR or
 * STOR. The server thread reads the public fields without locking, so set them before Start;
 * Stored and LastStorName are complete after Stop, which joins the thread.
 */
#pragma once
// A scripted FTP server on loopback for the client tests: one control
// connection at a time, on a thread of its own. It answers the data commands
// itself (PASV, EPSV, PORT, EPRT, LIST, NLST, RETR, STOR, TYPE, QUIT) and asks
// Reply for everything else. PASV names a wrong host on purpose, so a client
// that follows the reply's address instead of the control connection's peer
// fails. Every line received is kept in order.

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TFakeFtpServer
{
public:
    std::string Greeting = "220 Fake FTP ready";
    bool SendGreeting = true;
    bool RefusePasv = false; // PASV gets "502", as from a server that knows only EPSV
    // The reply (one or more lines, without the last line end) to a command the
    // server does not handle itself; empty gives "500 Unknown command".
    std::function<std::string(const std::string &line)> Reply;
    std::string ListData;                       // sent for LIST and NLST
    std::string FileData;                       // sent for RETR
    // When it is set, the control connection also ends without a 226 reply.
    std::size_t StallAfter = std::string::npos; // RETR sends this many bytes, then waits without closing
    std::string Stored;                         // what STOR received
    std::string LastStorName;

    TFakeFtpServer() { m_listener = Listen(&m_port); }
    ~TFakeFtpServer() { Stop(); }

    int Port() const { return m_port; }

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }

    void Stop()
    {
        // WaitReadable polls in 50 ms slices and checks this flag, so the thread sees it within
        // about 50 ms and returns. Resetting m_listener to -1 makes the destructor's second call
        // do nothing more.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
        m_listener = -1;
    }

    // Returns a copy taken under the lock, so the test thread can read while Serve keeps
    // appending.
    std::vector<std::string> Commands()
    {
        std::lock_guard lock(m_mutex);
        return m_commands;
    }

private:
    static int Listen(int *port)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(fd, 4);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        *port = ntohs(address.sin_port);
        return fd;
    }

    // Returns false only once m_stop is set; otherwise it waits with no time limit.
    bool WaitReadable(int fd)
    {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }

    int AcceptOne(int listener)
    {
        if (!WaitReadable(listener))
            return -1;
        return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }

    static void Send(int fd, const std::string &text)
    {
        std::size_t sent = 0;
        while (sent < text.size()) {
            // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising
            // SIGPIPE; on any error the rest of the text is dropped.
            const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += std::size_t(n);
        }
    }

    // The buffer keeps bytes past the first CRLF across calls, so two commands that arrive in one
    // read are both returned. Returns false on stop, on peer close or on a receive error.
    bool ReadLine(int fd, std::string &buffer, std::string &line)
    {
        for (;;) {
            const std::size_t end = buffer.find("\r\n");
            if (end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            if (!WaitReadable(fd))
                return false;
            char chunk[4096];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, std::size_t(n));
        }
    }

    // The data connection of the next transfer.
    int OpenData()
    {
        // A passive listener serves one transfer and is then closed, so each transfer needs its
        // own PASV or EPSV. Without one, the server connects to the address from the last PORT.
        if (m_dataListener >= 0) {
            const int fd = AcceptOne(m_dataListener);
            close(m_dataListener);
            m_dataListener = -1;
            return fd;
        }
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr *>(&m_activeAddress), sizeof m_activeAddress) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    void Run()
    {
        while (!m_stop) {
            const int control = AcceptOne(m_listener);
            if (control < 0)
                return;
            Serve(control);
            close(control);
        }
    }

    void Serve(int control)
    {
        if (SendGreeting)
            Send(control, Greeting + "\r\n");
        std::string buffer;
        std::string line;
        while (ReadLine(control, buffer, line)) {
            {
                std::lock_guard lock(m_mutex);
                m_commands.push_back(line);
            }
            // For "retr a.txt" the verb is "RETR" and the argument is "a.txt". A line with no
            // space gives an empty argument.
            std::string verb = line.substr(0, line.find(' '));
            for (char &c : verb)
                c = char(toupper(static_cast<unsigned char>(c)));
            const std::string argument = line.size() > verb.size() ? line.substr(verb.size() + 1) : std::string();
            if (verb == "PASV" && RefusePasv) {
                Send(control, "502 Command not implemented\r\n");
            } else if (verb == "PASV") {
                int port = 0;
                m_dataListener = Listen(&port);
                // The port is sent as its high and low bytes: 40000 becomes 156,64, since
                // 156*256+64 = 40000.
                Send(control, "227 Entering Passive Mode (10,255,0,1," + std::to_string(port / 256) + "," +
                                  std::to_string(port % 256) + ")\r\n");
            } else if (verb == "EPSV") {
                int port = 0;
                m_dataListener = Listen(&port);
                Send(control, "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)\r\n");
            } else if (verb == "PORT") {
                unsigned h[6] = {};
                std::sscanf(argument.c_str(), "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]);
                m_activeAddress = sockaddr_in{};
                m_activeAddress.sin_family = AF_INET;
                m_activeAddress.sin_addr.s_addr = htonl((h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3]);
                m_activeAddress.sin_port = htons(std::uint16_t(h[4] * 256 + h[5]));
                Send(control, "200 PORT command successful\r\n");
            } else if (verb == "TYPE") {
                Send(control, "200 Type set to " + argument + "\r\n");
            } else if (verb == "LIST" || verb == "NLST" || verb == "RETR") {
                Send(control, "150 Opening data connection\r\n");
                const int data = OpenData();
                const std::string &payload = verb == "RETR" ? FileData : ListData;
                // Sends the first StallAfter bytes, then only drains the data socket until the
                // client closes it or Stop is called. Returning ends the control session without a
                // 226 reply.
                if (verb == "RETR" && StallAfter != std::string::npos) {
                    Send(data, payload.substr(0, StallAfter));
                    while (!m_stop) {
                        pollfd p{data, POLLIN, 0};
                        if (poll(&p, 1, 50) > 0) {
                            char c;
                            if (recv(data, &c, 1, 0) <= 0)
                                break;
                        }
                    }
                    close(data);
                    return;
                }
                // The data socket is closed before 226 is sent, so the client sees end of data
                // before the completion reply.
                Send(data, payload);
                close(data);
                Send(control, "226 Transfer complete\r\n");
            } else if (verb == "STOR") {
                Send(control, "150 Ok to send data\r\n");
                const int data = OpenData();
                Stored.clear();
                LastStorName = argument;
                char chunk[65536];
                // Everything up to the client's close of the data connection is stored.
                while (WaitReadable(data)) {
                    const ssize_t n = recv(data, chunk, sizeof chunk, 0);
                    if (n <= 0)
                        break;
                    Stored.append(chunk, std::size_t(n));
                }
                close(data);
                Send(control, "226 Transfer complete\r\n");
            } else if (verb == "QUIT") {
                Send(control, "221 Goodbye\r\n");
                return;
            } else {
                const std::string reply = Reply ? Reply(line) : std::string();
                // Sends nothing, so the client waits for a reply that never comes.
                if (reply == "<hang>")
                    continue;
                Send(control, (reply.empty() ? std::string("500 Unknown command") : reply) + "\r\n");
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    int m_dataListener = -1;
    sockaddr_in m_activeAddress{};
    // Atomic because Stop writes it from the test thread while the server thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Guards only m_commands.
    std::mutex m_mutex;
    std::vector<std::string> m_commands;
};
