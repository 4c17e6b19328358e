#pragma once

#include <QString>
#include <stdexcept>

// An internal consistency check that failed: what the default assertion handler throws.
class AssertionFailure : public std::runtime_error
{
public:
    AssertionFailure(const QString& method, const void* object, const QString& file, int line,
                     const QString& description);

    QString method() const { return m_method; }
    // The object as text ("0x55d0c0ffee00", or "(null)").
    QString object() const { return m_objectText; }
    const void* objectPointer() const { return m_object; }
    QString file() const { return m_file; }
    int line() const { return m_line; }
    QString description() const { return m_description; }

private:
    QString m_method;
    const void* m_object;
    QString m_objectText;
    QString m_file;
    int m_line;
    QString m_description;
};

// Receives failed consistency checks. Each thread has its own current handler; the default one
// throws AssertionFailure, which ends the operation that made the check. Tests may install their own.
class AssertionHandler
{
public:
    // This thread's handler: the one installed, else the default.
    static AssertionHandler* currentHandler();
    // Installs a handler for this thread (not owned); nullptr restores the default.
    static void setCurrentHandler(AssertionHandler* handler);

    virtual ~AssertionHandler();
    // Default: throws AssertionFailure with these fields.
    virtual void handleFailureInMethod(const QString& method, const void* object, const QString& file,
                                       int line, const QString& description);
};
