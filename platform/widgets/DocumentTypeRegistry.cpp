/*
 * Keeps the controller's list of document types and finds the one that fits a name or a file. The
 * order of registration counts: lookups return the first match, and the first type is the fallback
 * for a file that matches none. File matching and the open dialog's filter both take extensions
 * from fileExtensionOfType, so they agree on the cleaned-up form. makeDocument turns a type into a
 * document that the controller owns.
 */
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"

#include <QFileInfo>
#include <stdexcept>

void DocumentController::registerDocumentType(const DocumentType& type)
{
    m_types.append(type);
}

QList<DocumentType> DocumentController::documentTypes() const
{
    return m_types;
}

QString DocumentController::fileExtensionOfType(const QString& typeName) const
{
    const DocumentType* type = typeForName(typeName);
    if (!type || type->extensionDefaultsKey.isEmpty())
        return {};
    QString extension =
        UserDefaults::standardUserDefaults().stringForKey(type->extensionDefaultsKey).trimmed();
    // A stored " .dat " comes out as "dat", the form QFileInfo::suffix() gives.
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return extension;
}

// The result points into m_types, so use it before another type is registered, which may move the
// entries.
const DocumentType* DocumentController::typeForName(const QString& name) const
{
    for (const DocumentType& type : m_types) {
        if (type.name == name)
            return &type;
    }
    return nullptr;
}

const DocumentType* DocumentController::typeForFile(const QString& path) const
{
    const QString suffix = QFileInfo(path).suffix();
    for (const DocumentType& type : m_types) {
        const QString extension = fileExtensionOfType(type.name);
        // Without the check for an empty extension, such a type would claim every file that has no
        // suffix.
        if (!extension.isEmpty() && suffix.compare(extension, Qt::CaseInsensitive) == 0)
            return &type;
    }
    // A file without a known extension is offered to the default type, whose reader decides.
    return m_types.isEmpty() ? nullptr : &m_types.first();
}

QString DocumentController::openFilter() const
{
    QStringList filters;
    for (const DocumentType& type : m_types) {
        const QString extension = fileExtensionOfType(type.name);
        // A type "Data" with extension "dat" gives "Data (*.dat);;All Files (*)".
        if (!extension.isEmpty())
            filters.append(QStringLiteral("%1 (*.%2)").arg(type.name, extension));
    }
    filters.append(tr("All Files (*)"));
    return filters.join(QStringLiteral(";;"));
}

Document* DocumentController::makeDocument(const DocumentType& type)
{
    Document* document = nullptr;
    guarded(nullptr, tr("The document could not be created."), [&] {
        if (!type.factory)
            throw std::runtime_error("No document class is registered for this document type.");
        document = type.factory();
    });
    // Still null when the factory threw or returned null.
    if (!document)
        return nullptr;
    document->setParent(this);
    document->m_controller = this;
    document->m_fileType = type.name;
    return document;
}
