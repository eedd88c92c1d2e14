#pragma once
// The program's command line: the options it takes, `--help` and
// `--version`, and an unknown option refused with the usage. Qt's own
// options (-platform, -style, …) are taken out by QApplication before the
// check; `--help` and `--version` are answered before any window or
// display is needed.

#include <QString>
#include <QStringList>

namespace tipwell::CommandLine {

enum class Action { run, help, version, error };

struct Parsed {
    Action action = Action::run;
    bool selfTest = false;
    // For `error`: what was wrong, one line.
    QString problem;
};

// `arguments` without the program's name. `--help` and `--version` win
// wherever they stand, so they answer even beside options only Qt knows.
Parsed parse(const QStringList& arguments);

// The usage text `--help` prints, ending with a newline.
QString usage();
// "Tipwell 0.1.0 (12)".
QString versionLine();

}  // namespace tipwell::CommandLine
