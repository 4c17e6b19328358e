#include "frameworks/loomwork/LoomworkDocument.h"
#include "frameworks/loomwork/LoomworkExport.h"

#include <QLineEdit>
#include <QMainWindow>

void LoomworkDocument::doExport(bool interactive)
{
    LoomworkExport::exportSelectedPage(
        window(), tabView, referenceIDField ? referenceIDField->text() : QString(), fileName(), interactive);
}
