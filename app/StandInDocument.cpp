/*
 * Keeps one text in text_ and edits it in a plain text widget. Saving needs documentWillSave
 * first, to copy the widget's text into text_, which is then written after the signature; loading
 * fills text_, and the window or a revert copies it to the widget.
 */
#include "app/StandInDocument.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStringDecoder>

namespace {
const QByteArray signature = QByteArrayLiteral("Pelion stand-in document 1\n");
}

QByteArray StandInDocument::dataRepresentationOfType(const QString&)
{
    return signature + text_.toUtf8();
}

bool StandInDocument::loadDataRepresentation(const QByteArray& data, const QString&)
{
    if (!data.startsWith(signature))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data.mid(signature.size()));
    if (decoder.hasError())
        return false;
    // Assigned only after both checks, so a refused file leaves the old text.
    text_ = text;
    return true;
}

QString StandInDocument::windowNibName() const
{
    return QStringLiteral("StandInDocument");
}

void StandInDocument::loadWindowContents(QMainWindow* window)
{
    textEdit_ = new QPlainTextEdit(window);
    textEdit_->setObjectName(QStringLiteral("textEdit"));
    window->setCentralWidget(textEdit_);
    window->resize(640, 420);
}

void StandInDocument::windowControllerDidLoadNib(QMainWindow* window)
{
    Document::windowControllerDidLoadNib(window);
    textEdit_->setPlainText(text_);
    // Connected after the first fill, which therefore doesn't count as a change.
    connect(textEdit_, &QPlainTextEdit::textChanged, this, [this] { updateChangeCount(ChangeDone); });
    textEdit_->setFocus();
}

QString StandInDocument::text() const
{
    return text_;
}

void StandInDocument::documentWillSave()
{
    if (textEdit_)
        text_ = textEdit_->toPlainText();
}

void StandInDocument::documentDidRevert()
{
    if (textEdit_) {
        // Blocked signals keep the reverted text from marking the document as changed.
        const QSignalBlocker block(textEdit_);
        textEdit_->setPlainText(text_);
    }
}
