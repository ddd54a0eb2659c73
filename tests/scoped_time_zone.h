#pragma once
// Runs a test in a given time zone and gives the process its old one back
// on every way out, a failed assertion included, so that no later test
// reads its dates in the wrong zone.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : FHadTz(qEnvironmentVariableIsSet("TZ")), FOldTz(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (FHadTz)
            qputenv("TZ", FOldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool FHadTz;
    QByteArray FOldTz;
};
