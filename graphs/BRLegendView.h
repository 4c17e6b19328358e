#pragma once

#include <QPointer>
#include <QWidget>

class BRDocument;

// The panel beside a graph that lists the patient's details and the current examination's scores, as
// the owning document's summary strings. It refers to its document without owning it.
class BRLegendView : public QWidget
{
    Q_OBJECT

public:
    explicit BRLegendView(QWidget* parent = nullptr);
    ~BRLegendView() override;

    BRDocument* owningDocument() const;
    // Connected once, when the window is built.
    void setOwningDocument(BRDocument* document);

    // The origin is the top-left corner and y grows downward (Qt's own convention).
    bool isFlipped() const { return true; }

private:
    QPointer<BRDocument> m_owningDocument;
};
