#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/loomwork/LoomworkExport.h"

#include <QLineEdit>
#include <QMainWindow>

void LoomworkDocument::doExport(bool interactive)
{
    const QStringList written = LoomworkExport::exportSelectedPage(
        window(), tabView, referenceIDField ? referenceIDField->text() : QString(), fileName(), interactive);
    // Within a larger export (both graphs) the whole is announced once, at its end.
    if (!LoomworkExport::ExportRecord::current())
        LoomworkExport::announceExport(window(), written);
}
