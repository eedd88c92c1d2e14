#pragma once
// The parts of the teach checks, in the order teachChecks runs them, and what
// they share.

#include "selftest/Checker.h"
#include "store/Store.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tipwell::TeachChecks {

// Sample web hosts: distinct, lower-case, two labels or more.
inline const QString mailHost = QStringLiteral("mail.example.com");
inline const QString newsHost = QStringLiteral("news.example.org");
inline const QString workHost = QStringLiteral("work.example.net");
inline const QString otherHost = QStringLiteral("other.example.org");
inline const QString upperHost = QStringLiteral("shop.example.com");
inline const QString siteOneHost = QStringLiteral("one.example.com");
inline const QString siteTwoHost = QStringLiteral("two.example.com");
inline const QString designHost = QStringLiteral("design.example.com");

void picking(Checker& check);  // 15 lines
void keys(Checker& check);     // 15 lines
void confirm(Checker& check);  // 3 lines
void menus(Checker& check);    // 7 lines
void hotKey(Checker& check);   // 2 lines
// The four store parts share one throw-away store, absent when no folder
// could be made.
void untouchable(Checker& check, Store* store);  // 6 lines
void sitePacks(Checker& check, Store* store);    // 15 lines
void replacing(Checker& check, Store* store);    // 8 lines
void plainLetters(Checker& check);               // 2 lines

// ["a", "b"]
QString quoted(const QStringList& items);

}  // namespace tipwell::TeachChecks
