// The request line between a later start and the running copy: a known line
// is answered, anything else is closed without waiting out the asker's
// deadline, and a peer that misbehaves never stops the next one being served.

#include "app/LocalLine.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace tipwell;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype longestLine = 64;

// Asks from another thread, as another process would, while this thread's
// event loop lets the server answer.
LocalLineReply askFromAnotherThread(const QString& path, const QByteArray& request,
                                    std::chrono::milliseconds deadline = 20s) {
    std::atomic<bool> done{false};
    LocalLineReply reply;
    std::thread asker([&] {
        reply = askOverLocalSocket(path, request, longestLine, std::chrono::steady_clock::now() + deadline);
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 30000));
    asker.join();
    return reply;
}

QByteArray echoShow(const QByteArray& request) { return request == "show" ? QByteArray("shown") : QByteArray(); }

}  // namespace

TEST(LocalLine, AKnownLineIsAnsweredAndAnythingElseClosedAtOnce) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("s.socket"));
    LocalLineServer server(longestLine, 2s);
    ASSERT_TRUE(server.listen(path, echoShow)) << server.errorString().toStdString();
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                QFile::WriteOther),
              QFile::Permissions()) << "open to this user only";

    struct Case {
        const char* name;
        QByteArray request;
        LocalLineAsked outcome;
        QByteArray answer;
    };
    const Case cases[] = {
        {"the request", "show", LocalLineAsked::answered, "shown"},
        {"spaces around it", "  show \r", LocalLineAsked::answered, "shown"},
        {"an unknown request", "quit", LocalLineAsked::noAnswer, {}},
        {"a line longer than a request", QByteArray(100, 'x'), LocalLineAsked::noAnswer, {}},
    };
    for (const Case& c : cases) {
        const auto before = std::chrono::steady_clock::now();
        const LocalLineReply reply = askFromAnotherThread(path, c.request);
        EXPECT_EQ(reply.outcome, c.outcome) << c.name;
        EXPECT_EQ(reply.line, c.answer) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - before, 2s) << c.name << ": answered or closed, not left waiting";
    }

    server.close();
    EXPECT_FALSE(QFileInfo::exists(path)) << "the socket file goes with the server";
    EXPECT_EQ(askFromAnotherThread(path, "show").outcome, LocalLineAsked::nobodyListens);
}

TEST(LocalLine, ASilentPeerIsDroppedAndTheNextOneServed) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("s.socket"));
    LocalLineServer server(longestLine, 300ms);
    ASSERT_TRUE(server.listen(path, echoShow));

    // Connects and says nothing, as a hung later start would.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    EXPECT_EQ(askFromAnotherThread(path, "show").line, "shown") << "served while another peer is silent";
    // The silent one is closed by the server once its time is up.
    char byte = 0;
    timeval wait{5, 0};
    ::setsockopt(silent, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::atomic<ssize_t> got{-2};
    std::thread reader([&] { got = ::recv(silent, &byte, 1, 0); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.load() != -2; }, 10000));
    reader.join();
    EXPECT_EQ(got.load(), 0) << "the server ended the silent connection";
    ::close(silent);
}

TEST(LocalLine, AFileLeftAtThePathIsReplacedAndADeadListenerIsNobody) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("s.socket"));
    // A socket bound by a listener that is gone, as a killed copy leaves it.
    {
        const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
        ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(dead, 4), 0);
        ::close(dead);
    }
    EXPECT_EQ(askFromAnotherThread(path, "show").outcome, LocalLineAsked::nobodyListens);

    LocalLineServer server(longestLine, 2s);
    ASSERT_TRUE(server.listen(path, echoShow));
    EXPECT_EQ(askFromAnotherThread(path, "show").line, "shown");

    const QString tooLong = folder.filePath(QString(200, QLatin1Char('n')));
    LocalLineServer other(longestLine, 2s);
    EXPECT_FALSE(other.listen(tooLong, echoShow));
    EXPECT_FALSE(other.isListening());
    EXPECT_EQ(askFromAnotherThread(tooLong, "show").outcome, LocalLineAsked::nobodyListens);
}
