#pragma once
// The browsers the program knows. The list text is the very constant that the
// built-in browser pack embeds, so both always agree.

#include <QSet>
#include <QString>
#include <QStringList>

namespace tipwell::Browsers {

// The JSON list text of the eight browser bundle ids.
const QString& idsJson();
// The eight browser bundle ids, decoded from idsJson().
const QStringList& ids();
const QSet<QString>& idSet();

// Bundle-id prefixes of the web applications Chrome, Brave and Edge install,
// in the order they are tried.
const QStringList& webAppPrefixes();

// Whether the application shows web pages the site packs cover: one of the
// browsers, or a web application installed from one.
bool contains(const QString& bundleId);

}  // namespace tipwell::Browsers
