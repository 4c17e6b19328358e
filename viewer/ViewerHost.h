#pragma once

#include <QStringList>

// The host program: opens DICOM files as one viewer window, runs a plug-in's filter on the current
// image from the event loop and imports what lands in the incoming folder. run() returns the exit
// status: 0 after the requested imports, 1 when the timeout passes first, 2 for bad arguments, files
// or plug-ins (with a message on stderr). stdout carries one "imported PATH" line per import.
namespace ViewerHost {
int run(const QStringList& arguments);
}
