#pragma once

#include "platform/widgets/Document.h"

#include <QPointer>

class QPlainTextEdit;

// A minimal document that lets the program run until the patient document takes its place: one text,
// saved as UTF-8 after a signature line.
class StandInDocument : public Document
{
    Q_OBJECT

public:
    using Document::Document;

    QByteArray dataRepresentationOfType(const QString& type) override;
    bool loadDataRepresentation(const QByteArray& data, const QString& type) override;
    QString windowNibName() const override;
    void loadWindowContents(QMainWindow* window) override;
    void windowControllerDidLoadNib(QMainWindow* window) override;

    QString text() const;

protected:
    void documentWillSave() override;
    void documentDidRevert() override;

private:
    QString text_;
    QPointer<QPlainTextEdit> textEdit_;
};
