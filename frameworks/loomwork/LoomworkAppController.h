#pragma once

#include <QObject>

// The toolkit's application controller base: the object of the main interface that the application
// main sends awakeFromNib once the interface is loaded. Subclasses override awakeFromNib and call the
// base first.
class LoomworkAppController : public QObject
{
    Q_OBJECT

public:
    explicit LoomworkAppController(QObject* parent = nullptr);
    ~LoomworkAppController() override;

    Q_INVOKABLE virtual void awakeFromNib();
};
