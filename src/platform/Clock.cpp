#include "platform/Clock.h"

#include <chrono>

namespace tipwell {

QDateTime SystemClock::now() {
    return QDateTime::currentDateTime();
}

double SystemClock::uptime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tipwell
