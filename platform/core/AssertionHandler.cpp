/*
 * Passes a failed check to the calling thread's handler, which by default throws the details as an
 * AssertionFailure. The only state is one handler pointer per thread, and null there selects the
 * thread's own default handler.
 */
#include "platform/core/AssertionHandler.h"

namespace {

QString pointerText(const void* object)
{
    if (!object)
        return QStringLiteral("(null)");
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(object), 0, 16);
}

std::string message(const QString& method, const QString& file, int line, const QString& description)
{
    // One arg() call fills all four places in a single pass, so a "%1" inside a description is
    // left as it stands.
    return QStringLiteral("*** Assertion failure in %1, %2:%3: %4")
        .arg(method, file, QString::number(line), description)
        .toStdString();
}

thread_local AssertionHandler* t_current = nullptr;

} // namespace

// The object's text is made from its address alone, so it stays usable after the object is gone.
AssertionFailure::AssertionFailure(const QString& method, const void* object, const QString& file, int line,
                                   const QString& description)
    : std::runtime_error(message(method, file, line, description)), m_method(method), m_object(object),
      m_objectText(pointerText(object)), m_file(file), m_line(line), m_description(description)
{
}

AssertionHandler* AssertionHandler::currentHandler()
{
    // One default per thread keeps the handlers free of shared state.
    thread_local AssertionHandler defaultHandler;
    return t_current ? t_current : &defaultHandler;
}

void AssertionHandler::setCurrentHandler(AssertionHandler* handler)
{
    // Only the pointer is kept: whoever installs a handler must restore another before destroying
    // it.
    t_current = handler;
}

AssertionHandler::~AssertionHandler() = default;

void AssertionHandler::handleFailureInMethod(const QString& method, const void* object, const QString& file,
                                             int line, const QString& description)
{
    throw AssertionFailure(method, object, file, line, description);
}
