#pragma once
// A fresh temporary folder, with HOME, XDG_DATA_HOME and TMPDIR pointed into
// it so that the Trash and the temporary directory used by the tests are
// never the user's or the machine's, and the log captured; and the store
// there, whole or only the parts a test needs.

#include "model/Log.h"
#include "store/PackFiles.h"
#include "store/SettingsFile.h"
#include "store/StateFiles.h"
#include "store/Store.h"
#include "store/StoreWrites.h"
#include "store/TaughtPacks.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <ostream>

#include <sys/stat.h>

namespace tipwell::testing {

class StoreFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* name : {"HOME", "XDG_DATA_HOME", "TMPDIR"}) {
            saved_.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        }
        qputenv("HOME", QFile::encodeName(root_.path() + QStringLiteral("/home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_.path() + QStringLiteral("/home/data")));
        qputenv("TMPDIR", QFile::encodeName(tmp()));
        QDir().mkpath(root_.path() + QStringLiteral("/home/data"));
        QDir().mkpath(tmp());
        previousSink_ = setLogSink([this](const QString& line) { logs.append(line); });
    }

    void TearDown() override {
        setLogSink(previousSink_);
        for (const auto& variable : saved_) {
            if (variable.wasSet) {
                qputenv(variable.name, variable.value);
            } else {
                qunsetenv(variable.name);
            }
        }
    }

    QString root() const { return root_.path(); }
    QString base() const { return root_.path() + QStringLiteral("/store"); }
    QString trashFiles() const { return root_.path() + QStringLiteral("/home/data/Trash/files"); }
    QString outside() const { return root_.path() + QStringLiteral("/outside"); }
    QString tmp() const { return root_.path() + QStringLiteral("/tmp"); }
    QString at(const QString& relative) const { return base() + QLatin1Char('/') + relative; }

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static std::optional<QByteArray> read(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    }
    // A FIFO: present, but no regular file anybody can read, even as root.
    static void makeFifo(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    static bool isFifo(const QString& path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    }
    static QStringList entries(const QString& dir) {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QStringList logs;

private:
    struct SavedVariable {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QTemporaryDir root_;
    QList<SavedVariable> saved_;
    LogSink previousSink_;
};

// The pack files and the taught packs among them, nothing else.
class PackFilesFixture : public StoreFolderFixture {
protected:
    StoreWrites writes{base()};
    PackFiles packFiles{at(QStringLiteral("Packs")), writes};
    TaughtPacks taught{packFiles};
};

// The state files and the settings file beside them; `newRun` makes them
// again, as the next start of the program would.
class StateFilesFixture : public StoreFolderFixture {
protected:
    void SetUp() override {
        StoreFolderFixture::SetUp();
        if (HasFatalFailure()) return;
        newRun();
    }
    void newRun() {
        state.reset();
        settings.reset();
        writes.emplace(base());
        state.emplace(base(), at(QStringLiteral("State")), *writes);
        settings.emplace(at(QStringLiteral("settings.json")), *writes);
    }

    std::optional<StoreWrites> writes;
    std::optional<StateFiles> state;
    std::optional<SettingsFile> settings;
};

// The whole store on the folder.
class StoreFixture : public StoreFolderFixture {
protected:
    void SetUp() override {
        StoreFolderFixture::SetUp();
        if (HasFatalFailure()) return;
        store.emplace(base());
    }

    std::optional<Store> store;
};

}  // namespace tipwell::testing
