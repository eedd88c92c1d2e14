#pragma once
// One short request line and its answer over a Unix stream socket, for the
// running copy and a later start. Plain sockets and a QSocketNotifier: the
// whole of QtNetwork (with the Kerberos and proxy libraries it loads) would
// cost a resting program more than a megabyte for these few bytes. Peers of
// another user are refused. Main thread only.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace tipwell {

class LocalLineServer : public QObject {
public:
    // Answers a request line (without its line end) with one line, or with
    // nothing (the connection is closed unanswered).
    using Answer = std::function<QByteArray(const QByteArray& request)>;

    // A request is one line of at most `longestLine` bytes; a peer that sends
    // more, or no whole line within `peerWait`, is dropped.
    LocalLineServer(qsizetype longestLine, std::chrono::milliseconds peerWait, QObject* parent = nullptr);
    ~LocalLineServer() override;

    // Listens at `path` (a file left there goes first), open to this user
    // only. False, with errorString(), when it cannot.
    bool listen(const QString& path, Answer answer);
    // Stops listening and removes the socket file; peers being served finish.
    void close();
    bool isListening() const { return listener_ >= 0; }
    QString errorString() const { return error_; }

private:
    void acceptAll();

    qsizetype longestLine_;
    std::chrono::milliseconds peerWait_;
    Answer answer_;
    int listener_ = -1;
    QByteArray path_;
    QString error_;
    QSocketNotifier* notifier_ = nullptr;
};

enum class LocalLineAsked { answered, noAnswer, nobodyListens, otherUser };

struct LocalLineReply {
    LocalLineAsked outcome = LocalLineAsked::nobodyListens;
    QByteArray line;  // with `answered`: the answer, without its line end
};

// Sends `request` and a line end to whoever listens at `path` and waits until
// `end` for one answer line of at most `longestLine` bytes. Blocks.
LocalLineReply askOverLocalSocket(const QString& path, const QByteArray& request, qsizetype longestLine,
                                  std::chrono::steady_clock::time_point end);

}  // namespace tipwell
