#pragma once

#include <QString>
#include <functional>

class Document;

// A document type of the application: its name, the class of its documents and the factory that makes
// one. The file extension is read from the user default named by extensionDefaultsKey each time it is
// needed, so a value the user stored wins over the registered one.
struct DocumentType
{
    QString name;
    QString className;
    std::function<Document*()> factory;
    QString extensionDefaultsKey = QStringLiteral("DataFile Extension");
};
