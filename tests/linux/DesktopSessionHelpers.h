#pragma once
// What the desktop harness's own files share: finding programs and reading
// what they print.

#include <QByteArray>
#include <QFileDevice>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

class QProcess;

namespace tipwell::testing::harness {

QString findProgram(const QString& name, const QStringList& extraFolders = {});
std::optional<QRect> parseRect(const QString& text);
// The directory of this test executable, where the build puts the test app.
QString executableFolder();
// Reads a process's output until a whole line has come, the process ended
// or the deadline passed; the line without its end, empty when none came.
QByteArray firstLine(QProcess* process, std::chrono::milliseconds deadline);
bool writeFile(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions = {});

}  // namespace tipwell::testing::harness
