#pragma once
// The desktop's "reduce animation" setting: GNOME's
// org.gnome.desktop.interface enable-animations switched off, or KDE's
// animation speed at "instant" (AnimationDurationFactor=0 in kdeglobals).

#include <QByteArray>
#include <QString>

namespace tipwell {

class ProcessRunner;

namespace ReduceMotion {

// What `gsettings get org.gnome.desktop.interface enable-animations` printed.
bool fromGnome(const QByteArray& output);
// The kdeglobals file at `path` (absent or unreadable: no).
bool fromKde(const QString& path);
// Both, with gsettings run through `runner` and kdeglobals under `configHome`.
bool read(ProcessRunner& runner, const QString& configHome);
// The desktop's setting now (blocks for at most a second).
bool system();

}  // namespace ReduceMotion

}  // namespace tipwell
