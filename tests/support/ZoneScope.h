#pragma once

#include <QByteArray>
#include <QtGlobal>

// Puts TZ back as it was (set or not) when the scope ends, for tests that change the zone as they go.
class ZoneScope
{
public:
    ZoneScope() : m_before(qgetenv("TZ")) {}
    ~ZoneScope()
    {
        if (m_before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_before);
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    QByteArray m_before;
};
