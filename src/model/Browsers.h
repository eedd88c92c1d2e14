#pragma once
// The browsers the program knows. The list text is the very constant that the
// built-in browser pack embeds, so both always agree.

#include <QSet>
#include <QString>
#include <QStringList>

namespace tipwell::Browsers {

// The JSON list text of the browsers' desktop-file ids.
const QString& idsJson();
// The browsers' desktop-file ids, decoded from idsJson().
const QStringList& ids();
const QSet<QString>& idSet();

// Whether the application's id is that of a web application installed from
// Chrome, Chromium, Brave or Edge.
bool isWebApp(const QString& appId);

// Whether the application shows web pages the site packs cover: one of the
// browsers, or a web application installed from one.
bool contains(const QString& appId);

}  // namespace tipwell::Browsers
