#pragma once

#include <QString>

// The process's local time zone, fixed at start-up as a Mac program's system time zone is. Without TZ,
// the C library looks at /etc/localtime again (a stat of the file) on every local-time conversion, and
// ages and dates make several per examination: with the zone named in TZ it reads the zone once.
namespace LocalTimeZone {

// The zone name ("Europe/Paris") of a link such as /etc/localtime when it points to a zone file directly
// inside the zoneinfo folder; empty when it is no link, dangles, or points anywhere else (another folder,
// the posix/ or right/ variants), since the C library, ICU and Qt must all read the name the same way.
QString nameOfLink(const QString& link, const QString& zoneinfoFolder);

// Sets TZ to the system zone's name when TZ is unset and /etc/localtime names one; otherwise leaves the
// environment as it is. For the start of a program, before other threads run.
void fixForThisProcess();

} // namespace LocalTimeZone
