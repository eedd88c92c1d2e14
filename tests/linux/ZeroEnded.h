#pragma once

#include <QByteArray>

#include <initializer_list>

namespace tipwell::test {

// Fields each ended by a zero byte, as X properties and /proc files hold them.
inline QByteArray zeroEnded(std::initializer_list<const char*> fields) {
    QByteArray value;
    for (const char* f : fields) {
        value += f;
        value += '\0';
    }
    return value;
}

}  // namespace tipwell::test
