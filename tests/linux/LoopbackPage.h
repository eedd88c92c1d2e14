#pragma once
// A web page served on the loopback interface while the object lives, the
// same page for every address: a browser opens it by the host "localhost",
// which a site pack can name.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

namespace tipwell::testing {

class LoopbackPage {
public:
    explicit LoopbackPage(QByteArray body) : body_(std::move(body)) {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 16) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        serving_ = std::thread([this] { serve(); });
    }
    ~LoopbackPage() {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        if (socket_ >= 0) ::close(socket_);
    }
    LoopbackPage(const LoopbackPage&) = delete;
    LoopbackPage& operator=(const LoopbackPage&) = delete;

    // Nothing when no port could be had.
    std::optional<QString> url() const {
        if (!port_) return std::nullopt;
        return QStringLiteral("http://localhost:%1/").arg(port_);
    }

private:
    void serve() {
        while (!stop_) {
            pollfd waiting{socket_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // The request, up to the blank line that ends its head.
            QByteArray request;
            char buffer[2048];
            while (!request.contains("\r\n\r\n") && request.size() < 65536) {
                pollfd readable{client, POLLIN, 0};
                if (::poll(&readable, 1, 2000) <= 0) break;
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, n);
            }
            const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                                     QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n = ::send(client, reply.constData() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += n;
            }
            ::close(client);
        }
    }

    QByteArray body_;
    int socket_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

}  // namespace tipwell::testing
